// The small dialogs and the prompts with real dialogs, offscreen: the run-mode dialog, the file
// operation dialog with its comparison, the file dialogs as automation drives them (the recent
// files too) and the pause.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/text_service.h"
#include "config/function_codes.h"
#include "controls/dialog_builder.h"
#include "controls/label_colours.h"
#include "controls/list_box.h"
#include "ioassign/mode_lists.h"
#include "mainwindow/dialog_prompts.h"
#include "mainwindow/file_operations_dialog.h"
#include "mainwindow/io_dialog_opener.h"
#include "mainwindow/run_mode_dialog.h"
#include "procedures/window_commands.h"
#include "resources/ids.h"
#include "support/fake_plc.h"
#include "support/recording_window.h"
#include "support/scripted_prompts.h"
#include "support/widget_test.h"
#include "temp_folder.h"

namespace merix::test {
namespace {

// Expected texts are fetched by number from the message table, so rewording a message does not
// break a test. Captions compared with a literal are pinned word for word.
QString message(int id) {
    return QString::fromStdString(loadMessage(id));
}

// Holds nothing itself. The file operation tests derive from it with scripted prompts, the prompt
// tests with the real ones.
class DialogsTest : public ::testing::Test {};

TEST_F(DialogsTest, RunModeDialogOffersBothModesWithItsBanner) {
    CInitialDlg dialog;
    whenModal([](QWidget& shown) {
        QWidget* banner = ui::findControl(shown, control::run_mode::kBanner);
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(labelBackground(*banner), QColor(255, 0, 0));
        EXPECT_EQ(labelTextColour(*banner), QColor(255, 255, 255));  // the dialog's own colour
        EXPECT_EQ(banner->font().pixelSize(), 14);
        EXPECT_EQ(banner->font().weight(), QFont::Medium);
        EXPECT_EQ(banner->font().family(), message(1080));
        auto* list = ui::control<QListWidget>(shown, control::run_mode::kModeList);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->accessibleName(), message(msg::kRunModeListName));
        EXPECT_EQ(list->item(0)->text(), message(1101));
        EXPECT_EQ(list->item(1)->text(), message(1102));
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(ui::control<QLabel>(shown, control::run_mode::kDescription)->text(),
                  message(1100));
        ui::control<QAbstractButton>(shown, control::run_mode::kOk)->click();
    });
    EXPECT_EQ(dialog.choose(nullptr), RunMode::offline);

    whenModal([](QWidget& shown) {
        auto* list = ui::control<QListWidget>(shown, control::run_mode::kModeList);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        EXPECT_EQ(ui::control<QLabel>(shown, control::run_mode::kDescription)->text(),
                  message(1104));
        ui::control<QAbstractButton>(shown, control::run_mode::kOk)->click();
    });
    EXPECT_EQ(dialog.choose(nullptr), RunMode::reconnect);

    // The next opening starts from off-line again; closing it otherwise counts as OK.
    whenModal([](QWidget& shown) {
        EXPECT_EQ(ui::control<QListWidget>(shown, control::run_mode::kModeList)->currentRow(), 0);
        shown.close();
    });
    EXPECT_EQ(dialog.choose(nullptr), RunMode::offline);
}

// Puts real procedures and commands on a fake PLC, a recording window and scripted prompts. A
// press in the dialog thus loads or saves cfg through a real file, while the choice of that file
// comes from the script.
class FileOperationsTest : public DialogsTest {
  protected:
    // Members are constructed in the order of their declaration, so proc and commands must stay
    // below the objects they are given, and commands below proc.
    FileOperationsTest()
        : proc(cfg, plc, window, prompts, window, [](int id) { return loadMessage(id); }),
          commands(cfg, proc, window, prompts, window, [](int id) { return loadMessage(id); }) {
        cfg.appVersion = kProgramVersion;
    }
    QString status(QWidget& shown) {
        return ui::control<QLabel>(shown, control::file::kStatus)->text();
    }
    // click() runs the button's handler before it returns, so the status can be read on the next
    // line.
    void press(QWidget& shown, int id) { ui::control<QAbstractButton>(shown, id)->click(); }

    TempFolder folder;
    ModuleConfig cfg;
    FakePlc plc;
    RecordingWindow window;
    ScriptedPrompts prompts;
    Procedures proc;
    WindowCommands commands;
    CFileOperate dialog;
};

TEST_F(FileOperationsTest, StatusTellsTheLastOutcomeAndStartsAfreshAtEachOpening) {
    const std::string path = (folder.path() / "saved.cfg").string();
    // The answers serve both openings, in this order: load cancelled (status 1060), save to path
    // (1064), save cancelled (1063), then in the second opening load from path (1062). An empty
    // optional is a cancelled file dialog. A press added below needs its answer at the same place
    // here.
    prompts.expectOpenFile(std::nullopt)
        .expectSaveFile(path)
        .expectSaveFile(std::nullopt)
        .expectOpenFile(path);
    // Marks the record for the round trip: the first opening saves the 3, a fresh record then
    // replaces cfg, and the load in the second opening has to bring the 3 back.
    cfg.inputMode[2] = 3;
    whenModal([&](QWidget& shown) {
        EXPECT_EQ(status(shown), QString::fromUtf8("读写操作状态"));
        press(shown, control::file::kLoad);
        EXPECT_EQ(status(shown), message(1060));
        press(shown, control::file::kSave);
        EXPECT_EQ(status(shown), message(1064));
        press(shown, control::file::kSave);
        EXPECT_EQ(status(shown), message(1063));
        QTest::keyClick(&shown, Qt::Key_Return);  // Enter closes, as Escape and the close box do
    });
    dialog.open(nullptr, commands);
    EXPECT_FALSE(dialog.isVisible());

    cfg = ModuleConfig{};
    // The fresh record has lost the version set by the fixture's constructor.
    cfg.appVersion = kProgramVersion;
    whenModal([&](QWidget& shown) {
        EXPECT_EQ(status(shown), QString::fromUtf8("读写操作状态"));
        press(shown, control::file::kLoad);
        EXPECT_EQ(status(shown), message(1062));
        QTest::keyClick(&shown, Qt::Key_Escape);
    });
    dialog.open(nullptr, commands);
    EXPECT_EQ(cfg.inputMode[2], 3u);
}

// The keys close the dialog wherever the focus is: Enter on a focused command button does not
// run its command (the scripted prompts fail on a file dialog nobody expected).
TEST_F(FileOperationsTest, EnterAndEscapeOnAFocusedButtonCloseWithoutRunningIt) {
    for (int button : {control::file::kLoad, control::file::kSave}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            SCOPED_TRACE(std::to_string(button) + " " + std::to_string(key));
            whenModal([&](QWidget& shown) {
                shown.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
                QWidget* focused = ui::control<QAbstractButton>(shown, button);
                focused->setFocus(Qt::TabFocusReason);
                QTest::keyClick(focused, key);
                EXPECT_FALSE(shown.isVisible());
                if (shown.isVisible())
                    shown.close();
            });
            dialog.open(nullptr, commands);
        }
    }
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(FileOperationsTest, AFailedFileKeepsTheStatusAfterItsMessage) {
    const std::string gone = (folder.path() / "gone.txt").string();
    // The expected text is built with fileFailureText() from the path and the error, so the test
    // pins which failure is reported and not its wording.
    prompts.expectOpenFile(gone).expectBox(fileFailureText([](int id) { return loadMessage(id); },
                                                           gone, {ConfigFileError::notFound, ""}));
    whenModal([&](QWidget& shown) {
        press(shown, control::file::kLoad);
        // Unlike a cancelled load, which sets 1060, a failed one leaves the opening caption in
        // place.
        EXPECT_EQ(status(shown), QString::fromUtf8("读写操作状态"));
        shown.close();
    });
    dialog.open(nullptr, commands);
}

// The comparison reads the chosen file as a load does, but onto a copy: the record stays, the
// status line says whether the file differs, and a list names what loading it would change, by
// caption and shown value (the start addresses only from a binary file, which carries them).
TEST_F(FileOperationsTest, ComparingWithAFileListsWhatLoadingItWouldChangeAndChangesNothing) {
    ModuleConfig other = cfg;
    other.inputMode[0] = 1;
    other.slotBase[1] = 1024;
    const auto path = [&](const char* name) { return (folder.path() / name).string(); };
    ASSERT_TRUE(saveConfigFile(cfg, path("same.cfg")));
    ASSERT_TRUE(saveConfigFile(other, path("other.cfg")));
    ASSERT_TRUE(saveConfigFile(other, path("other.txt")));
    folder.write("broken.cfg", "not a configuration");
    using Rows = std::vector<std::vector<QString>>;
    const std::vector<QString> inputA{"IN:0", QString::fromUtf8("未 分 配"),
                                      QString::fromUtf8("单相计数通道1")};
    const struct Case {
        std::optional<std::string> chosen;  // none: cancel
        QString status;
        Rows rows;           // the list, when one opens
        QString fileColumn;  // its third heading
    } cases[] = {
        {std::nullopt, message(msg::kCompareCancelled), {}, {}},
        {path("same.cfg"), message(msg::kSameAsFile), {}, {}},
        {path("broken.cfg"), message(msg::kFileFormatError), {}, {}},
        {path("other.txt"), message(msg::kDiffersFromFile), {inputA}, "other.txt"},
        {path("other.cfg"),
         message(msg::kDiffersFromFile),
         {inputA, {QString::fromUtf8("模块起始地址 Slot1"), "R3400", "R2000"}},
         "other.cfg"},
    };
    const ModuleConfig before = cfg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.value_or("cancel"));
        prompts.expectOpenFile(c.chosen,
                               fileOperationsOpenRequest([](int id) { return loadMessage(id); }));
        Rows shownRows;
        QStringList headings;
        whenModal([&](QWidget& shown) {
            if (!c.rows.empty()) {
                whenModal([&](QWidget& list) {
                    EXPECT_EQ(list.objectName(), QString(kFileDifferencesDialogName));
                    EXPECT_EQ(list.windowTitle(), message(msg::kFileDifferencesCaption));
                    auto* table = list.findChild<QTableWidget*>();
                    ASSERT_NE(table, nullptr);
                    for (int column = 0; column < table->columnCount(); ++column)
                        headings << table->horizontalHeaderItem(column)->text();
                    for (int row = 0; row < table->rowCount(); ++row) {
                        shownRows.emplace_back();
                        for (int column = 0; column < table->columnCount(); ++column)
                            shownRows.back().push_back(table->item(row, column)->text());
                    }
                    list.close();
                });
            }
            press(shown, control::file::kCompare);
            EXPECT_EQ(status(shown), c.status);
            shown.close();
        });
        dialog.open(nullptr, commands);
        EXPECT_EQ(shownRows, c.rows);
        if (!c.rows.empty()) {
            EXPECT_EQ(headings, QStringList({message(msg::kDifferencesField),
                                             message(msg::kDifferencesOnScreen), c.fileColumn}));
        }
        EXPECT_EQ(cfg.persistent(), before.persistent());
        EXPECT_EQ(cfg.slotBase, before.slotBase);
    }
    // A file that cannot be read: the load's message box, and the status stays.
    const std::string gone = path("gone.cfg");
    prompts.expectOpenFile(gone).expectBox(fileFailureText([](int id) { return loadMessage(id); },
                                                           gone, {ConfigFileError::notFound, ""}));
    whenModal([&](QWidget& shown) {
        press(shown, control::file::kCompare);
        EXPECT_EQ(status(shown), QString::fromUtf8("读写操作状态"));
        shown.close();
    });
    dialog.open(nullptr, commands);
}

// The real prompts, driven as automation drives them: by the dialogs' object names. The user's
// configuration folder is a fresh one, so the folder the file dialogs remember is this test's.
class DialogPromptsTest : public DialogsTest {
  protected:
    DialogPromptsTest() : savedConfig_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.path().string()));
    }
    ~DialogPromptsTest() override { qputenv("XDG_CONFIG_HOME", savedConfig_); }

    QByteArray savedConfig_;
    TempFolder config_;
    CInitialDlg runMode;
    QWidget owner;
    // Built from owner and runMode, so it has to be declared after both.
    DialogPrompts prompts{&owner, runMode};
};

TEST_F(DialogPromptsTest, FileDialogsAreQtsOwnAndTakeTheRequest) {
    TempFolder folder;
    const QString chosen = QString::fromStdString((folder.path() / "x.txt").string());
    whenModal([&](QWidget& shown) {
        auto* dialog = qobject_cast<QFileDialog*>(&shown);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QString(kSaveFileDialogName));
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // Qt still asks before replacing a file. x.txt does not exist in the new folder, so
        // accepting raises no such question.
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->nameFilters(),
                  QStringList({"MERIX FILE (*.cfg)", QString::fromUtf8("文本文件 (*.txt)"),
                               QString::fromUtf8("所有文件 (*.*)")}));
        EXPECT_EQ(dialog->defaultSuffix(), "txt");
        dialog->selectFile(chosen);
        // QFileDialog declares accept() protected, so it is invoked by name. The slot is virtual,
        // so QFileDialog's own version runs.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto saved =
        prompts.saveFile(fileOperationsSaveRequest([](int id) { return loadMessage(id); }));
    EXPECT_EQ(saved, chosen.toStdString());

    whenModal([](QWidget& shown) {
        EXPECT_EQ(shown.objectName(), QString(kOpenFileDialogName));
        EXPECT_EQ(qobject_cast<QFileDialog*>(&shown)->defaultSuffix(), "");
        qobject_cast<QFileDialog*>(&shown)->reject();
    });
    EXPECT_EQ(prompts.openFile(fileOperationsOpenRequest([](int id) { return loadMessage(id); })),
              std::nullopt);
}

// The file dialogs start in the user's documents folder (never the program's), then in the folder
// of the last file chosen, in either dialog and in later runs; a folder gone since is forgotten.
TEST_F(DialogPromptsTest, FileDialogsOpenInTheFolderLastUsed) {
    TempFolder first, second;
    const auto request = fileOperationsOpenRequest([](int id) { return loadMessage(id); });
    const auto documents = [] {
        const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileInfo(d).isDir() ? d : QDir::homePath();
    };
    struct Step {
        const char* what;
        bool save;
        QString expectedStart;
        QString pick;  // empty: cancel
    };
    first.write("a.txt", "");  // the open dialog takes only a file that exists
    const QString a = QString::fromStdString((first.path() / "a.txt").string());
    const QString b = QString::fromStdString((second.path() / "b.cfg").string());
    const Step steps[] = {
        {"first opening", false, documents(), a},
        {"after a pick", true, QString::fromStdString(first.path().string()), b},
        {"a cancel keeps it", false, QString::fromStdString(second.path().string()), {}},
        {"still there", false, QString::fromStdString(second.path().string()), {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QString started;
        whenModal([&](QWidget& shown) {
            auto* dialog = qobject_cast<QFileDialog*>(&shown);
            ASSERT_NE(dialog, nullptr);
            started = dialog->directory().absolutePath();
            if (step.pick.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(step.pick);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        if (step.save)
            prompts.saveFile(fileOperationsSaveRequest([](int id) { return loadMessage(id); }));
        else
            prompts.openFile(request);
        EXPECT_EQ(started, QDir(step.expectedStart).absolutePath());
    }
    // Kept beside the user's settings, where the next run finds it.
    EXPECT_TRUE(std::filesystem::exists(config_.path() / "z4-merix" / kFileFoldersFile));

    std::filesystem::remove_all(second.path());
    QString started;
    whenModal([&](QWidget& shown) {
        started = qobject_cast<QFileDialog*>(&shown)->directory().absolutePath();
        qobject_cast<QFileDialog*>(&shown)->reject();
    });
    prompts.openFile(request);
    EXPECT_EQ(started, QDir(documents()).absolutePath());
}

// The open dialog offers the files loaded or saved last, newest first, each once, only those still
// there, in this run and the next: picking one selects it in its folder, and Open opens it. The
// first time there is nothing to offer and no list.
TEST_F(DialogPromptsTest, TheOpenDialogOffersTheRecentFiles) {
    TempFolder first, second;
    const auto request = fileOperationsOpenRequest([](int id) { return loadMessage(id); });
    const auto offered = [&](DialogPrompts& asking, const QString& pick) {
        QStringList entries;
        std::optional<std::string> chosen;
        whenModal([&](QWidget& shown) {
            auto* dialog = qobject_cast<QFileDialog*>(&shown);
            ASSERT_NE(dialog, nullptr);
            auto* list = shown.findChild<QComboBox*>(kRecentFilesListName);
            if (!list) {
                dialog->reject();
                return;
            }
            EXPECT_EQ(list->currentIndex(), -1);
            for (int i = 0; i < list->count(); ++i)
                entries << list->itemText(i);
            const int at = int(entries.indexOf(QDir::toNativeSeparators(pick)));
            if (at < 0) {
                dialog->reject();
                return;
            }
            list->setCurrentIndex(at);  // picked as a user picks it
            emit list->activated(at);
            EXPECT_EQ(dialog->directory().absolutePath(), QFileInfo(pick).absolutePath());
            QMetaObject::invokeMethod(dialog, "accept");
        });
        chosen = asking.openFile(request);
        return std::pair{entries, chosen};
    };
    EXPECT_EQ(offered(prompts, {}).first, QStringList());

    const auto file = [](TempFolder& in, const char* name) {
        return QString::fromStdString(in.write(name, "x").string());
    };
    const QString a = file(first, "a.cfg"), b = file(second, "b.txt"), c = file(first, "c.txt");
    for (const QString& used : {a, b, c, a})
        prompts.rememberFile(used.toStdString());
    std::filesystem::remove(c.toStdString());
    const auto [entries, chosen] = offered(prompts, b);
    EXPECT_EQ(entries, QStringList({QDir::toNativeSeparators(a), QDir::toNativeSeparators(b)}));
    EXPECT_EQ(chosen, b.toStdString());

    DialogPrompts nextRun{&owner, runMode};
    EXPECT_EQ(offered(nextRun, a).second, a.toStdString());
}

// A name typed without an extension gets the extension of the file type chosen in the dialog;
// "所有文件" leaves the request's default. The save dialog starts on the type of that default.
TEST_F(DialogPromptsTest, ANameWithoutExtensionGetsTheChosenFileType) {
    TempFolder folder;
    const auto request = fileOperationsSaveRequest([](int id) { return loadMessage(id); });
    struct Case {
        int filter;  // -1: the one the dialog starts with
        const char* saved;
    } cases[] = {{-1, "plain.txt"}, {0, "plain.cfg"}, {1, "plain.txt"}, {2, "plain.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        whenModal([&](QWidget& shown) {
            auto* types = shown.findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            if (c.filter < 0) {
                EXPECT_EQ(types->currentIndex(), 1);
            } else {  // picked as a user picks it
                types->setCurrentIndex(c.filter);
                emit types->activated(c.filter);
                emit types->textActivated(types->itemText(c.filter));
            }
            auto* dialog = qobject_cast<QFileDialog*>(&shown);
            dialog->setDirectory(QString::fromStdString(folder.path().string()));
            auto* name = shown.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText("plain");
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const auto saved = prompts.saveFile(request);
        ASSERT_TRUE(saved);
        EXPECT_EQ(std::filesystem::path(*saved).filename().string(), c.saved);
    }
}

TEST_F(DialogPromptsTest, BoxesShowTheTextWithItsLineBreaks) {
    whenModal([](QWidget& shown) {
        auto* box = qobject_cast<QMessageBox*>(&shown);
        ASSERT_NE(box, nullptr);
        // CR LF in the given text reaches the box as a single LF.
        EXPECT_EQ(box->text(), QString::fromUtf8("一\n二"));
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(prompts.askYesNo("一\r\n二"));
    whenModal([](QWidget& shown) {
        auto* box = qobject_cast<QMessageBox*>(&shown);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
        box->accept();
    });
    prompts.messageBox("x");
}

TEST_F(DialogPromptsTest, ThePausePaintsButTakesNoInput) {
    // A local with a parent: it is destroyed before the fixture's owner and takes itself off the
    // parent's list, so it is not deleted twice.
    QPushButton button("b", &owner);
    owner.show();
    int clicks = 0;
    int ranMeanwhile = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // Fires 20 ms into the 200 ms pause. The lambda refers to locals of the test, so it has to run
    // before pause() returns.
    QTimer::singleShot(20, [&] {
        EXPECT_TRUE(prompts.pausing());
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        button.update();
        ++ranMeanwhile;  // timers and painting go on
        EXPECT_FALSE(owner.close());
    });
    prompts.pause(200);
    EXPECT_EQ(ranMeanwhile, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(owner.isVisible());
    // The same click counts once the pause is over, so the zero above came from the pause and not
    // from a button that cannot be clicked.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// Made ahead while the window is idle, the I/O dialog leaves the record as it is (an opening would
// give OUT1 up to OUT0's pulse channel), and its first opening still starts from the record and
// the language file as they are at that opening, "取消" going back to that record.
TEST(IoDialogMadeAhead, TheFirstOpeningIsAsWithout) {
    ScriptedPrompts prompts;
    ModuleConfig config;
    config.curSlot = 0;
    config.outputMode = {kPulseOutput, 1, 0, 0};
    const PersistentConfig before = config.persistent();
    IoAssignDialogOpener opener(prompts);
    opener.prepare(nullptr, config);
    EXPECT_TRUE(config.persistent() == before);

    setLanguagePath(MERIX_LANGUAGE_FOLDER "/Z4MERIX_L.en");
    config.inputMode = {3, 0, 0, 0};  // loaded from a file meanwhile, say
    const PersistentConfig atOpening = config.persistent();
    bool shown = false;
    test::whenModal([&](QWidget& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("I/O Configuration"));
        auto* inputA = ui::control<ui::ListBox>(dialog, io::listControlId(io::ModeList::InputA));
        ASSERT_NE(inputA, nullptr);
        EXPECT_EQ(inputA->currentRow(), io::listView(config, io::ModeList::InputA).selected);
        EXPECT_EQ(config.outputMode[1], 0u);  // the opening's own rule
        ui::control<QAbstractButton>(dialog, control::io::kCancel)->click();
    });
    opener.openIoDialog(nullptr, config, false);
    setLanguagePath({});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(config.persistent() == atOpening);
}

}  // namespace
}  // namespace merix::test
