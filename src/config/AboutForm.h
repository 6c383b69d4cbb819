// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>

#include "platform/widgets/Form.h"

class QLabel;
class QPushButton;

namespace penmark::config {

// "About Penmark": the program's name and version on pale green, centred on the screen each time
// it is loaded, closed with "Ok" (the default button, so Enter closes it) or the close box.
class AboutForm : public platform::Form {
    Q_OBJECT

  public:
    explicit AboutForm(QWidget* parent = nullptr);
    ~AboutForm() override;

    void Command1_Click();

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Command1;

  protected:
    void Form_Load() override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void SetUpWindow();
    void AddControls();

    // Puts the outer frame's corner where the outer size, frame and title bar included, is
    // centred on the screen.
    void Centre();
    QSize OuterSize() const;
    // Centres the window again, once, when its own frame first becomes known and is not the one
    // it was centred with.
    void RecentreOnceFramed();

    // The frame that the window's outer size was taken with, and whether the window system has
    // framed the window since.
    QMargins centredWithFrame_;
    bool frameKnown_ = false;
};

}  // namespace penmark::config
