// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "config/AboutForm.h"
#include "platform/widgets/Form.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace penmark::platform {
class TabControl;
}

namespace penmark::config {

// "Penmark [Configulation]": edits the three signatures, their display names, the telephone
// memo's signature and the two quotation symbols. Every control is filled from the store when
// the window loads; "O    K" writes all nine keys of the section Datas and closes the window,
// "Cancel" closes it without writing after the cancel confirmation, the close box closes it
// without writing or asking. "About" shows the About window over this one.
class ConfigForm : public platform::Form {
    Q_OBJECT

  public:
    explicit ConfigForm(QWidget* parent = nullptr);
    ~ConfigForm() override;

    void CmbSign_Click();
    void Command1_Click();  // "Cancel"
    void Command2_Click();  // "O    K"
    void Command3_Click();  // "About"

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Command2;
    QPushButton* Command1;
    QPushButton* Command3;
    platform::TabControl* SSTab1;
    // Tab "Signature Type 1" .. "Signature Type 3"
    QLabel* Label5;
    QLineEdit* mSigN1;
    QPlainTextEdit* Penmark1;
    QLabel* Label4;
    QLineEdit* mSigN2;
    QPlainTextEdit* Penmark2;
    QLabel* Label3;
    QLineEdit* mSigN3;
    QPlainTextEdit* Penmark3;
    // Tab "Telephone Memo"
    QLabel* Defult;
    QComboBox* CmbSign;
    QLabel* Label8;
    QLabel* SampleSign;
    // Tab "Quotation Symbol"; Label6[0] and Label6[1] are named "Label6_0" and "Label6_1".
    QGroupBox* Frame2;
    QLabel* Label6[2];
    QLineEdit* TextADSymbol;
    QGroupBox* Frame1;
    QLineEdit* TextDSymbol;

  protected:
    void Form_Load() override;

  private:
    // The constructor's steps, in the order the keyboard visits the controls.
    void SetUpWindow();
    void AddTabs();
    void AddSignaturePages();
    void AddMemoPage();
    void AddSymbolPage();
    void AddButtons();
    void AddFooter();
    void FitCaptions();
    void ConnectHandlers();

    QPlainTextEdit* SignatureBox(int slot) const;
    QLineEdit* NameBox(int slot) const;
    // The sample shows the current text of a slot's signature box; nothing for slot 0.
    void ShowSample(int slot);

    // TelSign as Form_Load read it, written back unchanged when the list has no selection.
    QString storedTelSign_;
    platform::FormSlot<AboutForm> about_;
};

}  // namespace penmark::config
