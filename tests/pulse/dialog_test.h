// Helpers of the dialog tests: running one opening of a dialog with the test's actions on it,
// typing into and leaving fields, picking as a user does.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "app/text_service.h"
#include "controls/dialog_builder.h"
#include "support/scripted_prompts.h"
#include "support/widget_test.h"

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

// The object name of the boxes FocusTakingPrompts shows.
inline constexpr const char* kPromptBoxName = "promptBox";

// Runs `act` on the modal dialog that the next call opens, once it is active (after any box its
// opening shows); the close box closes it afterwards unless `act` did.
inline void whenActive(std::function<void(QWidget&)> act, int tries = 200) {
    QTimer::singleShot(0, [act, tries] {
        QWidget* shown = QApplication::activeModalWidget();
        // A box of the opening is up, or between two of them: the dialog comes after them.
        if ((!shown || shown->objectName() == kPromptBoxName) && tries > 0) {
            whenActive(act, tries - 1);
            return;
        }
        ASSERT_NE(shown, nullptr) << "no dialog open";
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        act(*shown);
        if (shown->isVisible())
            shown->close();
    });
}

inline void click(const QWidget& dialog, int id) {
    QTest::mouseClick(&the<QAbstractButton>(dialog, id), Qt::LeftButton);
}

// Presses the button as an accessibility action or a shortcut does: the focus stays where it is.
inline void press(const QWidget& dialog, int id) {
    the<QAbstractButton>(dialog, id).click();
}

// The scripted prompts with boxes that behave like the program's: each is a modal window of its
// own that takes the activation, and so the focus, from the dialog while it is open, and gives
// it back when it closes.
class FocusTakingPrompts : public ScriptedPrompts {
  public:
    void messageBox(const std::string& text) override {
        ScriptedPrompts::messageBox(text);
        QWidget* owner = QApplication::activeWindow();
        QDialog box(QApplication::activeModalWidget());
        box.setObjectName(kPromptBoxName);
        box.setWindowTitle(QString::fromStdString(text));
        QTimer::singleShot(0, &box, [&box] {
            box.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box)) << "the box never took the focus";
            box.accept();
        });
        box.exec();
        if (owner && owner->isVisible()) {
            owner->activateWindow();
            const bool back = QTest::qWaitFor([owner] { return owner->isActiveWindow(); });
            EXPECT_TRUE(back) << "the dialog never took the focus back";
        }
    }
};

}  // namespace merix::test
