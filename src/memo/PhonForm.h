// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "memo/ComposeMemo.h"
#include "platform/widgets/Form.h"

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace penmark::memo {

// The telephone memo window "Telefhone Memo": the user notes a call or a visit for a colleague;
// "Copy to Clipbord" puts the composed memo on the clipboard and closes the window. It reads the
// memo signature from the store when it is loaded and writes nothing back.
class PhonForm : public platform::Form {
    Q_OBJECT

  public:
    explicit PhonForm(QWidget* parent = nullptr);
    ~PhonForm() override;

    // "Copy to Clipbord": composes the memo, puts it on the clipboard and unloads the window.
    void Command1_Click();
    // "Cancel": unloads the window, copying nothing, once the user has confirmed.
    void Command2_Click();

    // The window's contents as the memo takes them, line breaks as CR LF.
    MemoFields Fields() const;
    MemoSelections Selections() const;

    // Control arrays: Label1(0) and Label1(1), Label2(0) and Label2(1), Line1(0); their object
    // names are "Label1_0", "Label1_1", "Label2_0", "Label2_1" and "Line1_0".
    QLabel* Label1[2];
    QLabel* Label2[2];
    QFrame* Line1[1];
    QFrame* Line2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLineEdit* TxtTO;
    QLineEdit* TxtDay;
    QLineEdit* TxtTime;
    QLineEdit* TxtSec;
    QLineEdit* TxtName;
    QLineEdit* TxtTel;
    QGroupBox* Frame1;
    QRadioButton* OptTel;
    QRadioButton* OptVist;
    QGroupBox* Frame2;
    QRadioButton* OptCallBack;
    QRadioButton* OptReTel;
    QRadioButton* OptReVist;
    QRadioButton* OptMes;
    QPlainTextEdit* TxtMes;
    QPushButton* Command1;
    QPushButton* Command2;

  protected:
    void Form_Load() override;

  private:
    // The constructor's steps, from the top of the window down.
    void SetUpWindow();
    void AddHeading();
    void AddCaller();
    void AddCallKind();
    void AddMessage();
    void AddFooter();
    void LayFlatControlsBeneath();
    void SetTabOrder();
    void ConnectHandlers();

    // A horizontal rule from (left, y) to (right, y), one pixel thick.
    QFrame* AddRule(const char* name, int left, int right, int y);
    // A one-line box without a length limit, holding its design text.
    QLineEdit* AddBox(const char* name, const platform::TwipsRect& at, const QString& designText);
    QRadioButton* AddOption(QGroupBox* frame, QButtonGroup* group, const char* name,
                            const platform::TwipsRect& at, const QString& caption);

    QButtonGroup* frame1Options_;
    QButtonGroup* frame2Options_;
};

}  // namespace penmark::memo
