// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <utility>

class QCloseEvent;
class QKeyEvent;
class QLabel;

// Every window of the program is a Form. A form is loaded (constructed, then Form_Load runs),
// shown, possibly modally, and unloaded (Form_Unload runs, the window closes and is destroyed).
// Unloading a form that is not loaded does nothing. The title bar's close box unloads the form.
// Geometry is in twips: a form's position is the top-left corner of its outer frame, its size
// the client area's; controls are placed relative to their container. Loading also sets up the
// form's text boxes for typing through an input method (TextInput.h); a command that reads the
// boxes calls CommitComposition first.
namespace penmark::platform {

// A control's place in its container, in twips: left and top edges, width and height.
struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

class Form : public QDialog {
    Q_OBJECT

  public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    bool IsLoaded() const { return loaded_; }

    // Runs Form_Load once; nothing happens for a form that is already loaded or was unloaded.
    void Load();
    // Runs Form_Unload, closes the window and destroys it once control is back in the event
    // loop. Does nothing when the form is not loaded.
    void Unload();
    // Loads the form if needed and shows it modally over its parent window (over the whole
    // program when it has none); returns once the form is hidden or unloaded.
    void ShowModal();

    std::uint32_t hWnd();
    std::uint32_t hIcon() const;

    // Outer frame position and size in twips.
    float Left() const;
    float Top() const;
    void SetLeft(float twips);
    void SetTop(float twips);
    float OuterWidth() const;
    float OuterHeight() const;

    int TwipsPerPixel() const { return twipsPerPixel_; }

  Q_SIGNALS:
    // Emitted by Unload, after Form_Unload has run.
    void unloaded();

  protected:
    virtual void Form_Load() {}
    virtual void Form_Unload() {}

    // Fixed single border: the client area gets this size and the window cannot be resized.
    void SetClientSize(int widthTwips, int heightTwips);
    // Puts the client area's top-left corner at a screen position (the design position).
    void SetClientPosition(int leftTwips, int topTwips);
    // Places a control inside its container.
    void Place(QWidget* control, int leftTwips, int topTwips, int widthTwips,
               int heightTwips) const;
    void Place(QWidget* control, const TwipsRect& at) const {
        Place(control, at.left, at.top, at.width, at.height);
    }
    // Creates a control in a container, constructed from args followed by the container, and
    // gives it its name. Controls are created in the order the keyboard visits them, unless a
    // window sets its tab order itself; later ones lie above earlier ones where they overlap.
    template <class Control, class... Args>
    static Control* Create(QWidget* container, const char* name, Args&&... args) {
        auto* control = new Control(std::forward<Args>(args)..., container);
        control->setObjectName(QLatin1String(name));
        return control;
    }
    // Creates and names a control as Create does, and places it in its container.
    template <class Control, class... Args>
    Control* Add(QWidget* container, const char* name, const TwipsRect& at, Args&&... args) const {
        Control* control = Create<Control>(container, name, std::forward<Args>(args)...);
        Place(control, at);
        return control;
    }
    // Makes label a caption: its text shown as plain text (never as markup), on one line, at
    // alignment in its place.
    static QLabel* PlainCaption(QLabel* label, Qt::Alignment alignment);
    int Pixels(double twips) const;

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Shows the form at its own place, not attached to the window it is modal over.
    void ShowOverProgram();

    int twipsPerPixel_;
    bool loaded_ = false;
    bool unloaded_ = false;
};

// The one instance of a window that a command opens: loaded on demand, unloaded afterwards.
template <class F>
class FormSlot {
  public:
    explicit FormSlot(QWidget* parent = nullptr) : parent_(parent) {}

    // The loaded form, loading a fresh one when there is none.
    F& Load() {
        if (form_.isNull() || !form_->IsLoaded()) {
            form_ = new F(parent_);
            form_->Load();
        }
        return *form_;
    }
    void ShowModal() { Load().ShowModal(); }
    void Unload() {
        if (!form_.isNull()) {
            form_->Unload();
        }
    }
    F* Loaded() const { return !form_.isNull() && form_->IsLoaded() ? form_.data() : nullptr; }

  private:
    QWidget* parent_;
    QPointer<F> form_;
};

}  // namespace penmark::platform
