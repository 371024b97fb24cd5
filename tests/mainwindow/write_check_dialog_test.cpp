// The comparison before a write offscreen: the changes by caption and shown value, the two
// answers, the dialog when nothing changes, and the user's option in the window's context menu.
#include "mainwindow/write_check_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/text_service.h"
#include "mainwindow/dialog_prompts.h"
#include "mainwindow/file_operations_dialog.h"
#include "mainwindow/io_dialog_opener.h"
#include "mainwindow/main_window.h"
#include "mainwindow/run_mode_dialog.h"
#include "support/fake_plc.h"
#include "support/scripted_prompts.h"
#include "support/widget_test.h"
#include "temp_folder.h"

namespace merix::test {
namespace {

// Drives the comparison shown before a PLC write, first the dialog on its own and through
// DialogPrompts, then the main window's option that turns it on. A modal dialog or menu blocks
// whoever opens it, so each test queues its answer first and then makes the blocking call. The
// fixture redirects XDG_CONFIG_HOME before a window exists, because the option outlives the window
// that sets it. Captions are compared as Chinese text, which this helper decodes from UTF-8.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A fresh user configuration folder: the option starts off, and what a test turns on stays here.
class WriteCheckTest : public ::testing::Test {
  protected:
    // The old value is saved in the initialiser and the variable changed in the body, when config_
    // has already made its folder.
    WriteCheckTest() : savedConfig_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.path().string()));
    }
    // This body runs before the members are destroyed, so the variable stops naming config_'s
    // folder while that folder still exists.
    ~WriteCheckTest() override { qputenv("XDG_CONFIG_HOME", savedConfig_); }

    static WriteComparison presetEdited() {
        WriteComparison c;
        c.record.inputMode[0] = 1;
        // The copy is taken after inputMode is set and before the preset changes, so exactly one
        // field differs: 0x77 in the record against 0 in the PLC's copy.
        c.plcCopy = c.record;
        c.record.presetValue[0] = 0x77;
        c.differences = differences(c.record, c.plcCopy);
        return c;
    }

    QByteArray savedConfig_;
    TempFolder config_;
};

TEST_F(WriteCheckTest, TheChangesAreShownByCaptionAndValueAndOnlyWriteConfirms) {
    CInitialDlg runMode;
    QWidget owner;
    DialogPrompts prompts(&owner, runMode);
    struct Case {
        const char* press;
        // Return is expected to refuse just as Escape does, so making the write button the
        // dialog's default would fail the third case.
        bool confirmed;
    } cases[] = {{"write", true}, {"cancel", false}, {"enter", false}, {"escape", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        // Handed over before confirmWrite opens the dialog, which then blocks until one of the
        // presses below closes it. An ASSERT in here leaves only the lambda, not the test.
        whenModal([&](QWidget& shown) {
            auto* dialog = qobject_cast<WriteCheckDialog*>(&shown);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), QString(kWriteCheckDialogName));
            EXPECT_EQ(dialog->windowTitle(), q("写入PLC前的比较"));
            EXPECT_EQ(dialog->summary()->text(), q("写入将改变模块中的以下参数："));
            QTableWidget* table = dialog->table();
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->accessibleName(), q("写入PLC前的比较"));
            ASSERT_EQ(table->rowCount(), 1);
            EXPECT_EQ(table->horizontalHeaderItem(1)->text(), q("当前配置"));
            EXPECT_EQ(table->horizontalHeaderItem(2)->text(), q("PLC中的配置"));
            EXPECT_EQ(table->item(0, 0)->text(), q("IN:0 计数器预设值"));
            // Preset 0x77 appears as 77: the cells hold hexadecimal digits without a prefix, where
            // a decimal rendering would give 119.
            EXPECT_EQ(table->item(0, 1)->text(), q("77"));
            EXPECT_EQ(table->item(0, 2)->text(), q("0"));
            EXPECT_EQ(dialog->writeButton()->text(), q("写入(&W)"));
            EXPECT_EQ(dialog->cancelButton()->text(), q("取消(&C)"));
            const std::string press = c.press;
            if (press == "write")
                QTest::mouseClick(dialog->writeButton(), Qt::LeftButton);
            else if (press == "cancel")
                QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            else
                QTest::keyClick(dialog, press == "enter" ? Qt::Key_Return : Qt::Key_Escape);
        });
        EXPECT_EQ(prompts.confirmWrite(presetEdited()), c.confirmed);
    }
}

TEST_F(WriteCheckTest, NothingToChangeIsSaidAndTheWriteStillOffered) {
    // A default WriteComparison carries no differences, and that alone selects the other sentence
    // and leaves the dialog without a table.
    WriteComparison same;
    WriteCheckDialog dialog(same, io::fieldTextsOf(textService()));
    EXPECT_EQ(dialog.summary()->text(), q("当前配置与PLC中的配置相同，写入不会改变模块的参数。"));
    EXPECT_EQ(dialog.table(), nullptr);
    EXPECT_TRUE(dialog.writeButton()->isEnabled());
    // exec() does not return until the dialog is answered, so the click is posted first and fires
    // once exec's own event loop runs.
    QTimer::singleShot(0, dialog.writeButton(), &QPushButton::click);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

// Fills the opener's place among the window's services; the test never asks for the I/O dialog, so
// doing nothing is enough.
class NoIoDialog : public IoDialogOpener {
  public:
    void openIoDialog(QWidget*, ModuleConfig&, bool) override {}
};

// The option is the user's: off at first, switched by its checkable context-menu entry, and
// found on again by the next window.
TEST_F(WriteCheckTest, TheContextMenuEntrySwitchesTheUsersOption) {
    ModuleConfig cfg;
    FakePlc plc;
    // With the server out of reach, start-up ends in one message box instead of a connection, and
    // the option can be tried without a link.
    plc.serverReachable = false;
    ScriptedPrompts prompts;
    CFileOperate fileOperations;
    NoIoDialog io;
    const auto openWindow = [&] {
        // The box must be announced before the window is shown, because start-up raises it inside
        // processEvents, ahead of verify().
        prompts.expectBox(loadMessage(msg::kServerNotFound));
        auto window = std::make_unique<CModuleConfigDlg>(
            CModuleConfigDlg::Services{cfg, plc, prompts, fileOperations, io, {}, {}, {}});
        window->show();
        QCoreApplication::processEvents();  // the first paint
        QCoreApplication::processEvents();  // the start-up it posts
        prompts.verify();
        return window;
    };
    // Opens the context menu, reads the entry and triggers it.
    const auto toggleEntry = [&](CModuleConfigDlg& window) {
        // The timer's lambda writes this local by reference, so the menu has to run inside the
        // event handler: sendEvent may return only after the menu has closed.
        bool wasChecked = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* entry = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->text() == q("写入前比较(&B)"))
                    entry = action;
            }
            ASSERT_NE(entry, nullptr);
            EXPECT_TRUE(entry->isCheckable());
            // Read before trigger(), which flips a checkable action.
            wasChecked = entry->isChecked();
            entry->trigger();
            // Triggering the action from code does not close the menu, so it is closed here to let
            // sendEvent return.
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                window.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&window, &event);
        return wasChecked;
    };

    auto first = openWindow();
    EXPECT_FALSE(first->procedures().compareBeforeWrite());
    EXPECT_FALSE(toggleEntry(*first));
    EXPECT_TRUE(first->procedures().compareBeforeWrite());
    EXPECT_TRUE(compareBeforeWriteOption());
    first.reset();

    // The first window is already destroyed, so the second takes the option from what was stored,
    // and its entry starts out checked.
    auto second = openWindow();
    EXPECT_TRUE(second->procedures().compareBeforeWrite());
    EXPECT_TRUE(toggleEntry(*second));
    EXPECT_FALSE(second->procedures().compareBeforeWrite());
    EXPECT_FALSE(compareBeforeWriteOption());
}

}  // namespace
}  // namespace merix::test
