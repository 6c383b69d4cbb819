// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/RefForm.h"

#include <QLineEdit>
#include <QPushButton>

#include "platform/widgets/TextBoxes.h"
#include "platform/widgets/TextInput.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"
#include "textcmd/QuoteClipboard.h"
#include "textcmd/QuoteText.h"

namespace penmark::textcmd {

RefForm::RefForm(QWidget* parent) : Form(parent) {
    SetUpWindow();
    AddControls();
    // AddControls has to run first: it assigns Reftxt and Ok, which the tab order and the click
    // connection use.
    setTabOrder(Reftxt, Ok);
    connect(Ok, &QPushButton::clicked, this, &RefForm::Ok_Click);
    SetClientPosition(990, 4635);
}

void RefForm::SetUpWindow() {
    setObjectName(QStringLiteral("Ref"));
    setWindowTitle(QStringLiteral("Penmark[Quotation Simbol]"));
    SetClientSize(3480, 330);
}

void RefForm::AddControls() {
    Reftxt = platform::WithoutLengthLimit(
        Add<QLineEdit>(this, "Reftxt", {0, 0, 3015, 270}, QStringLiteral(">")));
    Ok = Add<QPushButton>(this, "Ok", {3000, 0, 495, 255}, QStringLiteral("Ok"));
    Ok->setDefault(false);
}

RefForm::~RefForm() = default;

void RefForm::Form_Load() {
    // The symbol read from the settings replaces the > that AddControls put in the box.
    Reftxt->setText(
        settings::GetDatasSetting(settings::keys::ADSymbolKey(), settings::keys::SymbolDefault()));
    Reftxt->setFocus(Qt::OtherFocusReason);
}

void RefForm::Ok_Click() {
    // QLineEdit::text() leaves out text an input method is still composing, so that is committed
    // before the first ask reads the box.
    platform::CommitComposition();
    // The box is read at every ask; nothing can edit it while the text is being quoted.
    FunctionSymbolSource typed([this] { return Reftxt->text(); });
    QuoteClipboard(typed);
    // Unloading waits until the quoting is done, since typed reads Reftxt through this form; the
    // typed symbol is not stored here.
    Unload();
}

}  // namespace penmark::textcmd
