// SPDX-License-Identifier: GPL-3.0-or-later
#include "memo/PhonForm.h"

#include <QButtonGroup>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

#include <initializer_list>
#include <iterator>
#include <limits>

#include "Version.h"
#include "clipboard/Clipboard.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TextBoxLines.h"
#include "platform/TextInput.h"
#include "platform/Toolkit.h"
#include "settings/Conversions.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"

namespace penmark::memo {

namespace {

// The text boxes hold Qt's line breaks, the memo CR LF: every text goes into and comes out of a
// box through these functions.
void PutText(QLineEdit* box, const QString& text) {
    box->setText(platform::ToBoxText(text));
}
void PutText(QPlainTextEdit* box, const QString& text) {
    box->setPlainText(platform::ToBoxText(text));
}
QString TextOf(const QLineEdit* box) {
    return platform::FromBoxText(box->text());
}
QString TextOf(const QPlainTextEdit* box) {
    // The raw text keeps every character as typed (the plain-text form would turn a no-break
    // space into a space); its blocks are separated by U+2029.
    return platform::FromBoxText(box->document()->toRawText());
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption,
                  Qt::Alignment horizontal = Qt::AlignLeft) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(false);  // a caption that does not fit is cut off, not pushed out of sight
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A single-line box without a length limit: a long paste reaches the memo whole.
QLineEdit* MakeTextBox(QWidget* parent, const char* name, const QString& designText) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(std::numeric_limits<int>::max());
    PutText(box, designText);
    return box;
}

QRadioButton* MakeOption(QGroupBox* frame, QButtonGroup* group, const char* name,
                         const QString& caption) {
    auto* option = new QRadioButton(caption, frame);
    option->setObjectName(QLatin1String(name));
    group->addButton(option);
    return option;
}

QGroupBox* MakeFrame(QWidget* parent, const char* name) {
    auto* frame = new QGroupBox(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

}  // namespace

PhonForm::PhonForm(QWidget* parent) : Form(parent) {
    setObjectName(QStringLiteral("phon"));
    setWindowTitle(QStringLiteral("Telefhone Memo"));
    SetClientSize(6780, 6210);
    // The gothic that stands in for the design font sets every kana a full em wide; narrowed a
    // little, the longest captions ("後ほどまた伺うとのことです") fit their designed widths.
    QFont narrow = font();
    narrow.setStretch(87);
    setFont(narrow);

    // A horizontal rule from (left, y) to (right, y), one pixel thick.
    const auto rule = [this](const char* name, int left, int right, int y) {
        auto* line = new QFrame(this);
        line->setObjectName(QLatin1String(name));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setLineWidth(1);
        line->setGeometry(Pixels(left), Pixels(y), Pixels(right) - Pixels(left) + 1, 1);
        return line;
    };

    Label1[0] = MakeLabel(this, "Label1_0", QStringLiteral("電話メモ"));
    Place(Label1[0], 360, 120, 735, 255);
    Line2 = rule("Line2", 1080, 6600, 240);

    TxtTO = MakeTextBox(this, "TxtTO", QStringLiteral("宛先"));
    Place(TxtTO, 360, 480, 2055, 270);
    Label2[0] = MakeLabel(this, "Label2_0", QStringLiteral("殿"));
    Place(Label2[0], 2640, 600, 375, 255);
    TxtDay = MakeTextBox(this, "TxtDay", QStringLiteral("日"));
    Place(TxtDay, 3120, 480, 1215, 270);
    Label10 = MakeLabel(this, "Label10", QStringLiteral("日"));
    Place(Label10, 4440, 600, 255, 255);
    TxtTime = MakeTextBox(this, "TxtTime", QStringLiteral("時間"));
    Place(TxtTime, 4680, 480, 1575, 270);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("頃"));
    Place(Label4, 6360, 600, 255, 255);
    Line1[0] = rule("Line1_0", 360, 6600, 960);

    Label3 = MakeLabel(this, "Label3", QStringLiteral("相手先"));
    Place(Label3, 480, 1080, 615, 255);
    Label5 = MakeLabel(this, "Label5", QStringLiteral("所属"), Qt::AlignRight);
    Place(Label5, 1440, 1320, 495, 255);
    TxtSec = MakeTextBox(this, "TxtSec", QString());
    Place(TxtSec, 2040, 1200, 4095, 270);
    Label6 = MakeLabel(this, "Label6", QStringLiteral("の"));
    Place(Label6, 6360, 1320, 255, 255);
    Label7 = MakeLabel(this, "Label7", QStringLiteral("ご氏名"), Qt::AlignRight);
    Place(Label7, 720, 1800, 615, 255);
    TxtName = MakeTextBox(this, "TxtName", QString());
    Place(TxtName, 1440, 1680, 1815, 270);
    Label9 = MakeLabel(this, "Label9", QStringLiteral("（連絡先）"));
    Place(Label9, 3360, 1800, 855, 255);
    TxtTel = MakeTextBox(this, "TxtTel", QString());
    Place(TxtTel, 4080, 1680, 2055, 270);
    Label8 = MakeLabel(this, "Label8", QStringLiteral("様が"));
    Place(Label8, 6240, 1800, 495, 255);

    Frame1 = MakeFrame(this, "Frame1");
    Place(Frame1, 240, 2160, 6375, 735);
    frame1Options_ = new QButtonGroup(this);
    frame1Options_->setExclusive(true);
    OptTel = MakeOption(Frame1, frame1Options_, "OptTel", QStringLiteral("電話をしてこられました"));
    Place(OptTel, 120, 240, 2175, 375);
    OptVist = MakeOption(Frame1, frame1Options_, "OptVist", QStringLiteral("訪ねてこられました"));
    Place(OptVist, 3240, 240, 1815, 375);

    Frame2 = MakeFrame(this, "Frame2");
    Place(Frame2, 240, 3000, 6375, 2655);
    frame2Options_ = new QButtonGroup(this);
    frame2Options_->setExclusive(true);
    OptCallBack =
        MakeOption(Frame2, frame2Options_, "OptCallBack", QStringLiteral("折り返し電話ください"));
    Place(OptCallBack, 120, 240, 2175, 255);
    OptReTel =
        MakeOption(Frame2, frame2Options_, "OptReTel", QStringLiteral("また電話されるそうです"));
    Place(OptReTel, 3240, 240, 2175, 255);
    OptReVist = MakeOption(Frame2, frame2Options_, "OptReVist",
                           QStringLiteral("後ほどまた伺うとのことです"));
    Place(OptReVist, 120, 600, 2415, 255);
    OptMes = MakeOption(Frame2, frame2Options_, "OptMes", QStringLiteral("下記伝言を承りました"));
    Place(OptMes, 3240, 600, 2415, 255);

    TxtMes = new QPlainTextEdit(Frame2);
    TxtMes->setObjectName(QStringLiteral("TxtMes"));
    TxtMes->setLineWrapMode(QPlainTextEdit::NoWrap);
    TxtMes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtMes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtMes->setTabChangesFocus(true);  // Tab goes on to the buttons, as everywhere else
    Place(TxtMes, 120, 960, 6135, 1575);

    Label1[1] = MakeLabel(this, "Label1_1", QStringLiteral("Penmark"));
    Label1[1]->setFont(platform::DesignFont(platform::CenturyFamily(), 15.75));
    Place(Label1[1], 240, 5760, 1455, 495);
    Label2[1] = MakeLabel(this, "Label2_1", QStringLiteral("Version " PENMARK_VERSION));
    Place(Label2[1], 1800, 5880, 975, 255);

    Command1 = MakeButton(this, "Command1", QStringLiteral("Copy to Clipbord"));
    Place(Command1, 3240, 5760, 1815, 375);
    Command2 = MakeButton(this, "Command2", QStringLiteral("Cancel"));
    Place(Command2, 5160, 5760, 1455, 375);

    // Labels and rules lie beneath the other controls, wherever they overlap.
    for (QWidget* flat : std::initializer_list<QWidget*>{
             Label1[0], Label1[1], Label2[0], Label2[1], Label3, Label4, Label5, Label6, Label7,
             Label8, Label9, Label10, Line1[0], Line2}) {
        flat->lower();
    }

    QWidget* const tabOrder[] = {TxtTO,   TxtSec,      TxtName,  TxtTel,    OptTel,
                                 OptVist, OptCallBack, OptReTel, OptReVist, OptMes,
                                 TxtMes,  Command1,    Command2, TxtDay,    TxtTime};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }

    connect(Command1, &QPushButton::clicked, this, &PhonForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &PhonForm::Command2_Click);

    SetClientPosition(2235, 2370);
}

PhonForm::~PhonForm() = default;

void PhonForm::Form_Load() {
    const int slot = TelSignSlot(
        GetSetting(keys::App(), keys::DatasSection(), keys::TelSignKey(), keys::kTelSignDefault));
    QString signature;
    if (slot >= 1 && slot <= 3) {
        signature = GetSetting(keys::App(), keys::DatasSection(), keys::SignatureKey(slot),
                               keys::SignatureEditDefault(slot));
    }
    PutText(TxtMes, QStringLiteral("\r\n\r\n") + signature);
    PutText(TxtTO, QString());
    const QDateTime now = platform::Now();
    PutText(TxtDay, MemoDate(now));
    PutText(TxtTime, MemoTime(now));
    TxtTO->setFocus(Qt::OtherFocusReason);
}

MemoFields PhonForm::Fields() const {
    MemoFields fields;
    fields.TxtTO = TextOf(TxtTO);
    fields.TxtDay = TextOf(TxtDay);
    fields.TxtTime = TextOf(TxtTime);
    fields.TxtSec = TextOf(TxtSec);
    fields.TxtName = TextOf(TxtName);
    fields.TxtTel = TextOf(TxtTel);
    fields.TxtMes = TextOf(TxtMes);
    return fields;
}

MemoSelections PhonForm::Selections() const {
    MemoSelections selections;
    selections.OptTel = OptTel->isChecked();
    selections.OptVist = OptVist->isChecked();
    selections.OptCallBack = OptCallBack->isChecked();
    selections.OptReTel = OptReTel->isChecked();
    selections.OptReVist = OptReVist->isChecked();
    selections.OptMes = OptMes->isChecked();
    return selections;
}

void PhonForm::Command1_Click() {
    platform::CommitComposition();
    const QString memo = ComposeMemo(Fields(), Selections());
    clipboard::Clear();
    clipboard::SetText(memo);
    Unload();
}

void PhonForm::Command2_Click() {
    platform::CommitComposition();
    if (platform::ConfirmCancel()) {
        Unload();
    }
}

}  // namespace penmark::memo
