// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "platform/widgets/Form.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace penmark::textcmd {

// The window "Penmark[Mail Check]": the characters of the clipboard's text that an ISO-2022-JP
// mail cannot carry, one a row with its line, column, code point and what it can become. "Replace"
// puts the text on the clipboard with those that have a replacement replaced, and lists the ones
// left; a text with nothing to list says so in the summary line. "Close" and the close box close
// the window.
class MailCheckForm : public platform::Form {
    Q_OBJECT

  public:
    explicit MailCheckForm(QWidget* parent = nullptr);
    ~MailCheckForm() override;

    // Lists the findings of text, the clipboard's text as it was read (the empty text for a
    // clipboard without text).
    void Check(const QString& text);

    // "Replace": reads the clipboard again; when it still holds the text that was checked, puts
    // that text with the replacements on the clipboard and lists what is left. A clipboard that
    // has changed meanwhile is checked anew, and nothing is replaced.
    void Replace_Click();
    // "Close": unloads the window.
    void Close_Click();

    QLabel* Summary;
    QTreeWidget* List;
    QPushButton* Replace;
    QPushButton* Close;

  private:
    void SetUpWindow();
    void AddControls();
    // Fills the list and the summary; done is put before the summary.
    void Show(const QString& done);

    QString text_;
};

}  // namespace penmark::textcmd
