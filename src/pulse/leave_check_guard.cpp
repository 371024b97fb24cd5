#include "pulse/leave_check_guard.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace merix::pulse {

void LeaveCheckGuard::watch(std::initializer_list<QWidget*> buttons) {
    for (QWidget* button : buttons)
        if (button)
            button->installEventFilter(this);
}

void LeaveCheckGuard::checkFailed() {
    // The focus moves before the press that moved it is delivered: the press follows in the
    // same event, while a focus change by key or by code is over once the loop turns again.
    heldBack_ = QApplication::focusWidget();
    QTimer::singleShot(0, this, [this] { heldBack_ = nullptr; });
}

bool LeaveCheckGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && heldBack_ &&
        watched == heldBack_) {
        heldBack_ = nullptr;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace merix::pulse
