// The main window offscreen, on an in-memory PLC, with every box scripted.
#include "mainwindow/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <set>
#include <tuple>

#include "app/text_service.h"
#include "config_samples.h"
#include "controls/dialog_builder.h"
#include "controls/label_colours.h"
#include "controls/pictures.h"
#include "mainwindow/file_operations_dialog.h"
#include "mainwindow/io_dialog_opener.h"
#include "resources/message_ids.h"
#include "support/fake_plc.h"
#include "support/scripted_prompts.h"
#include "support/widget_test.h"
#include "temp_folder.h"
#include "transfer/module_image.h"

namespace merix::test {
namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QAction* findAction(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The I/O dialog as the window opens it: records the opening and changes the record.
class FakeIoDialog : public IoDialogOpener {
  public:
    void openIoDialog(QWidget*, ModuleConfig& config, bool) override {
        ++openings;
        if (change)
            change(config);
    }
    void prepare(QWidget* owner, ModuleConfig&) override { preparedOver.push_back(owner); }
    int openings = 0;
    std::vector<QWidget*> preparedOver;
    std::function<void(ModuleConfig&)> change;
};

class MainWindowTest : public ::testing::Test {
  protected:
    // Pauses need no script entry in these tests. They are still reported to prompts.onShown,
    // which is how tests look at the window in the middle of a command.
    MainWindowTest() { prompts.acceptAnyPause(); }

    // A type-90 PLC in STOP with a MERIX module in slot 0 (and more where asked).
    void plcWithModules(std::vector<int> tableBytes = {0}) {
        plc.setPlc(90, false, tableBytes);
        for (int s = 0; s < 3; ++s)
            plc.setWord(*slotPointerAddress(90, s), kSlotBaseStart[s]);
    }

    // Opens the window and lets it paint, then the start-up it posts after its first paint run.
    CModuleConfigDlg& open(const std::function<void(CModuleConfigDlg&)>& beforeShow = {}) {
        cfg.appVersion = {};
        window = std::make_unique<CModuleConfigDlg>(CModuleConfigDlg::Services{
            cfg, plc, prompts, fileOperations, io, [this](QWidget*) { ++aboutOpenings; },
            [this](QWidget*) { ++helpRequests; }, kProgramVersion});
        if (beforeShow)
            beforeShow(*window);
        window->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return *window;
    }

    // Covers labels and line edits. Any other control, or an id without one, reads as an empty
    // string.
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
    // Sends mouse events instead of calling click(), so the press also moves the focus and can be
    // swallowed on its way, which the start address tests depend on. A disabled button does not
    // react.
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

    // Opens the context menu, runs `choose` on it, and returns the cells (all but the first
    // column) of the list dialog named `dialogName` that it opens.
    std::vector<QStringList> listFromContextMenu(const std::function<void(QMenu&)>& choose,
                                                 const char* dialogName, const QString& title) {
        std::vector<QStringList> rows;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QTimer::singleShot(0, [&] {
                auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->objectName(), QString(dialogName));
                EXPECT_EQ(list->windowTitle(), title);
                if (auto* table = list->findChild<QTableWidget*>()) {
                    for (int r = 0; r < table->rowCount(); ++r) {
                        QStringList cells;
                        for (int c = 1; c < table->columnCount(); ++c)
                            cells << table->item(r, c)->text();
                        rows.push_back(cells);
                    }
                }
                list->reject();
            });
            choose(*menu);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                window->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(window.get(), &event);
        return rows;
    }

    ModuleConfig cfg;
    FakePlc plc;
    ScriptedPrompts prompts;
    CFileOperate fileOperations;
    FakeIoDialog io;
    int aboutOpenings = 0;
    int helpRequests = 0;
    // Declared last, so it is destroyed first: the window works on the members above and must not
    // outlive them.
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
    // Just the field of the current slot can be edited. Slot 0 is selected after start-up, so
    // field 1 stays disabled.
    EXPECT_FALSE(enabled(control::startAddress(1)));
    EXPECT_TRUE(window->procedures().session().online);
    EXPECT_EQ(cfg.appVersion, kProgramVersion);
    EXPECT_TRUE(window->statusTimer().isActive());
    // A single-shot timer polls once per start, so polling goes on only if each tick starts it
    // again.
    EXPECT_TRUE(window->statusTimer().isSingleShot());
    EXPECT_EQ(window->statusTimer().interval(), 1000);
}

// A new status value repaints its own field and nothing behind it: the window and the frame
// around the field are not painted again every second. The field still looks as the window
// around it.
TEST_F(MainWindowTest, ANewStatusValueRepaintsOnlyItsField) {
    struct PaintLog : QObject {
        std::set<QObject*> painted;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted.insert(watched);
            return false;
        }
    };
    const struct {
        int word;  // of the module's status, at the start of its block
        uint16_t value;
        int field;
    } cases[] = {{2, 123, control::kScanTime}, {0, (23 << 8) | 0x80, control::kModuleMode}};
    plcWithModules();
    open();
    plc.deliverPoll();
    tick();
    QCoreApplication::processEvents();
    PaintLog log;
    window->installEventFilter(&log);
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(&log);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        log.painted.clear();
        plc.setWord(kSlotBaseStart[0] + c.word, c.value);
        plc.deliverPoll();
        tick();
        QCoreApplication::processEvents();
        QWidget* field = window->control(c.field);
        EXPECT_EQ(log.painted, std::set<QObject*>{field});
    }
    const QImage shown = window->grab().toImage();
    QWidget* scanTime = window->control(control::kScanTime);
    const QPoint inside = scanTime->geometry().topRight() + QPoint(-3, 3);
    const QPoint beside = scanTime->geometry().topRight() + QPoint(3, 3);
    EXPECT_EQ(shown.pixelColor(inside), shown.pixelColor(beside));
}

TEST_F(MainWindowTest, WithoutAModuleTheRunModeDialogGivesTheOfflineDisplay) {
    // An empty table means a PLC that answers but has no module, which leads start-up to the
    // run-mode question.
    plc.setPlc(90, false, {});
    prompts.expectRunMode(RunMode::offline);
    open();
    prompts.verify();
    EXPECT_TRUE(enabled(control::kSelectConnection));
    EXPECT_TRUE(enabled(control::kConfigureIo));
    for (int id : {control::kRefresh, control::kWrite, control::kRead})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(text(control::kConnectionState), q("..."));
    EXPECT_EQ(text(control::kStatusLine), q("..."));
    // Off-line there is nothing to poll, so no tick may come and overwrite the placeholders.
    EXPECT_FALSE(window->statusTimer().isActive());
}

// An event filter made of a function.
class FunctionFilter : public QObject {
  public:
    explicit FunctionFilter(std::function<bool(QObject*, QEvent*)> filter)
        : filter_(std::move(filter)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return filter_(watched, event); }

  private:
    std::function<bool(QObject*, QEvent*)> filter_;
};

// The start-up blocks the window while it talks to the server: the window is on screen first.
TEST_F(MainWindowTest, TheWindowPaintsBeforeTheStartupTalksToTheServer) {
    plcWithModules();
    std::optional<std::size_t> callsAtFirstPaint;
    FunctionFilter firstPaint([&](QObject*, QEvent* event) {
        if (event->type() == QEvent::Paint && !callsAtFirstPaint)
            callsAtFirstPaint = plc.calls.size();
        return false;
    });
    open([&](CModuleConfigDlg& shown) { shown.installEventFilter(&firstPaint); });
    ASSERT_TRUE(callsAtFirstPaint.has_value());
    EXPECT_EQ(*callsAtFirstPaint, 0u);
    EXPECT_TRUE(window->procedures().session().online);
}

// A window that gets no paint (started minimized, on another workspace) connects all the same.
TEST_F(MainWindowTest, AWindowTheDesktopDoesNotShowStillConnects) {
    plcWithModules();
    FunctionFilter noPaint([](QObject*, QEvent* event) { return event->type() == QEvent::Paint; });
    open([&](CModuleConfigDlg& shown) { shown.installEventFilter(&noPaint); });
    EXPECT_FALSE(window->procedures().session().online);  // it waits for the paint first
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->procedures().session().online; }, 5000));
    window->removeEventFilter(&noPaint);
}

// The I/O dialog is made ahead once the pointer or the focus comes to "配置IO...", not while the
// window sits idle, and not for another button.
TEST_F(MainWindowTest, TheIoDialogIsMadeAheadAsItsButtonIsApproached) {
    plcWithModules();
    open();
    QTest::qWait(50);
    EXPECT_TRUE(io.preparedOver.empty());
    struct Case {
        const char* what;
        int button;
        QEvent::Type event;
        bool prepares;
    };
    for (const Case& c :
         {Case{"pointer on another button", control::kFileOperations, QEvent::Enter, false},
          Case{"pointer", control::kConfigureIo, QEvent::Enter, true},
          Case{"focus", control::kConfigureIo, QEvent::FocusIn, true}}) {
        SCOPED_TRACE(c.what);
        io.preparedOver.clear();
        if (c.event == QEvent::FocusIn) {
            window->control(c.button)->setFocus(Qt::TabFocusReason);
        } else {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(window->control(c.button), &enter);
        }
        QTest::qWait(0);
        EXPECT_EQ(io.preparedOver,
                  c.prepares ? std::vector<QWidget*>{window.get()} : std::vector<QWidget*>{});
        window->control(control::kSlotList)->setFocus();
    }
    EXPECT_EQ(io.openings, 0);
}

TEST_F(MainWindowTest, ReconnectRunsTheWholeStartupAgain) {
    plc.setPlc(90, false, {});
    // The first answer sends start-up round again. The PLC still has no module, so the question
    // returns, and the second answer ends the loop.
    prompts.expectRunMode(RunMode::reconnect).expectRunMode(RunMode::offline);
    open();
    // open() processes events once; another pass lets a start-up posted during the first one run
    // before the connects are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(plc.calls.begin(), plc.calls.end(), "connect"), 2);
    prompts.verify();
}

TEST_F(MainWindowTest, EnterAndEscapeDoNothingButTheCloseBoxCloses) {
    plcWithModules();
    open();
    plc.log.clear();
    auto* write = qobject_cast<QAbstractButton*>(window->control(control::kWrite));
    auto* address = window->control(control::startAddress(0));
    struct Case {
        QWidget* target;
        std::vector<Qt::Key> keys;
    };
    // A focused button takes Enter as a press (below); Escape on it does nothing.
    const Case cases[] = {
        {window.get(), {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}},
        {address, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}},
        {write, {Qt::Key_Escape}},
    };
    for (const Case& c : cases) {
        c.target->setFocus();
        for (Qt::Key key : c.keys)
            QTest::keyClick(c.target, key);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(plc.writes().empty());
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

// The keyboard reaches every command: Enter presses the focused button, and a disabled one
// stays unpressed.
TEST_F(MainWindowTest, EnterPressesTheFocusedButton) {
    plcWithModules();
    open();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        cfg.inputMode[0] = 1;
        auto* restore = window->control(control::kRestoreDefaults);
        restore->setFocus();
        prompts.expectQuestion(loadMessage(msg::kRestoreDefaultsQuestion), true);
        QTest::keyClick(restore, key);
        prompts.verify();
        EXPECT_EQ(cfg.inputMode[0], 0u);

        restore->setEnabled(false);
        cfg.inputMode[0] = 1;
        QTest::keyClick(restore, key);  // no question: nothing pressed
        EXPECT_EQ(cfg.inputMode[0], 1u);
        restore->setEnabled(true);
    }
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, WriteShowsItsResultPausesAndGoesBackToIdle) {
    plcWithModules();
    open();
    plc.log.clear();
    QString shownDuringPause;
    prompts.onShown = [&](const std::string& entry) {
        if (entry == "pause 2000")
            shownDuringPause = text(control::kStatusLine);
    };
    click(control::kWrite);
    EXPECT_FALSE(plc.registerWrites().empty());
    EXPECT_EQ(shownDuringPause, message(1024));
    plc.deliverPoll();
    tick();
    EXPECT_EQ(text(control::kStatusLine), message(1002));
    EXPECT_EQ(text(control::kCommInfo), message(1057));
}

// While a write or read waits for the PLC, a bar at the foot of the status line counts its round
// trips; the status line keeps the procedures' texts, on the lines above the bar, and the bar
// goes when the transfer has ended.
TEST_F(MainWindowTest, TheStatusAreaCountsTheRoundTripsOfAWriteAndARead) {
    plcWithModules();
    open();
    const QProgressBar& bar = window->transferProgress().bar();
    auto* statusLine = qobject_cast<QLabel*>(window->control(control::kStatusLine));
    ASSERT_NE(statusLine, nullptr);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.accessibleName(), message(msg::kTransferProgress));
    // The start-up's read has come and gone: the sunken frame is drawn around the whole line.
    ASSERT_GT(statusLine->frameWidth(), 0);
    EXPECT_EQ(statusLine->frameRect(), statusLine->rect());
    struct Seen {
        bool shown;
        int value, maximum;
        QString status;
    };
    std::vector<Seen> seen;
    plc.whileWaiting = [&] {
        seen.push_back({bar.isVisible(), bar.value(), bar.maximum(), statusLine->text()});
    };
    Seen duringPause{};
    prompts.onShown = [&](const std::string& entry) {
        if (entry == "pause 2000") {
            duringPause = {bar.isVisible(), bar.value(), bar.maximum(), statusLine->text()};
            // Inside the status line's frame, below the lines its text keeps.
            EXPECT_TRUE(statusLine->rect().contains(bar.geometry()));
            EXPECT_LE(statusLine->contentsRect().bottom(), bar.geometry().top());
        }
    };
    for (const auto& [command, status, roundTrips] :
         {std::tuple{control::kWrite, 1007, 2 + 8 + 2}, std::tuple{control::kRead, 1026, 2}}) {
        SCOPED_TRACE(command);
        seen.clear();
        click(command);
        ASSERT_EQ(int(seen.size()), roundTrips);
        for (int i = 0; i < roundTrips; ++i) {
            EXPECT_TRUE(seen[i].shown) << i;
            EXPECT_EQ(seen[i].value, i);
            EXPECT_EQ(seen[i].maximum, roundTrips);
        }
        EXPECT_EQ(seen.back().status, message(status));
        EXPECT_TRUE(duringPause.shown);
        EXPECT_EQ(duringPause.value, roundTrips);
        EXPECT_EQ(duringPause.maximum, roundTrips);
        EXPECT_TRUE(bar.isHidden());
        EXPECT_EQ(statusLine->frameRect(), statusLine->rect());  // the whole line framed again
        EXPECT_EQ(text(control::kStatusLine), message(1002));
    }
}

TEST_F(MainWindowTest, ReadRefreshAndSelectConnectionRunTheirProcedures) {
    plcWithModules({0, 1});
    open();
    plc.calls.clear();
    plc.log.clear();
    QString shownDuringPause;
    prompts.onShown = [&](const std::string& entry) {
        if (entry == "pause 2000")
            shownDuringPause = text(control::kStatusLine);
    };
    click(control::kRead);
    EXPECT_EQ(shownDuringPause, message(1028));

    // Emptied by hand, so that the two entries counted after Refresh must come from a rebuilt list
    // and not from start-up.
    qobject_cast<QListWidget*>(window->control(control::kSlotList))->clear();
    click(control::kRefresh);
    EXPECT_EQ(qobject_cast<QListWidget*>(window->control(control::kSlotList))->count(), 2);
    EXPECT_TRUE(window->statusTimer().isActive());

    click(control::kSelectConnection);
    EXPECT_NE(std::find(plc.calls.begin(), plc.calls.end(), "open"), plc.calls.end());
    EXPECT_EQ(text(control::kConnectionState), message(1004));
}

TEST_F(MainWindowTest, RestoreDefaultsAsksAndOnlineShowsTheTrueComparison) {
    plcWithModules();
    open();
    // Answered with no: the 1 set on the next line has to survive the click.
    prompts.expectQuestion(loadMessage(msg::kRestoreDefaultsQuestion), false);
    cfg.inputMode[0] = 1;
    click(control::kRestoreDefaults);
    EXPECT_EQ(cfg.inputMode[0], 1u);

    cfg.snapshot();  // the PLC holds the changed configuration
    prompts.expectQuestion(loadMessage(msg::kRestoreDefaultsQuestion), true);
    click(control::kRestoreDefaults);
    EXPECT_EQ(cfg.inputMode[0], 0u);
    // The snapshot holds 1 and the defaults have put 0 into the record, so the two differ and the
    // label must say so, in white on red. Restoring defaults changes the record and not what the
    // PLC holds.
    EXPECT_EQ(text(control::kConsistency), message(1005));
    EXPECT_EQ(labelBackground(*window->control(control::kConsistency)), QColor(255, 55, 55));
    // White, as the window sets it: a colour of its own choosing is painted as it is.
    EXPECT_EQ(labelTextColour(*window->control(control::kConsistency)), QColor(255, 255, 255));
}

// Every state of the consistency label keeps its text readable: the "..." of a silent PLC after
// the white-on-red "不同" is not left white on grey.
TEST_F(MainWindowTest, ConsistencyLabelStaysReadableWhenThePlcFallsSilent) {
    plcWithModules();
    open();
    io.change = [](ModuleConfig& c) { c.inputMode[0] = 2; };
    click(control::kConfigureIo);
    QWidget& label = *window->control(control::kConsistency);
    ASSERT_EQ(text(control::kConsistency), message(1005));
    plc.reportNoResponse();
    tick();
    EXPECT_EQ(text(control::kConsistency), "...");
    EXPECT_EQ(labelBackground(label), window->palette().color(QPalette::Button));
    EXPECT_EQ(labelTextColour(label), window->palette().color(QPalette::WindowText));
    EXPECT_NE(labelTextColour(label), QColor(255, 255, 255));
}

TEST_F(MainWindowTest, ConfigureIoShowsWhichFieldsDifferAndTheirValues) {
    plcWithModules();
    open();
    io.change = [](ModuleConfig& c) { c.inputMode[0] = 2; };
    click(control::kConfigureIo);
    EXPECT_EQ(io.openings, 1);
    EXPECT_EQ(text(control::kInputFunction0), message(1047));
    EXPECT_EQ(text(control::kInputFunction0 + 1), message(1001));
    EXPECT_EQ(text(control::kConsistency), message(1005));
    ASSERT_FALSE(window->configDifferences().empty());
    EXPECT_EQ(window->configDifferences().front().name, "inputMode[0]");
    // In the user's words: the caption of the input and the item its list shows.
    const QString tip = window->control(control::kConsistency)->toolTip();
    EXPECT_TRUE(tip.startsWith(q("IN:0: ") + message(1066) + q(" / PLC "))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(q("inputMode"))) << tip.toStdString();
    EXPECT_TRUE(window->statusTimer().isActive());

    // A click on the label lists them.
    int rows = -1;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->objectName(), QString(kDifferencesDialogName));
        if (auto* table = list->findChild<QTableWidget*>()) {
            rows = table->rowCount();
            EXPECT_EQ(table->item(0, 0)->text(), q("IN:0"));
            EXPECT_EQ(table->item(0, 1)->text(), message(1066));
        }
        list->reject();
    });
    QTest::mouseClick(window->control(control::kConsistency), Qt::LeftButton);
    EXPECT_EQ(rows, int(window->configDifferences().size()));
}

TEST_F(MainWindowTest, ARefusedStartAddressShowsItsMessageAndSwallowsTheClick) {
    plcWithModules();
    open();
    plc.log.clear();
    auto* edit = qobject_cast<QLineEdit*>(window->control(control::startAddress(0)));
    edit->setFocus();
    edit->setText("7400");
    // Focus events reach a widget only in the active window, and the check of the address hangs on
    // the field losing the focus.
    QApplication::setActiveWindow(window.get());
    // One click, several effects in order: the press takes the focus from the field, 7400 is
    // refused with this box, the field goes back to 3200, and the click itself is dropped. The
    // next click finds a valid field and writes.
    prompts.expectBox(loadMessage(msg::kSlot0AddressInvalid));
    click(control::kWrite);
    prompts.verify();
    EXPECT_EQ(edit->text(), q("3200"));
    EXPECT_TRUE(plc.writes().empty()) << "the click that left the field must not write";

    click(control::kWrite);
    EXPECT_FALSE(plc.writes().empty());
}

TEST_F(MainWindowTest, LeavingAStartAddressUnchangedStillChecksIt) {
    plcWithModules();
    open();
    auto* edit = qobject_cast<QLineEdit*>(window->control(control::startAddress(0)));
    // Set before the focus arrives, so the field is left with the very text it was entered with. A
    // check tied to changes made while editing would miss it.
    edit->setText("1000");  // as a paste or an earlier edit may have left it
    edit->setFocus();
    QApplication::setActiveWindow(window.get());
    prompts.expectBox(loadMessage(msg::kSlot0AddressInvalid));
    // Moves the focus without pressing anything, so the check runs and no command does.
    window->control(control::kRead)->setFocus(Qt::TabFocusReason);
    prompts.verify();
}

TEST_F(MainWindowTest, APickInTheSlotListSwitchesOnlyWhenTheUserPicks) {
    plcWithModules({0, 1});
    open();
    plc.log.clear();
    auto* slotList = qobject_cast<QListWidget*>(window->control(control::kSlotList));
    cfg.inputMode[0] = 1;
    window->procedures().session().configDiffers = true;
    prompts.expectQuestion(loadMessage(msg::kSaveQuestion), false);
    const QRect second = slotList->visualItemRect(slotList->item(1));
    QTest::mouseClick(slotList->viewport(), Qt::LeftButton, {}, second.center());
    prompts.verify();
    EXPECT_EQ(cfg.curSlot, 1);
    EXPECT_TRUE(enabled(control::startAddress(1)));

    // The refresh rebuilds the list and keeps the slot the record belongs to, without running
    // the handler.
    plc.log.clear();
    click(control::kRefresh);
    EXPECT_EQ(cfg.curSlot, 1);
    EXPECT_EQ(slotList->currentRow(), 1);
    EXPECT_TRUE(enabled(control::startAddress(1)));
    for (const auto& t : plc.log)
        EXPECT_NE(t.count, kImageWords) << "no image read by a selection made in code";
}

TEST_F(MainWindowTest, TheConnectionLabelClosesTheConnection) {
    plcWithModules();
    open();
    plc.calls.clear();
    QTest::mouseClick(window->control(control::kConnectionState), Qt::LeftButton);
    // The whole list is compared, so one more call of any kind would fail the test. 7 is the id of
    // the connection being closed.
    EXPECT_EQ(plc.calls, std::vector<std::string>{"close 7"});
}

// The keyboard gets there too: Tab stops at the label in its place among the controls, and
// Enter (which the window otherwise discards) presses it.
TEST_F(MainWindowTest, TheConnectionLabelIsReachedAndPressedFromTheKeyboard) {
    plcWithModules();
    open();
    QWidget* state = window->control(control::kConnectionState);
    QWidget* from = state->previousInFocusChain();
    while (from != state && !(from->focusPolicy() & Qt::TabFocus))
        from = from->previousInFocusChain();
    ASSERT_NE(from, state);
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), state);
    plc.calls.clear();
    QTest::keyClick(state, Qt::Key_Return);
    EXPECT_EQ(plc.calls, std::vector<std::string>{"close 7"});
}

TEST_F(MainWindowTest, APollWithoutAnswerShowsNoResponseAndDisablesThePlcButtons) {
    plcWithModules();
    open();
    plc.reportNoResponse();
    tick();
    EXPECT_EQ(text(control::kPlcState), message(1054));
    EXPECT_EQ(text(control::kStatusLine), message(1055));
    EXPECT_EQ(text(control::kConnectionState), message(1003));
    for (int id : {control::kRefresh, control::kWrite, control::kRead})
        EXPECT_FALSE(enabled(id)) << id;
    // Polling has to go on after a missing answer, or the window could not notice that the PLC is
    // back. The next answered poll enables the buttons again.
    EXPECT_TRUE(window->statusTimer().isActive());
    plc.deliverPoll();
    tick();
    EXPECT_TRUE(enabled(control::kWrite));
    EXPECT_EQ(text(control::kConnectionState), message(1004));
}

TEST_F(MainWindowTest, F1OpensTheGuide) {
    plc.serverReachable = false;
    prompts.expectBox(loadMessage(msg::kServerNotFound));
    open();
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(helpRequests, 1);
    EXPECT_EQ(aboutOpenings, 0);
}

// Shift+F10 and the menu key open the context menu, as a right click does; its About entry is
// reached by its mnemonic. F10 alone opens nothing.
TEST_F(MainWindowTest, TheKeyboardOpensTheContextMenu) {
    plc.serverReachable = false;
    prompts.expectBox(loadMessage(msg::kServerNotFound));
    open();
    QWidget* focused = window->control(control::kRefresh);
    focused->setFocus();
    const QKeyCombination keys[] = {Qt::SHIFT | Qt::Key_F10, QKeyCombination(Qt::Key_Menu)};
    for (const QKeyCombination& combination : keys) {
        SCOPED_TRACE(QKeySequence(combination).toString().toStdString());
        const int before = aboutOpenings;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QTest::keyClick(menu, Qt::Key_A);
        });
        QTest::keyClick(focused, combination.key(), combination.keyboardModifiers());
        EXPECT_EQ(aboutOpenings, before + 1);
    }
    QTest::keyClick(focused, Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainWindowTest, ClosingReleasesALinkWithoutAConnection) {
    // Connection id 0 means that no connection was made. Closing the window must then still
    // release the link, where an open connection is closed by its id.
    plc.nextConnectionId = 0;
    prompts.expectRunMode(RunMode::offline);
    open();
    plc.calls.clear();
    window->close();
    EXPECT_NE(std::find(plc.calls.begin(), plc.calls.end(), "release"), plc.calls.end());
}

TEST_F(MainWindowTest, TheCloseBoxWaitsForTheCommandThatRuns) {
    plcWithModules();
    open();
    // Starts as true so that the test also fails if the pause is never reached. close() is refused
    // during the command but remembered: nothing calls it again, yet the window is gone when the
    // click returns.
    bool closedInside = true;
    prompts.onShown = [&](const std::string& entry) {
        if (entry == "pause 2000")
            closedInside = window->close();
    };
    click(control::kWrite);
    EXPECT_FALSE(closedInside);
    EXPECT_FALSE(window->isVisible()) << "closed once the write had ended";
}

TEST_F(MainWindowTest, FirstPaintWritesTheTimeSinceTheProcessStarted) {
    const QString file = QDir::temp().filePath("z4merix-first-paint-test");
    QFile::remove(file);
    qputenv("Z4MERIX_FIRST_PAINT_FILE", file.toLocal8Bit());
    plc.serverReachable = false;
    prompts.expectBox(loadMessage(msg::kServerNotFound));
    open();
    window->repaint();
    qunsetenv("Z4MERIX_FIRST_PAINT_FILE");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    bool number = false;
    EXPECT_GT(written.readAll().trimmed().toLongLong(&number), 0);
    EXPECT_TRUE(number);
    QFile::remove(file);
}

}  // namespace
}  // namespace merix::test

namespace merix::test {
namespace {

TEST_F(MainWindowTest, PaintsBanner168AtTheTopLeftAtItsOwnSize) {
    plc.serverReachable = false;
    prompts.expectBox(loadMessage(msg::kServerNotFound));
    open();
    const QPixmap banner = ui::loadPicture(bitmap_id::kMainBanner);
    ASSERT_FALSE(banner.isNull());
    const QImage shown = window->grab().toImage();
    const QImage expected = banner.toImage();
    const QPoint probe(expected.width() / 2, expected.height() / 2);
    EXPECT_EQ(shown.pixelColor(probe), expected.pixelColor(probe));
}

}  // namespace
}  // namespace merix::test

namespace merix::test {
namespace {

TEST_F(MainWindowTest, AStartAddressBeyond32BitsIsRefused) {
    plcWithModules();
    open();
    auto* edit = qobject_cast<QLineEdit*>(window->control(control::startAddress(0)));
    // The leading digit is worth 4 * 8^10 = 2^32, so cut to 32 bits the number would be plain
    // 3200, a valid address, and would pass unnoticed. The overflow itself has to be detected.
    edit->setText("40000003200");  // eleven digits: 8 to the tenth does not fit in 32 bits
    edit->setFocus();
    QApplication::setActiveWindow(window.get());
    prompts.expectBox(loadMessage(msg::kSlot0AddressInvalid));
    window->control(control::kRead)->setFocus(Qt::TabFocusReason);
    prompts.verify();
    EXPECT_EQ(edit->text(), q("3200"));
}

}  // namespace
}  // namespace merix::test

namespace merix::test {
namespace {

TEST_F(MainWindowTest, TheContextMenuCarriesTheAboutEntryAndHelp) {
    plc.serverReachable = false;
    prompts.expectBox(loadMessage(msg::kServerNotFound));
    open();
    QStringList entries;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            entries << action->text();
        menu->actions().front()->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            window->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window.get(), &event);
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries.front(), q("关于Z4-MERIX(&A)..."));
    EXPECT_EQ(aboutOpenings, 1);
}

TEST_F(MainWindowTest, ValueFieldsReadAsTheirTextWithTheCaptionBeside) {
    plcWithModules();
    open();
    QAccessibleInterface* series =
        QAccessible::queryAccessibleInterface(window->control(control::kSeries));
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->text(QAccessible::Name), message(msg::kSeries90));
    EXPECT_EQ(series->text(QAccessible::Description), q("PLC类型:"));
    QAccessibleInterface* state =
        QAccessible::queryAccessibleInterface(window->control(control::kConnectionState));
    EXPECT_EQ(state->text(QAccessible::Name), message(msg::kConnected));
    QAccessibleInterface* edit =
        QAccessible::queryAccessibleInterface(window->control(control::startAddress(0)));
    // An edit is named by its caption; its value is read through its text.
    EXPECT_EQ(edit->text(QAccessible::Name), edit->text(QAccessible::Description));
    EXPECT_FALSE(edit->text(QAccessible::Name).isEmpty());
    ASSERT_NE(edit->textInterface(), nullptr);
    EXPECT_EQ(edit->textInterface()->text(0, edit->textInterface()->characterCount()), q("3200"));

    // Every list has a name: the slot list by its frame.
    QWidget* slotList = window->control(control::kSlotList);
    ASSERT_NE(slotList, nullptr);
    EXPECT_EQ(slotList->accessibleName(), q("装入模块"));
}

}  // namespace
}  // namespace merix::test

namespace merix::test {
namespace {

TEST_F(MainWindowTest, FileOperationsLoadIntoTheRecordAndTheWindowShowsIt) {
    plcWithModules();
    open();
    EXPECT_FALSE(window->windowIcon().isNull());
    TempFolder folder;
    // Differs from the record the window started with, so the 2 found in cfg afterwards must have
    // come from the file.
    ModuleConfig saved = samples::startRecord();
    saved.inputMode[0] = 2;
    const std::string path = folder.file("loaded.cfg");
    ASSERT_TRUE(saveConfigFile(saved, path));
    prompts.expectOpenFile(path);
    // Armed before the click, which blocks until the lambda closes the dialog. Loading changes the
    // record alone, so the PLC still holds the old input mode and the comparison has to show a
    // difference.
    whenModal([](QWidget& dialog) {
        EXPECT_EQ(dialog.objectName(), QString("CFileOperate"));
        ui::control<QAbstractButton>(dialog, control::file::kLoad)->click();
        dialog.close();
    });
    click(control::kFileOperations);
    EXPECT_EQ(cfg.inputMode[0], 2u);
    EXPECT_EQ(text(control::kInputFunction0), message(msg::kQuadratureCounter));
    // On-line the label tells the truth about the loaded record.
    EXPECT_EQ(text(control::kConsistency), message(msg::kDiffers));
}

}  // namespace
}  // namespace merix::test

namespace merix::test {
namespace {

// The window keeps every write and read in the user's history, and its context menu lists them
// as `merixcfg history` does.
TEST_F(MainWindowTest, WritesAndReadsGoToTheHistoryThatTheContextMenuLists) {
    TempFolder state;
    qputenv("XDG_STATE_HOME", state.path().string().c_str());
    plcWithModules();
    open();  // the start-up reads slot 0
    cfg.presetValue[0] = 0x2468;
    click(control::kWrite);
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.isWrite; };
    cfg.presetValue[0] = 0x1357;
    prompts.expectRunMode(RunMode::offline);
    click(control::kWrite);
    plc.failWhen = nullptr;

    QStringList entries;
    const std::vector<QStringList> rows = listFromContextMenu(
        [&](QMenu& menu) {
            for (QAction* action : menu.actions())
                entries << action->text();
            const int at = int(entries.indexOf(q("读写历史(&Y)...")));
            ASSERT_GE(at, 0) << entries.join(' ').toStdString();
            menu.actions()[at]->trigger();
            menu.close();
        },
        kHistoryDialogName, q("读写历史"));
    qunsetenv("XDG_STATE_HOME");

    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].mid(0, 6), (QStringList{"-", "PLC-1", "0", "R3200", "读出", "成功"}));
    EXPECT_EQ(rows[1].mid(4, 3), (QStringList{"写入", "成功", "IN:0 计数器预设值 0 → 2468"}));
    // The failed write names its first block and the connection it had.
    EXPECT_EQ(rows[2][1], q("PLC-1"));
    EXPECT_EQ(rows[2][5], q("失败：") + message(msg::kInputModeSendFailed) + q(" 已写入 0/8 块"));
    EXPECT_EQ(rows[2][6], q("IN:0 计数器预设值 2468 → 1357"));
}

}  // namespace
}  // namespace merix::test

namespace merix::test {
namespace {

// The context menu's report of the configuration on screen: compared with the PLC's copy while
// on-line, as PDF or HTML by the name chosen.
TEST_F(MainWindowTest, TheContextMenuExportsTheCommissioningReport) {
    TempFolder folder;
    plcWithModules();
    open();
    const auto exportTo = [&](const std::string& name) {
        prompts.expectSaveFile(folder.file(name));
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* report = findAction(*menu, q("导出调试报告(&R)..."));
            ASSERT_NE(report, nullptr);
            report->trigger();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                window->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(window.get(), &event);
        prompts.verify();
        return readFile(folder.path() / name).value_or("");
    };
    const std::string same = exportTo("same.html");
    EXPECT_NE(same.find("<td>PLC名称</td><td>PLC-1</td>"), std::string::npos) << same;
    EXPECT_NE(same.find("<b>相同</b>"), std::string::npos);

    cfg.presetValue[0] = 0x77;  // an edit the PLC does not have yet
    const std::string differs = exportTo("differs.html");
    EXPECT_NE(differs.find("<td>IN:0 计数器预设值</td><td>77</td><td>0</td>"), std::string::npos)
        << differs;
    EXPECT_EQ(exportTo("report.pdf").substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace merix::test

namespace merix::test {
namespace {

// Undo and redo from the keyboard: each step of the record comes back with the window showing
// it, and the consistency label tells the truth about it against the PLC's copy.
class UndoTest : public MainWindowTest {
  protected:
    void SetUp() override {
        plcWithModules({0, 1});
        open();
        QApplication::setActiveWindow(window.get());
        window->control(control::kRefresh)->setFocus();
    }
    void press(QKeyCombination keys) {
        QTest::keyClick(window.get(), keys.key(), keys.keyboardModifiers());
    }
    // The I/O dialog sets input A to `code`.
    void configureInputA(uint32_t code) {
        io.change = [code](ModuleConfig& c) { c.inputMode[0] = code; };
        click(control::kConfigureIo);
    }
    void expectInputA(uint32_t code, int label, int consistency) {
        EXPECT_EQ(cfg.inputMode[0], code);
        EXPECT_EQ(text(control::kInputFunction0), message(label));
        EXPECT_EQ(text(control::kConsistency), message(consistency));
    }
    static constexpr QKeyCombination kUndo = Qt::CTRL | Qt::Key_Z;
};

TEST_F(UndoTest, TheKeysWalkTheStepsAndTheLabelFollows) {
    configureInputA(2);
    configureInputA(3);
    prompts.expectQuestion(loadMessage(msg::kRestoreDefaultsQuestion), true);
    click(control::kRestoreDefaults);
    struct Case {
        QKeyCombination keys;
        uint32_t code;
        int label;
        int consistency;
    };
    const Case cases[] = {
        {kUndo, 3, msg::kPlainInput, msg::kDiffers},
        {kUndo, 2, msg::kQuadratureCounter, msg::kDiffers},
        {kUndo, 0, msg::kUnassigned, msg::kSame},
        {kUndo, 0, msg::kUnassigned, msg::kSame},  // nothing more to undo
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, 2, msg::kQuadratureCounter, msg::kDiffers},
        {Qt::CTRL | Qt::Key_Y, 3, msg::kPlainInput, msg::kDiffers},
        {Qt::CTRL | Qt::Key_Y, 0, msg::kUnassigned, msg::kSame},
        {Qt::CTRL | Qt::Key_Y, 0, msg::kUnassigned, msg::kSame},  // nothing more to redo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.keys).toString().toStdString());
        press(c.keys);
        expectInputA(c.code, c.label, c.consistency);
    }
}

TEST_F(UndoTest, AStartAddressTypedInIsAStepAndAWriteIsNone) {
    auto* edit = qobject_cast<QLineEdit*>(window->control(control::startAddress(0)));
    edit->setFocus();
    edit->setText("2000");
    window->control(control::kRefresh)->setFocus();
    ASSERT_EQ(cfg.slotBase[0], 1024);
    click(control::kWrite);
    press(kUndo);
    EXPECT_EQ(cfg.slotBase[0], kSlotBaseStart[0]);
    EXPECT_EQ(edit->text(), q("3200"));
    press(Qt::CTRL | Qt::Key_Y);
    EXPECT_EQ(cfg.slotBase[0], 1024);
    EXPECT_EQ(edit->text(), q("2000"));
}

// A start address edit keeps the keys for its own typing, and only then.
TEST_F(UndoTest, AFocusedEditUndoesItsTypingFirst) {
    configureInputA(2);
    auto* edit = qobject_cast<QLineEdit*>(window->control(control::startAddress(0)));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, kUndo.key(), kUndo.keyboardModifiers());
    EXPECT_EQ(edit->text(), q("3200"));
    expectInputA(2, msg::kQuadratureCounter, msg::kDiffers);
    QTest::keyClick(edit, kUndo.key(), kUndo.keyboardModifiers());  // nothing more typed
    expectInputA(0, msg::kUnassigned, msg::kSame);
}

TEST_F(UndoTest, NothingIsUndoneWhileACommandRuns) {
    configureInputA(2);
    configureInputA(3);  // an undo inside the read would put 2 back
    prompts.onShown = [&](const std::string& entry) {
        if (entry == "pause 2000")  // the read has put the PLC's record in
            press(kUndo);
    };
    click(control::kRead);
    prompts.onShown = nullptr;
    expectInputA(0, msg::kUnassigned, msg::kSame);
    // Once it has ended the read is undone as a step of its own: the edit comes back, and it
    // differs from what the PLC holds.
    press(kUndo);
    expectInputA(3, msg::kPlainInput, msg::kDiffers);
}

TEST_F(UndoTest, AnotherSlotStartsTheHistoryAgain) {
    configureInputA(2);
    auto* slotList = qobject_cast<QListWidget*>(window->control(control::kSlotList));
    prompts.expectQuestion(loadMessage(msg::kSaveQuestion), false);
    QTest::mouseClick(slotList->viewport(), Qt::LeftButton, {},
                      slotList->visualItemRect(slotList->item(1)).center());
    prompts.verify();
    ASSERT_EQ(cfg.curSlot, 1);
    window->control(control::kRefresh)->setFocus();
    press(kUndo);  // slot 0's record never comes back on slot 1
    expectInputA(0, msg::kUnassigned, msg::kSame);
    EXPECT_FALSE(window->journal().canUndo());
}

// The context menu's journal lists every step of the run, the undone ones marked.
TEST_F(UndoTest, TheJournalListsTheStepsWithTheUndoneMarked) {
    configureInputA(2);
    io.change = [](ModuleConfig& c) { c.presetValue[0] = 0x2468; };
    click(control::kConfigureIo);
    press(kUndo);
    const std::vector<QStringList> rows = listFromContextMenu(
        [](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_J); }, kJournalDialogName, q("修改记录"));

    // The start-up's read found the start values in the module: no step.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{"0", "配置IO", q("IN:0 未 分 配 → ") + message(1066), ""}));
    EXPECT_EQ(rows[1], (QStringList{"0", "配置IO", "IN:0 计数器预设值 0 → 2468", "已撤销"}));
}

}  // namespace
}  // namespace merix::test
