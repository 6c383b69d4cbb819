// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ConfigForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <limits>
#include <optional>

#include "Version.h"
#include "config/SignatureChoice.h"
#include "config/WindowPosition.h"
#include "platform/MessageBox.h"
#include "platform/TabControl.h"
#include "platform/TextBoxLines.h"
#include "platform/TextInput.h"
#include "platform/Toolkit.h"
#include "settings/Conversions.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"

namespace penmark::config {

namespace {

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption) {
    auto* label = Named(new QLabel(caption, parent), name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QPushButton(caption, parent), name);
}

// A single-line box without a length limit.
QLineEdit* LineBox(QWidget* parent, const char* name) {
    auto* box = Named(new QLineEdit(parent), name);
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

// A signature box: several lines, a vertical scroll bar, Enter starts a new line, Tab moves on
// to the next control.
QPlainTextEdit* SignatureEdit(QWidget* parent, const char* name) {
    auto* box = Named(new QPlainTextEdit(parent), name);
    box->setFont(platform::DesignFont(platform::GothicFamily(), 9));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setTabChangesFocus(true);
    return box;
}

// A signature box shows the lines of a stored text, and its text is stored with CR LF.
void ShowStoredText(QPlainTextEdit* box, const QString& stored) {
    box->setPlainText(platform::ToBoxText(stored));
}

QString StoredText(const QPlainTextEdit* box) {
    return platform::FromBoxText(box->document()->toRawText());
}

QString Datas(const QString& key, const QString& defaultValue) {
    return GetSetting(keys::App(), keys::DatasSection(), key, defaultValue);
}

}  // namespace

ConfigForm::ConfigForm(QWidget* parent) : Form(parent), about_(this) {
    setObjectName(QStringLiteral("Config"));
    setWindowTitle(QStringLiteral("Penmark [Configulation]"));
    SetClientSize(6855, 6105);
    SetClientPosition(3270, 2010);

    // Created in the order the keyboard visits them: the tabs, each page's boxes, the buttons.
    SSTab1 = Named(new platform::TabControl(
                       {QStringLiteral("Signature Type 1"), QStringLiteral("Signature Type 2"),
                        QStringLiteral("Signature Type 3"), QStringLiteral("Telephone Memo"),
                        QStringLiteral("Quotation Symbol")},
                       3, this),
                   "SSTab1");
    SSTab1->setFont(platform::DesignFont(platform::ProportionalGothicFamily(), 9));
    // Two rows of tabs end above the pages' first controls (825 twips down).
    SSTab1->SetTabHeight(Pixels(375));
    Place(SSTab1, 120, 120, 6615, 5415);

    QWidget* page = SSTab1->Page(0);
    Label5 = Label(page, "Label5", QStringLiteral("Menu Status"));
    mSigN1 = LineBox(page, "mSigN1");
    Penmark1 = SignatureEdit(page, "Penmark1");
    Place(Label5, 960, 855, 1095, 255);
    Place(mSigN1, 2040, 840, 4215, 270);
    Place(Penmark1, 120, 1320, 6255, 3975);

    page = SSTab1->Page(1);
    Label4 = Label(page, "Label4", QStringLiteral("Menu Status"));
    mSigN2 = LineBox(page, "mSigN2");
    Penmark2 = SignatureEdit(page, "Penmark2");
    Place(Label4, 960, 855, 1095, 255);
    Place(mSigN2, 2040, 840, 4215, 270);
    Place(Penmark2, 120, 1320, 6255, 3975);

    page = SSTab1->Page(2);
    Label3 = Label(page, "Label3", QStringLiteral("Menu Status"));
    mSigN3 = LineBox(page, "mSigN3");
    Penmark3 = SignatureEdit(page, "Penmark3");
    Place(Label3, 960, 840, 1095, 255);
    Place(mSigN3, 2040, 825, 4215, 270);
    Place(Penmark3, 120, 1320, 6255, 3975);

    page = SSTab1->Page(3);
    Defult = Label(page, "Defult", QStringLiteral("Default Signature"));
    CmbSign = Named(new QComboBox(page), "CmbSign");
    CmbSign->setEditable(false);
    CmbSign->setInsertPolicy(QComboBox::NoInsert);
    Label8 = Label(page, "Label8", QStringLiteral("Sample"));
    // What does not fit in the sample is cut off at its edges.
    SampleSign = Label(page, "SampleSign", QString());
    SampleSign->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SampleSign->setWordWrap(true);
    Place(Defult, 600, 2640, 1455, 255);
    Place(CmbSign, 2040, 2520, 3615, 300);
    Place(Label8, 600, 3000, 1455, 255);
    Place(SampleSign, 600, 3480, 5175, 1575);

    page = SSTab1->Page(4);
    Frame2 = Named(new QGroupBox(QStringLiteral("Any Quatatuin Symbol"), page), "Frame2");
    Label6[1] = Label(Frame2, "Label6_1", QStringLiteral("Default Additional Quotation Symbol"));
    TextADSymbol = LineBox(Frame2, "TextADSymbol");
    Frame1 = Named(new QGroupBox(QStringLiteral("Default Setting"), page), "Frame1");
    Label6[0] = Label(Frame1, "Label6_0", QStringLiteral("Default Quotation symbol"));
    TextDSymbol = LineBox(Frame1, "TextDSymbol");
    Place(Frame2, 240, 960, 6015, 1935);
    Place(Label6[1], 240, 480, 3495, 255);
    Place(TextADSymbol, 1200, 1080, 4455, 270);
    Place(Frame1, 240, 3240, 6015, 1815);
    Place(Label6[0], 240, 480, 2055, 255);
    Place(TextDSymbol, 1200, 960, 4455, 270);

    Command2 = Button(this, "Command2", QStringLiteral("O    K"));
    Command1 = Button(this, "Command1", QStringLiteral("Cancel"));
    Command3 = Button(this, "Command3", QStringLiteral("About"));
    Place(Command2, 3000, 5640, 855, 375);
    Place(Command1, 3960, 5640, 975, 375);
    Place(Command3, 5880, 5640, 855, 375);

    Label1 = Label(this, "Label1", QStringLiteral("Penmark"));
    Label1->setFont(platform::DesignFont(platform::CenturyFamily(), 15.75));
    Label2 = Label(this, "Label2", QStringLiteral("Version " PENMARK_VERSION));
    Place(Label1, 120, 5640, 1455, 495);
    Place(Label2, 1680, 5760, 975, 255);

    // Captions on a page are laid out in the whole tab control, which the page covers.
    for (QLabel* label : {Label5, Label4, Label3, Defult, Label8}) {
        FitCaption(label, SSTab1->size());
    }
    FitCaption(Label6[1], Frame2->size());
    FitCaption(Label6[0], Frame1->size());
    FitCaption(Label1, size());
    FitCaption(Label2, size());

    connect(CmbSign, &QComboBox::activated, this, &ConfigForm::CmbSign_Click);
    connect(Command1, &QPushButton::clicked, this, &ConfigForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ConfigForm::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &ConfigForm::Command3_Click);
}

ConfigForm::~ConfigForm() = default;

QPlainTextEdit* ConfigForm::SignatureBox(int slot) const {
    QPlainTextEdit* const boxes[] = {Penmark1, Penmark2, Penmark3};
    return slot >= 1 && slot <= 3 ? boxes[slot - 1] : nullptr;
}

QLineEdit* ConfigForm::NameBox(int slot) const {
    QLineEdit* const boxes[] = {mSigN1, mSigN2, mSigN3};
    return slot >= 1 && slot <= 3 ? boxes[slot - 1] : nullptr;
}

void ConfigForm::Form_Load() {
    for (int slot = 1; slot <= 3; ++slot) {
        ShowStoredText(SignatureBox(slot),
                       Datas(keys::SignatureKey(slot), keys::SignatureEditDefault(slot)));
    }
    for (int slot = 1; slot <= 3; ++slot) {
        NameBox(slot)->setText(
            Datas(keys::SignatureNameKey(slot), keys::SignatureNameDefault(slot)));
    }
    TextADSymbol->setText(Datas(keys::ADSymbolKey(), keys::SymbolDefault()));
    TextDSymbol->setText(Datas(keys::DSymbolKey(), keys::SymbolDefault()));

    // The stored corner is the outer frame's. A key that is absent gives back the current edge,
    // and the window stays where its design puts it.
    const QString currentLeft = SingleText(Left());
    const QString left =
        GetSetting(keys::App(), keys::StartupSection(), keys::PositionXKey(), currentLeft);
    if (left != currentLeft) {
        if (const std::optional<float> edge = StoredEdge(left)) {
            SetLeft(*edge);
        }
    }
    const QString currentTop = SingleText(Top());
    const QString top =
        GetSetting(keys::App(), keys::StartupSection(), keys::PositionYKey(), currentTop);
    if (top != currentTop) {
        if (const std::optional<float> edge = StoredEdge(top)) {
            SetTop(*edge);
        }
    }

    storedTelSign_ = Datas(keys::TelSignKey(), QString::number(keys::kTelSignDefault));
    const int choice = TelSignSlot(storedTelSign_);

    CmbSign->clear();
    for (int slot = 1; slot <= 3; ++slot) {
        CmbSign->addItem(NameBox(slot)->text());
    }
    const int entry = ListIndexForSlot(choice);
    CmbSign->setCurrentIndex(entry);
    ShowSample(MatchSlot(entry));
}

void ConfigForm::ShowSample(int slot) {
    const QPlainTextEdit* box = SignatureBox(slot);
    SampleSign->setText(box != nullptr ? platform::ToBoxText(StoredText(box)) : QString());
}

void ConfigForm::CmbSign_Click() {
    platform::CommitComposition();
    ShowSample(MatchSlot(CmbSign->currentIndex()));
}

void ConfigForm::Command2_Click() {
    platform::CommitComposition();
    const QString datas = keys::DatasSection();
    const QList<SettingValue> values = {
        {datas, keys::SignatureKey(1), StoredText(Penmark1)},
        {datas, keys::SignatureKey(2), StoredText(Penmark2)},
        {datas, keys::SignatureKey(3), StoredText(Penmark3)},
        {datas, keys::SignatureNameKey(1), mSigN1->text()},
        {datas, keys::SignatureNameKey(2), mSigN2->text()},
        {datas, keys::SignatureNameKey(3), mSigN3->text()},
        {datas, keys::ADSymbolKey(), TextADSymbol->text()},
        {datas, keys::DSymbolKey(), TextDSymbol->text()},
        {datas, keys::TelSignKey(), TelSignToStore(CmbSign->currentIndex(), storedTelSign_)},
    };
    // All nine keys in one save: the file holds either all of them or, when the save fails,
    // none. The store has then told the user which file could not be written and why; the
    // window stays open with every edit, so that "O    K" can be pressed again once the cause is
    // fixed.
    if (!SaveSettings(keys::App(), values)) {
        return;
    }
    Unload();
}

void ConfigForm::Command1_Click() {
    platform::CommitComposition();
    if (platform::ConfirmCancel()) {
        Unload();
    }
}

void ConfigForm::Command3_Click() {
    platform::CommitComposition();
    about_.ShowModal();
}

}  // namespace penmark::config
