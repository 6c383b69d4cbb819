// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/widgets/Form.h"

class QLineEdit;
class QPushButton;

namespace penmark::textcmd {

// The window "Penmark[Quotation Simbol]": quotes the clipboard once with a symbol the user types.
// The box starts with the stored additional symbol; "Ok" quotes with whatever the box holds and
// closes the window; closing it any other way quotes nothing. What was typed is never stored.
class RefForm : public platform::Form {
    Q_OBJECT

  public:
    explicit RefForm(QWidget* parent = nullptr);
    ~RefForm() override;

    // "Ok": quotes the clipboard with the box's text as the symbol, then unloads the window.
    void Ok_Click();

    QLineEdit* Reftxt;
    QPushButton* Ok;

  protected:
    void Form_Load() override;

  private:
    void SetUpWindow();
    void AddControls();
};

}  // namespace penmark::textcmd
