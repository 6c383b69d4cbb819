// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ConfigForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

#include "Version.h"
#include "config/CaptionLabels.h"
#include "config/SignatureChoice.h"
#include "config/WindowPosition.h"
#include "platform/plain/TextBoxLines.h"
#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TabControl.h"
#include "platform/widgets/TextBoxes.h"
#include "platform/widgets/TextInput.h"
#include "settings/Conversions.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"

namespace penmark::config {

namespace {

// The window's captions stand at the left, in the middle of their height.
constexpr Qt::Alignment kCaption = Qt::AlignLeft | Qt::AlignVCenter;

// A signature box: several lines, a vertical scroll bar, Enter starts a new line, Tab moves on
// to the next control.
QPlainTextEdit* SignatureEdit(QPlainTextEdit* box) {
    box->setFont(platform::DesignFont(platform::GothicFamily(), 9));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setTabChangesFocus(true);
    return platform::TypedLineBreaks(box);
}

}  // namespace

ConfigForm::ConfigForm(QWidget* parent) : Form(parent), about_(this) {
    SetUpWindow();
    AddTabs();
    AddSignaturePages();
    AddMemoPage();
    AddSymbolPage();
    AddButtons();
    AddFooter();
    FitCaptions();
    ConnectHandlers();
}

void ConfigForm::SetUpWindow() {
    setObjectName(QStringLiteral("Config"));
    setWindowTitle(QStringLiteral("Penmark [Configulation]"));
    SetClientSize(6855, 6105);
    SetClientPosition(3270, 2010);
}

void ConfigForm::AddTabs() {
    SSTab1 = Add<platform::TabControl>(
        this, "SSTab1", {120, 120, 6615, 5415},
        QStringList{QStringLiteral("Signature Type 1"), QStringLiteral("Signature Type 2"),
                    QStringLiteral("Signature Type 3"), QStringLiteral("Telephone Memo"),
                    QStringLiteral("Quotation Symbol")},
        3);
    SSTab1->setFont(platform::DesignFont(platform::ProportionalGothicFamily(), 9));
    // Two rows of tabs end above the pages' first controls (825 twips down).
    SSTab1->SetTabHeight(Pixels(375));
}

void ConfigForm::AddSignaturePages() {
    // One page per signature slot, alike but for their names; on the third page the caption
    // and the name box stand 15 twips higher.
    const struct {
        QLabel* ConfigForm::*caption;
        const char* captionName;
        int captionTop;
        QLineEdit* ConfigForm::*nameBox;
        const char* nameBoxName;
        int nameBoxTop;
        QPlainTextEdit* ConfigForm::*signatureBox;
        const char* signatureBoxName;
    } pages[] = {
        {&ConfigForm::Label5, "Label5", 855, &ConfigForm::mSigN1, "mSigN1", 840,
         &ConfigForm::Penmark1, "Penmark1"},
        {&ConfigForm::Label4, "Label4", 855, &ConfigForm::mSigN2, "mSigN2", 840,
         &ConfigForm::Penmark2, "Penmark2"},
        {&ConfigForm::Label3, "Label3", 840, &ConfigForm::mSigN3, "mSigN3", 825,
         &ConfigForm::Penmark3, "Penmark3"},
    };
    int index = 0;
    for (const auto& part : pages) {
        QWidget* page = SSTab1->Page(index++);
        this->*part.caption =
            PlainCaption(Add<QLabel>(page, part.captionName, {960, part.captionTop, 1095, 255},
                                     QStringLiteral("Menu Status")),
                         kCaption);
        this->*part.nameBox = platform::WithoutLengthLimit(
            Add<QLineEdit>(page, part.nameBoxName, {2040, part.nameBoxTop, 4215, 270}));
        this->*part.signatureBox = SignatureEdit(
            Add<QPlainTextEdit>(page, part.signatureBoxName, {120, 1320, 6255, 3975}));
    }
}

void ConfigForm::AddMemoPage() {
    QWidget* page = SSTab1->Page(3);
    Defult = PlainCaption(
        Add<QLabel>(page, "Defult", {600, 2640, 1455, 255}, QStringLiteral("Default Signature")),
        kCaption);
    CmbSign = Add<QComboBox>(page, "CmbSign", {2040, 2520, 3615, 300});
    CmbSign->setEditable(false);
    CmbSign->setInsertPolicy(QComboBox::NoInsert);
    Label8 = PlainCaption(
        Add<QLabel>(page, "Label8", {600, 3000, 1455, 255}, QStringLiteral("Sample")), kCaption);
    // What does not fit in the sample is cut off at its edges.
    SampleSign =
        PlainCaption(Add<QLabel>(page, "SampleSign", {600, 3480, 5175, 1575}, QString()), kCaption);
    SampleSign->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SampleSign->setWordWrap(true);
}

void ConfigForm::AddSymbolPage() {
    QWidget* page = SSTab1->Page(4);
    Frame2 = Add<QGroupBox>(page, "Frame2", {240, 960, 6015, 1935},
                            QStringLiteral("Any Quatatuin Symbol"));
    Label6[1] = PlainCaption(Add<QLabel>(Frame2, "Label6_1", {240, 480, 3495, 255},
                                         QStringLiteral("Default Additional Quotation Symbol")),
                             kCaption);
    TextADSymbol = platform::WithoutLengthLimit(
        Add<QLineEdit>(Frame2, "TextADSymbol", {1200, 1080, 4455, 270}));
    Frame1 =
        Add<QGroupBox>(page, "Frame1", {240, 3240, 6015, 1815}, QStringLiteral("Default Setting"));
    Label6[0] = PlainCaption(Add<QLabel>(Frame1, "Label6_0", {240, 480, 2055, 255},
                                         QStringLiteral("Default Quotation symbol")),
                             kCaption);
    TextDSymbol =
        platform::WithoutLengthLimit(Add<QLineEdit>(Frame1, "TextDSymbol", {1200, 960, 4455, 270}));
}

void ConfigForm::AddButtons() {
    Command2 = Add<QPushButton>(this, "Command2", {3000, 5640, 855, 375}, QStringLiteral("O    K"));
    Command1 = Add<QPushButton>(this, "Command1", {3960, 5640, 975, 375}, QStringLiteral("Cancel"));
    Command3 = Add<QPushButton>(this, "Command3", {5880, 5640, 855, 375}, QStringLiteral("About"));
}

void ConfigForm::AddFooter() {
    Label1 = PlainCaption(
        Add<QLabel>(this, "Label1", {120, 5640, 1455, 495}, QStringLiteral("Penmark")), kCaption);
    Label1->setFont(platform::DesignFont(platform::CenturyFamily(), 15.75));
    Label2 = PlainCaption(Add<QLabel>(this, "Label2", {1680, 5760, 975, 255},
                                      QStringLiteral("Version " PENMARK_VERSION)),
                          kCaption);
}

void ConfigForm::FitCaptions() {
    // Captions on a page are laid out in the whole tab control, which the page covers.
    for (QLabel* label : {Label5, Label4, Label3, Defult, Label8}) {
        FitCaption(label, SSTab1->size());
    }
    FitCaption(Label6[1], Frame2->size());
    FitCaption(Label6[0], Frame1->size());
    FitCaption(Label1, size());
    FitCaption(Label2, size());
}

void ConfigForm::ConnectHandlers() {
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
    // One reading of the file for every box, however large the file.
    const settings::StoredValues stored = settings::StoredValues::Read(settings::keys::App());
    const auto Datas = [&stored](const QString& key, const QString& defaultValue) {
        return stored.Get(settings::keys::DatasSection(), key, defaultValue);
    };
    for (int slot = 1; slot <= 3; ++slot) {
        platform::PutText(SignatureBox(slot), Datas(settings::keys::SignatureKey(slot),
                                                    settings::keys::SignatureEditDefault(slot)));
    }
    for (int slot = 1; slot <= 3; ++slot) {
        NameBox(slot)->setText(Datas(settings::keys::SignatureNameKey(slot),
                                     settings::keys::SignatureNameDefault(slot)));
    }
    TextADSymbol->setText(Datas(settings::keys::ADSymbolKey(), settings::keys::SymbolDefault()));
    TextDSymbol->setText(Datas(settings::keys::DSymbolKey(), settings::keys::SymbolDefault()));

    // The stored corner is the outer frame's. A key that is absent gives back the current edge,
    // and the window stays where its design puts it.
    const QString currentLeft = settings::SingleText(Left());
    const QString left =
        stored.Get(settings::keys::StartupSection(), settings::keys::PositionXKey(), currentLeft);
    if (left != currentLeft) {
        if (const std::optional<float> edge = StoredEdge(left)) {
            SetLeft(*edge);
        }
    }
    const QString currentTop = settings::SingleText(Top());
    const QString top =
        stored.Get(settings::keys::StartupSection(), settings::keys::PositionYKey(), currentTop);
    if (top != currentTop) {
        if (const std::optional<float> edge = StoredEdge(top)) {
            SetTop(*edge);
        }
    }

    storedTelSign_ =
        Datas(settings::keys::TelSignKey(), QString::number(settings::keys::kTelSignDefault));
    const int choice = settings::TelSignSlot(storedTelSign_);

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
    // The sample shows a few lines; a label with a text of megabytes would lay all of it out at
    // every paint.
    constexpr qsizetype kSampleChars = 16384;
    SampleSign->setText(
        box != nullptr ? platform::ToBoxText(platform::TextOf(box)).left(kSampleChars) : QString());
}

void ConfigForm::CmbSign_Click() {
    platform::CommitComposition();
    ShowSample(MatchSlot(CmbSign->currentIndex()));
}

void ConfigForm::Command2_Click() {
    platform::CommitComposition();
    const QString datas = settings::keys::DatasSection();
    const QList<settings::SettingValue> values = {
        {datas, settings::keys::SignatureKey(1), platform::TextOf(Penmark1)},
        {datas, settings::keys::SignatureKey(2), platform::TextOf(Penmark2)},
        {datas, settings::keys::SignatureKey(3), platform::TextOf(Penmark3)},
        {datas, settings::keys::SignatureNameKey(1), mSigN1->text()},
        {datas, settings::keys::SignatureNameKey(2), mSigN2->text()},
        {datas, settings::keys::SignatureNameKey(3), mSigN3->text()},
        {datas, settings::keys::ADSymbolKey(), TextADSymbol->text()},
        {datas, settings::keys::DSymbolKey(), TextDSymbol->text()},
        {datas, settings::keys::TelSignKey(),
         TelSignToStore(CmbSign->currentIndex(), storedTelSign_)},
    };
    // All nine keys in one save: the file holds either all of them or, when the save fails,
    // none. The store has then told the user which file could not be written and why; the
    // window stays open with every edit, so that "O    K" can be pressed again once the cause is
    // fixed.
    if (!settings::SaveSettings(settings::keys::App(), values)) {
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
