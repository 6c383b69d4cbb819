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

#include <initializer_list>
#include <iterator>

#include "Version.h"
#include "clipboard/Clipboard.h"
#include "platform/plain/Clock.h"
#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TextBoxes.h"
#include "platform/widgets/TextInput.h"
#include "settings/Conversions.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"

namespace penmark::memo {

namespace {

// The window's captions stand at the top of their labels, at the left unless told.
constexpr Qt::Alignment kCaption = Qt::AlignLeft | Qt::AlignTop;

}  // namespace

// The order matters. The Add steps create the controls and set the member pointers, which have no
// value before that; LayFlatControlsBeneath, SetTabOrder and ConnectHandlers then use those
// pointers, so a new control must be created before them. Contents that depend on the store or the
// clock wait for Form_Load.
PhonForm::PhonForm(QWidget* parent) : Form(parent) {
    SetUpWindow();
    AddHeading();
    AddCaller();
    AddCallKind();
    AddMessage();
    AddFooter();
    LayFlatControlsBeneath();
    SetTabOrder();
    ConnectHandlers();
    SetClientPosition(2235, 2370);
}

void PhonForm::SetUpWindow() {
    setObjectName(QStringLiteral("phon"));
    setWindowTitle(QStringLiteral("Telefhone Memo"));
    SetClientSize(6780, 6210);
    // The gothic that stands in for the design font sets every kana a full em wide; narrowed a
    // little, the longest captions ("後ほどまた伺うとのことです") fit their designed widths.
    QFont narrow = font();
    // The stretch is a percentage of the normal width. Qt hands a window's font down to its child
    // widgets for whatever they do not set themselves, so one call here reaches the captions.
    narrow.setStretch(87);
    setFont(narrow);
}

QFrame* PhonForm::AddRule(const char* name, int left, int right, int y) {
    auto* line = Create<QFrame>(this, name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    // Both ends are converted before subtracting, so the rule ends on the pixel that its right
    // edge converts to, whatever the rounding. The 1 counts the end pixel itself: ends at pixels
    // 24 and 440 give a width of 417.
    line->setGeometry(Pixels(left), Pixels(y), Pixels(right) - Pixels(left) + 1, 1);
    return line;
}

// The design text only stands until something replaces it: Form_Load overwrites TxtTO, TxtDay and
// TxtTime, while TxtSec, TxtName and TxtTel are created empty and are not touched there.
QLineEdit* PhonForm::AddBox(const char* name, const platform::TwipsRect& at,
                            const QString& designText) {
    QLineEdit* box =
        platform::PasteWholeText(platform::WithoutLengthLimit(Add<QLineEdit>(this, name, at)));
    platform::PutText(box, designText);
    return box;
}

// The frame is the button's parent, so its position counts from the frame's corner, not the
// window's. The group takes no part in layout; it keeps the choice exclusive.
QRadioButton* PhonForm::AddOption(QGroupBox* frame, QButtonGroup* group, const char* name,
                                  const platform::TwipsRect& at, const QString& caption) {
    auto* option = Add<QRadioButton>(frame, name, at, caption);
    group->addButton(option);
    return option;
}

// The heading, the addressee and when the call came.
void PhonForm::AddHeading() {
    Label1[0] = PlainCaption(
        Add<QLabel>(this, "Label1_0", {360, 120, 735, 255}, QStringLiteral("電話メモ")), kCaption);
    Line2 = AddRule("Line2", 1080, 6600, 240);

    TxtTO = AddBox("TxtTO", {360, 480, 2055, 270}, QStringLiteral("宛先"));
    Label2[0] = PlainCaption(
        Add<QLabel>(this, "Label2_0", {2640, 600, 375, 255}, QStringLiteral("殿")), kCaption);
    TxtDay = AddBox("TxtDay", {3120, 480, 1215, 270}, QStringLiteral("日"));
    Label10 = PlainCaption(
        Add<QLabel>(this, "Label10", {4440, 600, 255, 255}, QStringLiteral("日")), kCaption);
    TxtTime = AddBox("TxtTime", {4680, 480, 1575, 270}, QStringLiteral("時間"));
    Label4 = PlainCaption(Add<QLabel>(this, "Label4", {6360, 600, 255, 255}, QStringLiteral("頃")),
                          kCaption);
    Line1[0] = AddRule("Line1_0", 360, 6600, 960);
}

// Who called or came: their department, name and telephone number.
void PhonForm::AddCaller() {
    Label3 = PlainCaption(
        Add<QLabel>(this, "Label3", {480, 1080, 615, 255}, QStringLiteral("相手先")), kCaption);
    Label5 =
        PlainCaption(Add<QLabel>(this, "Label5", {1440, 1320, 495, 255}, QStringLiteral("所属")),
                     Qt::AlignRight | Qt::AlignTop);
    TxtSec = AddBox("TxtSec", {2040, 1200, 4095, 270}, QString());
    Label6 = PlainCaption(Add<QLabel>(this, "Label6", {6360, 1320, 255, 255}, QStringLiteral("の")),
                          kCaption);
    Label7 =
        PlainCaption(Add<QLabel>(this, "Label7", {720, 1800, 615, 255}, QStringLiteral("ご氏名")),
                     Qt::AlignRight | Qt::AlignTop);
    TxtName = AddBox("TxtName", {1440, 1680, 1815, 270}, QString());
    Label9 = PlainCaption(
        Add<QLabel>(this, "Label9", {3360, 1800, 855, 255}, QStringLiteral("（連絡先）")),
        kCaption);
    TxtTel = AddBox("TxtTel", {4080, 1680, 2055, 270}, QString());
    Label8 = PlainCaption(
        Add<QLabel>(this, "Label8", {6240, 1800, 495, 255}, QStringLiteral("様が")), kCaption);
}

// Whether they telephoned or came in person.
void PhonForm::AddCallKind() {
    Frame1 = Add<QGroupBox>(this, "Frame1", {240, 2160, 6375, 735});
    // The window owns the group and deletes it. No option starts checked, and in an exclusive
    // group a click cannot uncheck the chosen one, so the user can leave the group without a
    // phrase only by never choosing.
    frame1Options_ = new QButtonGroup(this);
    frame1Options_->setExclusive(true);
    OptTel = AddOption(Frame1, frame1Options_, "OptTel", {120, 240, 2175, 375},
                       QStringLiteral("電話をしてこられました"));
    OptVist = AddOption(Frame1, frame1Options_, "OptVist", {3240, 240, 1815, 375},
                        QStringLiteral("訪ねてこられました"));
}

// What they asked for, and their message.
void PhonForm::AddMessage() {
    Frame2 = Add<QGroupBox>(this, "Frame2", {240, 3000, 6375, 2655});
    // A group of its own, so that a choice here does not clear the one made in Frame1.
    frame2Options_ = new QButtonGroup(this);
    frame2Options_->setExclusive(true);
    OptCallBack = AddOption(Frame2, frame2Options_, "OptCallBack", {120, 240, 2175, 255},
                            QStringLiteral("折り返し電話ください"));
    OptReTel = AddOption(Frame2, frame2Options_, "OptReTel", {3240, 240, 2175, 255},
                         QStringLiteral("また電話されるそうです"));
    OptReVist = AddOption(Frame2, frame2Options_, "OptReVist", {120, 600, 2415, 255},
                          QStringLiteral("後ほどまた伺うとのことです"));
    OptMes = AddOption(Frame2, frame2Options_, "OptMes", {3240, 600, 2415, 255},
                       QStringLiteral("下記伝言を承りました"));

    TxtMes = platform::TypedLineBreaks(
        platform::PasteWholeText(Add<QPlainTextEdit>(Frame2, "TxtMes", {120, 960, 6135, 1575})));
    // Without wrapping, a line on the screen is a line of the memo; long ones scroll sideways.
    TxtMes->setLineWrapMode(QPlainTextEdit::NoWrap);
    TxtMes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtMes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtMes->setTabChangesFocus(true);  // Tab goes on to the buttons, as everywhere else
}

// The program's name and version, and the two buttons.
void PhonForm::AddFooter() {
    Label1[1] = PlainCaption(
        Add<QLabel>(this, "Label1_1", {240, 5760, 1455, 495}, QStringLiteral("Penmark")), kCaption);
    Label1[1]->setFont(platform::DesignFont(platform::CenturyFamily(), 15.75));
    // The two adjacent literals are joined at compile time, so PENMARK_VERSION has to expand to a
    // string literal.
    Label2[1] = PlainCaption(Add<QLabel>(this, "Label2_1", {1800, 5880, 975, 255},
                                         QStringLiteral("Version " PENMARK_VERSION)),
                             kCaption);

    Command1 = Add<QPushButton>(this, "Command1", {3240, 5760, 1815, 375},
                                QStringLiteral("Copy to Clipbord"));
    Command2 =
        Add<QPushButton>(this, "Command2", {5160, 5760, 1455, 375}, QStringLiteral("Cancel"));
}

// Each lower() puts a widget below all its siblings, so the last in the list, Line2, ends up
// lowest. The overlaps are real: Label9 reaches 3360 + 855 = 4215 while TxtTel, on the same row,
// starts at 4080, and the box has to stay on top.
void PhonForm::LayFlatControlsBeneath() {
    // Labels and rules lie beneath the other controls, wherever they overlap.
    for (QWidget* flat : std::initializer_list<QWidget*>{
             Label1[0], Label1[1], Label2[0], Label2[1], Label3, Label4, Label5, Label6, Label7,
             Label8, Label9, Label10, Line1[0], Line2}) {
        flat->lower();
    }
}

// Links each control to the one before it, which builds the chain only when the array is walked
// from the front. TxtDay and TxtTime come last although they stand at the top: Form_Load has
// filled them already, so Tab goes from TxtTO straight to TxtSec. The lower-case setTabOrder is
// QWidget's static function, not this method.
void PhonForm::SetTabOrder() {
    QWidget* const tabOrder[] = {TxtTO,   TxtSec,      TxtName,  TxtTel,    OptTel,
                                 OptVist, OptCallBack, OptReTel, OptReVist, OptMes,
                                 TxtMes,  Command1,    Command2, TxtDay,    TxtTime};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

// To be called once: a second call would connect the buttons again and run each handler twice per
// click.
void PhonForm::ConnectHandlers() {
    connect(Command1, &QPushButton::clicked, this, &PhonForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &PhonForm::Command2_Click);
}

PhonForm::~PhonForm() = default;

void PhonForm::Form_Load() {
    const int slot = settings::TelSignSlot(settings::GetDatasSetting(
        settings::keys::TelSignKey(), QString::number(settings::keys::kTelSignDefault)));
    QString signature;
    // Any other slot leaves the signature empty, and the message box then gets just the two line
    // breaks.
    if (slot >= 1 && slot <= 3) {
        signature = settings::GetDatasSetting(settings::keys::SignatureKey(slot),
                                              settings::keys::SignatureEditDefault(slot));
    }
    // The leading line breaks keep two empty lines above the signature for the message.
    platform::PutText(TxtMes, QStringLiteral("\r\n\r\n") + signature);
    platform::PutText(TxtTO, QString());
    // The clock is read once for both boxes. Two readings around midnight could pair the old date
    // with the new time.
    const QDateTime now = platform::Now();
    platform::PutText(TxtDay, MemoDate(now));
    platform::PutText(TxtTime, MemoTime(now));
    TxtTO->setFocus(Qt::OtherFocusReason);
}

// Reads the boxes at the time of the call, so a date or time the user has changed reaches the memo
// as typed, with no check of its format.
MemoFields PhonForm::Fields() const {
    MemoFields fields;
    fields.TxtTO = platform::TextOf(TxtTO);
    fields.TxtDay = platform::TextOf(TxtDay);
    fields.TxtTime = platform::TextOf(TxtTime);
    fields.TxtSec = platform::TextOf(TxtSec);
    fields.TxtName = platform::TextOf(TxtName);
    fields.TxtTel = platform::TextOf(TxtTel);
    fields.TxtMes = platform::TextOf(TxtMes);
    return fields;
}

// Since both groups are exclusive, at most one flag per group is set here.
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
    // Text still being composed in an input method is not yet part of a box's text, so this has to
    // come before Fields() reads the boxes.
    platform::CommitComposition();
    const QString memo = ComposeMemo(Fields(), Selections());
    clipboard::Clear();
    clipboard::SetText(memo);
    // Unloading comes last, after the controls have been read and the memo handed over.
    Unload();
}

void PhonForm::Command2_Click() {
    platform::CommitComposition();
    // If the user declines, the window stays open with its contents.
    if (platform::ConfirmCancel()) {
        Unload();
    }
}

}  // namespace penmark::memo
