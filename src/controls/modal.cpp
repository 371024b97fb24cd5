#include "controls/modal.h"

#include <QPushButton>

#include "controls/blink_label.h"

namespace merix {

int execOver(QDialog& dialog, QWidget* owner) {
    QWidget* const home = dialog.parentWidget();
    const Qt::WindowFlags flags = dialog.windowFlags();
    if (owner && owner != home)
        dialog.setParent(owner, flags);
    const int result = dialog.exec();
    if (dialog.parentWidget() != home)
        dialog.setParent(home, flags);
    return result;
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
