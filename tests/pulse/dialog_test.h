// Helpers of the dialog tests: running one opening of a dialog with the test's actions on it,
// typing into and leaving fields, picking as a user does.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <string>

#include "../mainwindow/widget_test.h"
#include "app/text_service.h"
#include "controls/dialog_builder.h"

namespace merix::test {

inline std::string message(int id) {
    return loadMessage(id);
}

template <class Widget = QLineEdit>
Widget& the(const QWidget& dialog, int id) {
    Widget* widget = ui::control<Widget>(dialog, id);
    if (!widget)
        throw std::runtime_error("no control " + std::to_string(id));
    return *widget;
}

inline QString text(const QWidget& dialog, int id) {
    return ui::controlText(the<QWidget>(dialog, id));
}

// Replaces the field's text by typing, as a user does; the focus is in the field afterwards.
inline void type(QLineEdit& edit, const QString& typed) {
    edit.setFocus(Qt::MouseFocusReason);
    edit.selectAll();
    if (typed.isEmpty())
        QTest::keyClick(&edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(&edit, typed);
}

// Moves the focus away from the field to `next`, as a click elsewhere would.
inline void leaveTo(QWidget& next) {
    next.setFocus(Qt::TabFocusReason);
}

// A user's pick in a drop-down list.
inline void pick(QComboBox& list, int index) {
    list.setCurrentIndex(index);
    emit list.activated(index);
}

// A user's click on a row of a list box.
inline void pick(QListWidget& list, int row) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(row)).center());
}

// Runs `act` on the modal dialog that the next call opens, once it is active; the close box
// closes it afterwards unless `act` did.
inline void whenActive(std::function<void(QWidget&)> act) {
    whenModal([act](QWidget& shown) {
        shown.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
        act(shown);
        if (shown.isVisible())
            shown.close();
    });
}

inline void click(const QWidget& dialog, int id) {
    QTest::mouseClick(&the<QAbstractButton>(dialog, id), Qt::LeftButton);
}

}  // namespace merix::test
