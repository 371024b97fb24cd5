// Running a long-lived dialog over the window that opens it: where it stands, what it is modal
// to, and whose child it is during and after each opening.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "controls/modal.h"

namespace merix::test {
namespace {

struct Seen {
    QWidget* parent = nullptr;
    QWindow* over = nullptr;
    bool modal = false;
    bool centredOverOwner = false;
};

// One opening of `dialog` over `owner`, as seen from inside it once it is shown.
Seen openOnce(QDialog& dialog, QWidget& owner) {
    Seen seen;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        seen.parent = dialog.parentWidget();
        seen.over = dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
        seen.modal = QApplication::activeModalWidget() == &dialog;
        seen.centredOverOwner = owner.geometry().contains(dialog.geometry().center());
        dialog.accept();
    });
    EXPECT_EQ(execOver(dialog, &owner), QDialog::Accepted);
    return seen;
}

TEST(ExecOver, TheDialogStandsOverItsOwnerAndIsModalThereEachTime) {
    // The owner away from the middle of the screen, where a dialog over nothing would stand.
    QWidget owner;
    owner.setGeometry(40, 60, 300, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QWidget home;  // a dialog's own parent, elsewhere
    home.setGeometry(420, 320, 300, 200);

    struct Case {
        const char* what;
        QWidget* parent;
    };
    for (const Case& c : {Case{"parentless", nullptr}, Case{"with a parent", &home}}) {
        SCOPED_TRACE(c.what);
        QDialog dialog(c.parent);
        dialog.resize(100, 80);
        for (int opening = 0; opening < 2; ++opening) {
            const Seen seen = openOnce(dialog, owner);
            EXPECT_TRUE(seen.modal);
            EXPECT_TRUE(seen.centredOverOwner)
                << dialog.geometry().x() << "," << dialog.geometry().y();
            EXPECT_EQ(seen.over, owner.windowHandle());
            // A parentless dialog is handed to nobody; one with a parent is back with it.
            EXPECT_EQ(seen.parent, c.parent ? &owner : nullptr);
            EXPECT_EQ(dialog.parentWidget(), c.parent);
            EXPECT_TRUE(dialog.isWindow());
            if (!c.parent && dialog.windowHandle()) {
                EXPECT_EQ(dialog.windowHandle()->transientParent(), nullptr);
            }
        }
    }
}

// What the dialog's controls see as it is shown: whether it is the active window yet, and where
// the focus is.
class AtShow : public QObject {
  public:
    explicit AtShow(QDialog& dialog) : dialog_(dialog) { dialog.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show) {
            active = QApplication::activeWindow();
            focus = QApplication::focusWidget();
        }
        return false;
    }
    QWidget* active = nullptr;
    QWidget* focus = nullptr;

  private:
    QDialog& dialog_;
};

// The opener repaints once for losing activation, at the same time as the dialog's first paint;
// the window system's activation that follows finds the focus where the showing put it.
TEST(ExecOver, TheDialogIsTheActiveWindowFromItsShowingWithTheFocusInIt) {
    QWidget owner;
    owner.setGeometry(40, 60, 300, 200);
    QLineEdit ownerField(&owner);
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    ownerField.setFocus();
    QWidget home;
    for (QWidget* parent : {static_cast<QWidget*>(nullptr), &home}) {
        SCOPED_TRACE(parent ? "with a parent" : "parentless");
        QDialog dialog(parent);
        new QLineEdit(&dialog);
        new QLineEdit(&dialog);
        for (int opening = 0; opening < 2; ++opening) {
            const AtShow seen(dialog);
            QWidget* settled = nullptr;
            QTimer::singleShot(0, &dialog, [&] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
                QTest::qWait(20);  // the window system's own activation comes and goes
                settled = QApplication::focusWidget();
                dialog.accept();
            });
            execOver(dialog, &owner);
            EXPECT_EQ(seen.active, &dialog);
            ASSERT_NE(seen.focus, nullptr);
            EXPECT_EQ(seen.focus->window(), &dialog);
            EXPECT_EQ(seen.focus, settled);
            QApplication::setActiveWindow(&owner);  // as the window system gives it back
            ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        }
    }
    EXPECT_TRUE(ownerField.hasFocus());
}

}  // namespace
}  // namespace merix::test
