#include "controls/modal.h"

#include <QApplication>
#include <QBackingStore>
#include <QPushButton>
#include <QWindow>

#include "controls/blink_label.h"

namespace merix {

namespace {

// Makes the dialog the active window the moment it is shown, before the event loop runs again.
// The window it opens over loses activation then, and its controls repaint for it: done at once,
// that repaint and the one still due for what the opener changed before the opening are one, and
// the dialog's first paint already shows its focus. Left to the window system, the activation
// comes after the dialog is on the screen, and the opener and the dialog paint again. The window
// system's own activation a moment later finds the dialog active and changes nothing.
class ActivateWhenShown : public QObject {
  public:
    explicit ActivateWhenShown(QDialog& dialog) : dialog_(dialog) {
        dialog_.installEventFilter(this);
    }
    ~ActivateWhenShown() override { dialog_.removeEventFilter(this); }
    ActivateWhenShown(const ActivateWhenShown&) = delete;
    ActivateWhenShown& operator=(const ActivateWhenShown&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show && !event->spontaneous()) {
            // Deprecated from Qt 6.5 for QWidget::activateWindow, which asks the window system
            // and so is the late activation this forestalls.
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(&dialog_);
            QT_WARNING_POP
        }
        return false;
    }

  private:
    QDialog& dialog_;
};

}  // namespace

int execOver(QDialog& dialog, QWidget* owner) {
    const ActivateWhenShown activation(dialog);
    QWidget* const home = dialog.parentWidget();
    QWindow* const over = owner ? owner->window()->windowHandle() : nullptr;
    if (!home && over) {
        // A parentless dialog stays so: the toolkit centres it over its transient parent and
        // keeps it above that window while it is modal. Handed to the owner and back, it would
        // go through two changes of parent at every opening, each one through all its controls.
        dialog.winId();
        QWindow* const window = dialog.windowHandle();
        QWindow* const before = window->transientParent();
        window->setTransientParent(over);
        const int result = dialog.exec();
        if (QWindow* const still = dialog.windowHandle())
            still->setTransientParent(before);
        return result;
    }
    // A dialog with a parent of its own is centred over that parent: it goes to the owner for
    // the opening and back afterwards.
    const Qt::WindowFlags flags = dialog.windowFlags();
    if (owner && owner != home)
        dialog.setParent(owner, flags);
    const int result = dialog.exec();
    if (dialog.parentWidget() != home)
        dialog.setParent(home, flags);
    return result;
}

void prepareFirstShow(QDialog& dialog) {
    if (dialog.isVisible())
        return;
    dialog.ensurePolished();
    dialog.winId();
    QBackingStore* const store = dialog.backingStore();
    if (!store) {
        dialog.grab();
        return;
    }
    // Painted into the window's own image, which the first showing paints over again: that
    // image's memory is then in place too.
    const QRect all(QPoint(), dialog.size());
    store->resize(all.size());
    store->beginPaint(all);
    dialog.render(store->paintDevice(), QPoint(), all);
    store->endPaint();
}

bool pressFocusedButtonOnEnter(QObject* watched, const QEvent& event) {
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    if (auto* label = qobject_cast<ui::CBlinkLabel*>(watched); label && label->isClickable())
        return !key.isAutoRepeat() && label->press();
    // Key presses go to the focused widget: the button that receives one has the focus.
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || !button->isEnabled() || !button->isVisible() || key.isAutoRepeat())
        return false;
    button->click();
    return true;
}

}  // namespace merix
