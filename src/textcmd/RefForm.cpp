// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/RefForm.h"

#include <QLineEdit>
#include <QPushButton>

#include <limits>

#include "platform/TextInput.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"
#include "textcmd/QuoteClipboard.h"
#include "textcmd/QuoteText.h"

namespace penmark::textcmd {

RefForm::RefForm(QWidget* parent) : Form(parent) {
    setObjectName(QStringLiteral("Ref"));
    setWindowTitle(QStringLiteral("Penmark[Quotation Simbol]"));
    SetClientSize(3480, 330);

    Reftxt = new QLineEdit(QStringLiteral(">"), this);
    Reftxt->setObjectName(QStringLiteral("Reftxt"));
    Reftxt->setMaxLength(std::numeric_limits<int>::max());
    Place(Reftxt, 0, 0, 3015, 270);

    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setDefault(false);
    Place(Ok, 3000, 0, 495, 255);

    setTabOrder(Reftxt, Ok);
    connect(Ok, &QPushButton::clicked, this, &RefForm::Ok_Click);

    SetClientPosition(990, 4635);
}

RefForm::~RefForm() = default;

void RefForm::Form_Load() {
    Reftxt->setText(
        GetSetting(keys::App(), keys::DatasSection(), keys::ADSymbolKey(), keys::SymbolDefault()));
    Reftxt->setFocus(Qt::OtherFocusReason);
}

void RefForm::Ok_Click() {
    platform::CommitComposition();
    // The box is read at every ask; nothing can edit it while the text is being quoted.
    FunctionSymbolSource typed([this] { return Reftxt->text(); });
    QuoteClipboard(typed);
    Unload();
}

}  // namespace penmark::textcmd
