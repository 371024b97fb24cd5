// The main window offscreen, on an in-memory PLC, with every box scripted.
#include "mainwindow/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "../procedures/fake_plc.h"
#include "app/text_service.h"
#include "mainwindow/file_operations_dialog.h"
#include "mainwindow/io_dialog_opener.h"
#include "mainwindow/label_colours.h"
#include "qt_app.h"
#include "transfer/module_image.h"
#include "window_double.h"

namespace merix::test {
namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The I/O dialog as the window opens it: records the opening and changes the record.
class FakeIoDialog : public IoDialogOpener {
  public:
    void openIoDialog(QWidget*, ModuleConfig& config) override {
        ++openings;
        if (change)
            change(config);
    }
    int openings = 0;
    std::function<void(ModuleConfig&)> change;
};

class MainWindowTest : public ::testing::Test {
  protected:
    // A type-90 PLC in STOP with a MERIX module in slot 0 (and more where asked).
    void plcWithModules(std::vector<int> tableBytes = {0}) {
        plc.setPlc(90, false, tableBytes);
        for (int s = 0; s < 3; ++s)
            plc.setWord(*slotPointerAddress(90, s), kSlotBaseStart[s]);
    }

    // Opens the window and lets the posted start-up run.
    CModuleConfigDlg& open() {
        cfg.appVersion = {};
        window = std::make_unique<CModuleConfigDlg>(CModuleConfigDlg::Services{
            cfg, plc, prompts, fileOperations, io, [this](QWidget*) { ++aboutOpenings; },
            [this](QWidget*) { ++helpRequests; }});
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }

    QString text(int id) const {
        QWidget* w = window->control(id);
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text();
        return {};
    }
    QString message(int id) const { return QString::fromStdString(loadMessage(id)); }
    bool enabled(int id) const { return window->control(id)->isEnabled(); }
    void click(int id) {
        auto* button = qobject_cast<QAbstractButton*>(window->control(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // What the next poll tick shows.
    void tick() {
        ASSERT_TRUE(window->statusTimer().isActive());
        QTest::qWait(0);
        QMetaObject::invokeMethod(const_cast<QTimer*>(&window->statusTimer()), "timeout",
                                  Qt::DirectConnection);
    }

    QApplication& app = qtApp();
    ModuleConfig cfg;
    FakePlc plc;
    WindowDouble prompts;
    CFileOperate fileOperations;
    FakeIoDialog io;
    int aboutOpenings = 0;
    int helpRequests = 0;
    std::unique_ptr<CModuleConfigDlg> window;
};

TEST_F(MainWindowTest, StartupConnectsReadsAndShowsThePlc) {
    plcWithModules({0, 2});
    open();
    EXPECT_EQ(window->windowTitle(), q("MERIX Config"));
    EXPECT_EQ(text(control::kConnectionState), message(1004));
    EXPECT_EQ(labelBackground(*window->control(control::kConnectionState)), QColor(0, 255, 0));
    EXPECT_EQ(text(control::kSeries), message(1038));
    auto* slotList = qobject_cast<QListWidget*>(window->control(control::kSlotList));
    ASSERT_EQ(slotList->count(), 2);
    EXPECT_EQ(slotList->item(0)->text(), q(" --Base0 Slot0--"));
    EXPECT_EQ(slotList->currentRow(), 0);
    EXPECT_EQ(text(control::kConsistency), message(1006));
    EXPECT_EQ(text(control::startAddress(0)), q("3200"));
    EXPECT_TRUE(enabled(control::startAddress(0)));
    EXPECT_FALSE(enabled(control::startAddress(1)));
    EXPECT_EQ(cfg.online, 1u);
    EXPECT_EQ(cfg.appVersion, kProgramVersion);
    EXPECT_TRUE(window->statusTimer().isActive());
    EXPECT_TRUE(window->statusTimer().isSingleShot());
    EXPECT_EQ(window->statusTimer().interval(), 1000);
}

TEST_F(MainWindowTest, WithoutAModuleTheRunModeDialogGivesTheOfflineDisplay) {
    plc.setPlc(90, false, {});
    prompts.runModeAnswers = {RunMode::offline};
    open();
    EXPECT_EQ(prompts.runModeDialogs, 1);
    EXPECT_TRUE(enabled(control::kSelectConnection));
    EXPECT_TRUE(enabled(control::kConfigureIo));
    for (int id : {control::kRefresh, control::kWrite, control::kRead})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(text(control::kConnectionState), q("..."));
    EXPECT_EQ(text(control::kStatusLine), q("..."));
    EXPECT_FALSE(window->statusTimer().isActive());
}

TEST_F(MainWindowTest, ReconnectRunsTheWholeStartupAgain) {
    plc.setPlc(90, false, {});
    prompts.runModeAnswers = {RunMode::reconnect, RunMode::offline};
    open();
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(plc.calls.begin(), plc.calls.end(), "connect"), 2);
    EXPECT_EQ(prompts.runModeDialogs, 2);
}

TEST_F(MainWindowTest, EnterAndEscapeDoNothingButTheCloseBoxCloses) {
    plcWithModules();
    open();
    plc.log.clear();
    auto* write = qobject_cast<QAbstractButton*>(window->control(control::kWrite));
    write->setFocus();
    for (QWidget* target : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(write)}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(target, key);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(plc.writes().empty());
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, WriteShowsItsResultPausesAndGoesBackToIdle) {
    plcWithModules();
    open();
    plc.log.clear();
    QString shownDuringPause;
    prompts.onPause = [&](int) { shownDuringPause = text(control::kStatusLine); };
    click(control::kWrite);
    EXPECT_FALSE(plc.registerWrites().empty());
    EXPECT_NE(prompts.position("pause 2000"), -1);
    EXPECT_EQ(shownDuringPause, message(1024));
    window->grab().save("/tmp/mw_main.png");
    plc.deliverPoll();
    tick();
    EXPECT_EQ(text(control::kStatusLine), message(1002));
    EXPECT_EQ(text(control::kCommInfo), message(1057));
}

}  // namespace
}  // namespace merix::test
