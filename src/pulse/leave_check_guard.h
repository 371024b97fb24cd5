// A click that costs a field its focus runs the field's leave check first; when that check
// fails (it has shown its message and reset the field), the click must not run its command.
// The guard watches the dialog's buttons: after a failed check, the mouse press that moved the
// focus to a button is swallowed, so the button is never pressed and never clicked.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <initializer_list>

namespace merix::pulse {

class LeaveCheckGuard : public QObject {
  public:
    explicit LeaveCheckGuard(QObject* parent = nullptr) : QObject(parent) {}

    // The buttons whose commands a failed check holds back.
    void watch(std::initializer_list<QWidget*> buttons);
    // Called by a check that failed: the widget that now has the focus (the one the click went
    // to) does not act on the press that caused it.
    void checkFailed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> heldBack_;
};

}  // namespace merix::pulse
