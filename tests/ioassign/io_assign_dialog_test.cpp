// The I/O assignment dialog offscreen: picks in the function lists and what they do to the other
// lists, the panels and the record; the panels' checks through the scripted prompts; the ways of
// closing; Enter and Esc; the pulse and PWM editors through a scripted ChannelEditors; the
// markers of what differs from the PLC's copy; the main window's opener.
#include "ioassign/io_assign_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>

#include "app/text_service.h"
#include "config/edit_values.h"
#include "controls/dialog_builder.h"
#include "controls/filtered_edit.h"
#include "controls/label_colours.h"
#include "controls/list_box.h"
#include "controls/static_ext.h"
#include "controls/system_colours.h"
#include "ioassign/channel_editors.h"
#include "ioassign/entry_pictures.h"
#include "mainwindow/io_dialog_opener.h"
#include "pulse/dialog_channel_editors.h"
#include "resources/ids.h"
#include "resources/message_ids.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "support/widget_test.h"

namespace merix::io {
namespace {

using test::ScriptedPrompts;
namespace ids = control::io;

// The editors as a test scripts them: records each opening with the channel flags it found and
// runs the scripted edit; like the real editors, clears the flags when it closes.
class ScriptedEditors : public ChannelEditors {
  public:
    explicit ScriptedEditors(ModuleConfig& config) : config_(config) {}
    bool editPulse(int channel, QWidget* owner) override { return open("pulse", channel, owner); }
    bool editPwm(int channel, QWidget* owner) override { return open("pwm", channel, owner); }
    void prepare() override { preparedBeforeOpening = preparedBeforeOpening || opened.empty(); }

    bool preparedBeforeOpening = false;
    std::vector<std::string> opened;  // "pulse 0 flags 1,0"
    std::vector<QWidget*> owners;     // the owner each opening was given
    std::function<void(ModuleConfig&)> edit;

  private:
    bool open(const std::string& kind, int channel, QWidget* owner) {
        owners.push_back(owner);
        const auto& flags = kind == "pulse" ? config_.pulseChanEnabled : config_.pwmChanEnabled;
        opened.push_back(kind + " " + std::to_string(channel) + " flags " +
                         std::to_string(flags[0]) + "," + std::to_string(flags[1]));
        if (edit)
            edit(config_);
        config_.pulseChanEnabled = {};
        config_.pwmChanEnabled = {};
        return true;
    }
    ModuleConfig& config_;
};

// Loads the expected text by id, so the tests do not depend on the wording of the resources.
std::string message(int id) {
    return TextService().loadMessage(id);
}

QStringList itemsOf(const QListWidget& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.item(i)->text();
    return items;
}

// A control's rectangle in its dialog's client pixels, wherever it sits within the dialog.
QRect inDialog(const QWidget& control) {
    return QRect(control.mapTo(control.window(), QPoint(0, 0)), control.size());
}

QStringList messages(std::initializer_list<int> ids) {
    QStringList texts;
    for (int id : ids)
        texts << QString::fromStdString(message(id));
    return texts;
}

// Holds one record that the dialog, the scripted editors and the test all share. The dialog is
// declared last and therefore destroyed first, while everything it refers to still exists.
class IoAssignDialog : public ::testing::Test {
  protected:
    // Opens the dialog on the record as it stands now.
    CIOConfig& open(bool online = false) {
        // The new dialog is built before the old one is destroyed. References to the old dialog's
        // controls are dead after this line, so a test fetches its controls again after each
        // opening.
        dialog_ = std::make_unique<CIOConfig>(
            CIOConfig::Services{config, prompts, texts, &editors, online});
        dialog_->show();
        return *dialog_;
    }
    CIOConfig& dialog() { return *dialog_; }

    ui::ListBox& list(ModeList which) {
        return *ui::control<ui::ListBox>(dialog(), listControlId(which));
    }
    // A click on an item, as the user picks it.
    void pickItem(ModeList which, int row) {
        ui::ListBox& box = list(which);
        // A fatal assertion leaves only this helper; the calling test goes on.
        ASSERT_LT(row, box.count());
        // A real click on the middle of the item, because setting the row from code would not run
        // the dialog's handlers.
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {},
                          box.visualItemRect(box.item(row)).center());
    }
    void pickItem(ModeList which, const std::string& text) {
        // Looks the text up in the list as it is now, since positions move with the layout: on C,
        // message 1048 is at row 3 in the full list but at row 1 when the counters are gone.
        const QStringList items = itemsOf(list(which));
        const int row = static_cast<int>(items.indexOf(QString::fromStdString(text)));
        ASSERT_GE(row, 0) << text << " not in the list";
        pickItem(which, row);
    }
    // Returns null when no such control exists, which is how the tests see that a row was torn
    // down. Use panel() for a control that must be there.
    QWidget* panelControl(int id) { return ui::findControl(dialog(), id); }
    template <class W>
    W& panel(int id) {
        W* widget = ui::control<W>(dialog(), id);
        EXPECT_NE(widget, nullptr) << "no control " << id;
        return *widget;
    }
    // A pick in a drop-down list, as the user makes it.
    void choose(int comboId, int index) {
        auto& combo = panel<QComboBox>(comboId);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // emitted by hand on the next line.
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }

    ModuleConfig config;
    ScriptedPrompts prompts;
    TextService texts;
    ScriptedEditors editors{config};

  private:
    std::unique_ptr<CIOConfig> dialog_;
};

TEST_F(IoAssignDialog, QuadratureOnATakesBAndAnyOtherFunctionGivesItBack) {
    config.inputMode = {1, 1, 0, 0};
    open();
    // Proves that B's panel exists first, so that the nulls below show it being removed.
    ASSERT_NE(panelControl(ids::kPanelRow1[1]), nullptr);

    pickItem(ModeList::InputA, message(1066));  // 双相计数通道1
    EXPECT_EQ(config.inputMode[0], 2u);
    EXPECT_EQ(config.inputMode[1], 0u);
    EXPECT_EQ(list(ModeList::InputB).currentRow(), 0);
    EXPECT_FALSE(list(ModeList::InputB).isEnabled());
    for (int id : {ids::kPanelRow1[1], ids::kPanelRow2[1], ids::kPanelRow3[1], ids::kPanelRow4[1]})
        EXPECT_EQ(panelControl(id), nullptr) << id;  // torn down: gone for good

    // B's list becomes usable again, but its earlier code 1 does not come back: it stays at 0
    // until the user picks something.
    pickItem(ModeList::InputA, message(1048));  // 普通输入
    EXPECT_TRUE(list(ModeList::InputB).isEnabled());
    EXPECT_EQ(config.inputMode[1], 0u);
    EXPECT_EQ(list(ModeList::InputB).currentRow(), 0);
}

TEST_F(IoAssignDialog, PulseChannelsAndCountersShareTheirHardware) {
    open();
    pickItem(ModeList::InputC, message(1069));  // 单相计数通道3
    EXPECT_FALSE(itemsOf(list(ModeList::Out0)).contains(QString::fromStdString(message(1074))));
    EXPECT_TRUE(itemsOf(list(ModeList::Out2)).contains(QString::fromStdString(message(1077))));
    EXPECT_TRUE(editors.opened.empty());

    pickItem(ModeList::InputC, message(1001));
    pickItem(ModeList::InputD, message(1071));  // 单相计数通道4
    pickItem(ModeList::InputC, message(1048));
    EXPECT_FALSE(itemsOf(list(ModeList::Out2)).contains(QString::fromStdString(message(1077))));

    pickItem(ModeList::InputD, message(1001));
    pickItem(ModeList::InputC, message(1001));
    pickItem(ModeList::Out2, message(1077));  // 脉冲输出2通道
    EXPECT_EQ(itemsOf(list(ModeList::InputC)), messages({1001, 1069, 1048}));
    EXPECT_FALSE(itemsOf(list(ModeList::InputD)).contains(QString::fromStdString(message(1071))));

    pickItem(ModeList::Out0, message(1074));  // 脉冲输出1通道
    EXPECT_EQ(itemsOf(list(ModeList::InputC)), messages({1001, 1048}));
    EXPECT_EQ(editors.opened, (std::vector<std::string>{"pulse 1 flags 0,1", "pulse 0 flags 1,0"}));
    // Each editor opens over the dialog that asked.
    EXPECT_EQ(editors.owners, (std::vector<QWidget*>(2, &dialog())));
}

// However a pick makes the items of the other lists come and go, every list then shows the items
// its rules give it, with the one they select current and the only one selected.
TEST_F(IoAssignDialog, EveryListShowsItsItemsAndSelectionAfterEachPick) {
    open();
    const std::pair<ModeList, int> picks[] = {
        {ModeList::InputC, 1069},  // 单相计数通道3: OUT0 loses its pulse channel
        {ModeList::InputC, 1001},  // and has it again
        {ModeList::InputD, 1071},  // 单相计数通道4
        {ModeList::Out0, 1074},    // 脉冲输出1通道: OUT1 greyed, C without its counter
        {ModeList::InputD, 1001}, {ModeList::Out2, 1077},    // 脉冲输出2通道
        {ModeList::Out0, 1001},   {ModeList::InputC, 1048},  // 普通输入
    };
    for (const auto& [picked, item] : picks) {
        SCOPED_TRACE(item);
        pickItem(picked, message(item));
        for (ModeList which : kModeLists) {
            SCOPED_TRACE(static_cast<int>(which));
            const ListView view = listView(config, which);
            QStringList items;
            for (const ListItem& shown : view.items)
                items << QString::fromStdString(message(shown.messageId));
            ui::ListBox& box = list(which);
            EXPECT_EQ(itemsOf(box), items);
            EXPECT_EQ(box.currentRow(), view.selected);
            const QList<QListWidgetItem*> selected = box.selectedItems();
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(box.row(selected.front()), view.selected);
            EXPECT_EQ(box.isEnabled(), view.enabled);
        }
    }
}

TEST_F(IoAssignDialog, PulseOutputTakesItsPartnerAndOpensTheProfileEditorAgainOnARepick) {
    config.outputMode = {3, 3, 0, 0};
    open();
    // Stands for a profile committed in the editor; the dialog must leave it in the record once
    // the editor has closed.
    editors.edit = [](ModuleConfig& c) { c.profile[0].startSpeed = 0x250; };
    pickItem(ModeList::Out0, message(1074));
    EXPECT_EQ(config.outputMode[0], 1u);
    // OUT1 held 3 and loses it, because a pulse output needs its partner for itself; the partner's
    // list is also disabled.
    EXPECT_EQ(config.outputMode[1], 0u);
    EXPECT_EQ(list(ModeList::Out1).currentRow(), 0);
    EXPECT_FALSE(list(ModeList::Out1).isEnabled());
    EXPECT_EQ(config.profile[0].startSpeed, 0x250u);
    EXPECT_EQ(config.pulseChanEnabled, (std::array<uint32_t, 2>{0, 0}));

    // The row does not change with this click, so a handler that listened only for row changes
    // would not open the editor again.
    pickItem(ModeList::Out0, message(1074));  // the item already selected
    EXPECT_EQ(editors.opened, (std::vector<std::string>{"pulse 0 flags 1,0", "pulse 0 flags 1,0"}));
}

// Each pick and each opening shows the language file as it is then: a change shows at the next
// pick (the panel shown again, the list picked in) and at the next opening. An editor the pick
// opens waits for the user within the pick: a change made while it is up shows in what it looks
// up once its event loop has waited.
TEST_F(IoAssignDialog, EachPickAndOpeningShowsTheLanguageFileAsItIsThen) {
    struct Settle {
        Settle() { TextService::setSettleTime(std::chrono::nanoseconds(0)); }
        ~Settle() { TextService::setSettleTime(std::chrono::seconds(2)); }
    } const settle;
    const test::TempFolder folder;
    const auto write = [&](const std::string& word) {
        folder.write("Z4MERIX_L.en",
                     "[Msg]\r\nMSG1048=" + word + " input\r\nMSG1088=" + word + " filter\r\n");
    };
    const auto shows = [&](const std::string& word) {
        EXPECT_EQ(panel<QLabel>(ids::kPanelCaption).text().toStdString(), word + " filter");
        EXPECT_TRUE(
            itemsOf(list(ModeList::InputA)).contains(QString::fromStdString(word + " input")));
    };
    write("one");
    texts = TextService(folder.file("Z4MERIX_L.en"));
    open();
    pickItem(ModeList::InputA, "one input");
    shows("one");
    pickItem(ModeList::InputA, message(1001));
    write("second");
    pickItem(ModeList::InputA, "one input");
    shows("second");

    write("third one");
    dialog().reopen(false);
    shows("third one");

    std::string seenInTheEditor;
    editors.edit = [&](ModuleConfig&) {
        write("fourth");
        QEventLoop loop;  // the editor up, as a modal dialog waits for the user
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
        seenInTheEditor = texts.loadMessage(1088);
    };
    pickItem(ModeList::Out0, message(1074));
    EXPECT_EQ(seenInTheEditor, "fourth filter");
}

TEST_F(IoAssignDialog, PwmOutputResetsItsPartnerButLeavesItUsable) {
    config.outputMode = {0, 0, 3, 2};
    open();
    pickItem(ModeList::Out2, message(1053));  // PWM输出
    // OUT3 is reset from 2 to 0 as with a pulse output, but its list stays enabled, so the user
    // can give it a function again.
    EXPECT_EQ(config.outputMode[2], 4u);
    EXPECT_EQ(config.outputMode[3], 0u);
    EXPECT_EQ(list(ModeList::Out3).currentRow(), 0);
    EXPECT_TRUE(list(ModeList::Out3).isEnabled());
    EXPECT_EQ(editors.opened, std::vector<std::string>{"pwm 1 flags 0,1"});
}

TEST_F(IoAssignDialog, OpeningAppliesThePartnerRulesOpensNoEditorAndShowsUnknownCodesAsItem0) {
    config.inputMode = {7, 0, 0, 0};  // hand-edited file
    // One pair of each kind: PWM on OUT0 resets OUT1 and leaves it enabled, while pulse on OUT2
    // resets OUT3 and disables it.
    config.outputMode = {4, 3, 1, 2};
    open();
    EXPECT_EQ(config.outputMode[1], 0u);
    EXPECT_EQ(config.outputMode[3], 0u);
    EXPECT_TRUE(list(ModeList::Out1).isEnabled());
    EXPECT_FALSE(list(ModeList::Out3).isEnabled());
    EXPECT_TRUE(editors.opened.empty());  // selections made in code run no handler
    // The list falls back to item 0 only on screen. The record keeps 7, so opening the dialog does
    // not rewrite a code it does not know.
    EXPECT_EQ(list(ModeList::InputA).currentRow(), 0);
    EXPECT_EQ(config.inputMode[0], 7u);
    EXPECT_EQ(panelControl(ids::kPanelRow1[0]), nullptr);
}

TEST_F(IoAssignDialog, PlainInputShowsOneRowWithItsFontPositionAndCaption) {
    config.filterTime[0] = 12;
    config.countMode[0] = 1;
    config.matchHoldTime[0] = 33;
    config.presetValue[0] = 0x42;
    config.inputMode[0] = 1;
    open();
    pickItem(ModeList::InputA, message(1048));
    for (int id : {ids::kPanelRow2[0], ids::kPanelRow3[0], ids::kPanelRow4[0]})
        EXPECT_EQ(panelControl(id), nullptr);
    EXPECT_EQ(config.countMode[0], 1u);
    EXPECT_EQ(config.matchHoldTime[0], 33u);
    EXPECT_EQ(config.presetValue[0], 0x42u);

    auto& box = panel<QComboBox>(ids::kPanelRow1[0]);
    EXPECT_TRUE(box.isEditable());
    ASSERT_EQ(box.count(), 100);
    EXPECT_EQ(box.itemText(99), "99ms");
    EXPECT_EQ(box.currentText(), "12ms");
    EXPECT_EQ(inDialog(box), QRect(390, 100, 80, 20));
    EXPECT_EQ(box.font().pixelSize(), 12);
    EXPECT_EQ(box.font().family(), QString::fromStdString(message(msg::kFontFace)));
    const QString caption = QString::fromStdString(message(1088));
    EXPECT_EQ(box.accessibleDescription(), caption);
    std::vector<QLabel*> captions;
    for (QWidget* control : ui::dialogControls(dialog()))
        if (ui::controlId(*control) == ids::kPanelCaption)
            captions.push_back(qobject_cast<QLabel*>(control));
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0]->text(), caption);
    EXPECT_EQ(inDialog(*captions[0]), QRect(310, 105, 55, 15));

    choose(ids::kPanelRow1[0], 40);
    EXPECT_EQ(config.filterTime[0], 40u);
}

TEST_F(IoAssignDialog, TypedFilterTimeIsCheckedAtEveryKeystroke) {
    for (const char* typed : {"150", "-5", "99999999999999999999"}) {
        SCOPED_TRACE(typed);
        config.inputMode = {0, 0, 0, 3};
        config.filterTime[3] = 7;
        open();
        auto& box = panel<QComboBox>(ids::kPanelRow1[3]);
        box.lineEdit()->clear();
        prompts.expectBox(message(msg::kFilterTimeRange));
        const std::string text(typed);
        for (std::size_t i = 0; i < text.size() && !prompts.done(); ++i) {
            QTest::keyClick(box.lineEdit(), text[i]);
            if (!prompts.done() && text == "150") {
                EXPECT_EQ(config.filterTime[3], i == 0 ? 1u : 15u);
            }
        }
        prompts.verify();
        EXPECT_EQ(config.filterTime[3], 0u);
        EXPECT_EQ(box.currentIndex(), 0);
        EXPECT_EQ(box.currentText(), "0ms");
    }
}

TEST_F(IoAssignDialog, HoldTimeIsEditableOnlyWhileTheCounterResetsAndIsChecked) {
    config.inputMode = {0, 0, 1, 0};
    config.matchHoldTime[2] = 5;
    open();
    auto& holdTime = panel<QLineEdit>(ids::kPanelRow3[2]);
    // The stored 5 is shown although the box is disabled, since count mode is still 0.
    EXPECT_FALSE(holdTime.isEnabled());
    EXPECT_EQ(holdTime.text(), "5");
    EXPECT_EQ(holdTime.accessibleDescription(), QString::fromStdString(message(1092)));

    choose(ids::kPanelRow2[2], 1);  // 计数复位
    EXPECT_EQ(config.countMode[2], 1u);
    // The same widget is enabled in place and not rebuilt, so the reference taken before the
    // choice is still valid.
    ASSERT_TRUE(holdTime.isEnabled());
    holdTime.clear();
    QTest::keyClicks(&holdTime, "1000");
    EXPECT_EQ(config.matchHoldTime[2], 1000u);
    prompts.expectBox(message(msg::kHoldTimeRange));
    // Typing one more digit turns "1000" into "10000", which is out of range: the record and the
    // box both go back to 0.
    QTest::keyClick(&holdTime, '0');
    prompts.verify();
    EXPECT_EQ(config.matchHoldTime[2], 0u);
    EXPECT_EQ(holdTime.text(), "0");

    choose(ids::kPanelRow2[2], 0);
    EXPECT_FALSE(holdTime.isEnabled());
}

// The check runs on every change of the text, the dialog's own included: a hold time out of range
// in the record (a loaded file) is reported as the panel shows it, and as it becomes live.
TEST_F(IoAssignDialog, AnOutOfRangeHoldTimeIsReportedWhenTheDialogShowsIt) {
    config.inputMode = {0, 0, 1, 1};
    config.countMode = {0, 0, 1, 0};
    config.matchHoldTime = {0, 0, 20000, 12000};
    prompts.expectBox(message(msg::kHoldTimeRange));
    open();
    prompts.verify();
    EXPECT_EQ(panel<QLineEdit>(ids::kPanelRow3[2]).text(), "0");
    EXPECT_EQ(config.matchHoldTime[2], 0u);
    EXPECT_EQ(panel<QLineEdit>(ids::kPanelRow3[3]).text(), "12000");  // "计数继续": not checked

    prompts.expectBox(message(msg::kHoldTimeRange));
    choose(ids::kPanelRow2[3], 1);  // 计数复位
    prompts.verify();
    EXPECT_EQ(panel<QLineEdit>(ids::kPanelRow3[3]).text(), "0");
    EXPECT_EQ(config.matchHoldTime[3], 0u);

    // A panel built again by a pick shows the record and checks it again.
    config.matchHoldTime[2] = 30000;
    prompts.expectBox(message(msg::kHoldTimeRange));
    pickItem(ModeList::InputC, message(1069));
    prompts.verify();
    EXPECT_EQ(config.matchHoldTime[2], 0u);
}

TEST_F(IoAssignDialog, PresetIsTheSignedDigitEditsValueAndTheCounterShowsTheRecord) {
    config.inputMode = {0, 0, 1, 0};
    config.activeEdge[2] = 2;
    open();
    EXPECT_EQ(panel<QComboBox>(ids::kPanelRow1[2]).currentText(),
              QString::fromStdString(message(1083)));  // 两沿
    auto& preset = panel<ui::CNGTEdit>(ids::kPanelRow4[2]);
    preset.clear();
    QTest::keyClicks(&preset, "-120");
    EXPECT_EQ(config.presetValue[2], signed_digit_edit::getValue("-120").value);
    // A minus sign after the first place: the value read is 0 with its format message, then
    // the edit's own message.
    prompts.expectBox(message(msg::kBadNumberFormat)).expectBox(message(msg::kMinusNotFirst));
    QTest::keyClick(&preset, '-');
    EXPECT_EQ(config.presetValue[2], 0u);
    prompts.verify();
}

// What a panel shows, control by control in tag order, as a user or a screen reader sees it.
std::vector<std::string> panelState(const CIOConfig& dialog, int input) {
    std::vector<std::string> state;
    for (QWidget* control : ui::dialogControls(dialog)) {
        const int id = ui::controlId(*control);
        const auto ref = panelControlOf(id);
        const QRect r = inDialog(*control);
        const bool caption =
            id == ids::kPanelCaption && r.y() >= panelTop(input) && r.y() < panelTop(input) + 100;
        if (!caption && !(ref && ref->input == input))
            continue;
        std::string line = std::to_string(id) + " " + control->metaObject()->className() + " " +
                           ui::controlText(*control).toStdString() + " [" +
                           control->accessibleDescription().toStdString() + "]" +
                           (control->isEnabled() ? "" : " disabled") +
                           (control->isVisible() ? "" : " hidden");
        if (auto* combo = qobject_cast<QComboBox*>(control))
            line += " item " + std::to_string(combo->currentIndex()) + "/" +
                    std::to_string(combo->count()) + " " + combo->currentText().toStdString();
        line += " @" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                std::to_string(r.width()) + "x" + std::to_string(r.height()) + " " +
                control->font().family().toStdString() + " " +
                std::to_string(control->font().pixelSize());
        state.push_back(line);
    }
    return state;
}

// A panel kept from an earlier function of its input and shown again is exactly the panel a
// dialog opened afresh on the same record builds, values and states included (also when the
// record changed while it was hidden).
TEST_F(IoAssignDialog, APanelShownAgainIsAsAFreshlyBuiltOne) {
    config.inputMode = {1, 0, 0, 0};
    config.outputMode = {0, 2, 0, 0};  // OUT1: match output of counter A
    open(true);
    choose(ids::kPanelRow1[0], 2);              // 两沿
    choose(ids::kPanelRow2[0], 1);              // 计数复位: the hold time is enabled
    pickItem(ModeList::InputA, message(1048));  // 普通输入
    choose(ids::kPanelRow1[0], 7);
    pickItem(ModeList::InputA, message(1065));  // 单相计数通道1: the first panel again
    choose(ids::kPanelRow2[0], 0);              // and the hold time disabled again
    pickItem(ModeList::InputA, message(1048));  // the filter panel again
    // The record moves on while the counter panel is hidden: shown again, it shows the record.
    config.activeEdge[0] = 1;
    config.countMode[0] = 1;
    config.matchHoldTime[0] = 77;
    pickItem(ModeList::InputA, message(1065));
    const std::vector<std::string> shown = panelState(dialog(), 0);
    ASSERT_EQ(shown.size(), 8u);

    ModuleConfig record = config;
    ScriptedPrompts quiet;
    ScriptedEditors none{record};
    CIOConfig fresh({record, quiet, texts, &none, true});
    fresh.show();
    EXPECT_EQ(shown, panelState(fresh, 0));
    EXPECT_EQ(dialog().differingControlIds(), fresh.differingControlIds());
    prompts.verify();
}

// The shown controls Tab reaches, from the first in the focus chain after `from` round to `from`.
std::vector<int> tabOrderAfter(QWidget& from) {
    std::vector<int> order;
    for (QWidget* w = from.nextInFocusChain(); w != &from; w = w->nextInFocusChain())
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && ui::controlId(*w) != ui::kNoId)
            order.push_back(ui::controlId(*w));
    return order;
}

// Whatever panels an input took on before, the panel its function has now is the one found by
// id, where its template puts it in the dialog, and its values follow its list in the tab order,
// row by row; the rows of a panel hidden meanwhile are found nowhere.
TEST_F(IoAssignDialog, TheShownPanelIsTheOneFoundAndTabbedToAfterItsList) {
    config.inputMode = {1, 3, 2, 0};  // A counts, B a plain input, C a quadrature counter
    open();
    struct Step {
        ModeList list;
        int item;                 // the message of the item picked, 0 for none
        std::array<int, 4> rows;  // the rows of each input's panel afterwards
    };
    const Step steps[] = {
        {ModeList::InputA, 0, {4, 1, 4, 0}},    {ModeList::InputA, 1048, {1, 1, 4, 0}},  // 普通输入
        {ModeList::InputA, 1065, {4, 1, 4, 0}},  // 单相计数通道1: the counter panel again
        {ModeList::InputC, 1001, {4, 1, 0, 0}},  // C unassigned
        {ModeList::InputC, 1069, {4, 1, 4, 0}},  // 单相计数通道3
        {ModeList::InputB, 1001, {4, 0, 4, 0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.item);
        if (step.item)
            pickItem(step.list, message(step.item));
        for (int input = 0; input < 4; ++input) {
            SCOPED_TRACE(input);
            QWidget& own = list(kModeLists[static_cast<std::size_t>(input)]);
            const std::vector<int> order = tabOrderAfter(own);
            const std::vector<PanelRowView> rows = panelRows(config, input);
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(step.rows[input]));
            for (int row = 0; row < 4; ++row) {
                const int id = panelControlId(input, static_cast<PanelRow>(row));
                QWidget* found = panelControl(id);
                if (row >= step.rows[input]) {
                    EXPECT_EQ(found, nullptr) << id;
                    continue;
                }
                ASSERT_NE(found, nullptr) << id;
                EXPECT_TRUE(found->isVisible()) << id;
                const PixelRect& placed = rows[static_cast<std::size_t>(row)].value.rect;
                EXPECT_EQ(inDialog(*found).topLeft(), QPoint(placed.left, placed.top)) << id;
                ASSERT_LT(static_cast<std::size_t>(row), order.size());
                EXPECT_EQ(order[static_cast<std::size_t>(row)], id);
            }
        }
    }
}

TEST_F(IoAssignDialog, EnterAndEscapeCloseNothing) {
    config.inputMode = {0, 0, 0, 1};
    open();
    // On the focused OK button only Escape: Enter presses it (below).
    struct Case {
        QWidget* target;
        std::vector<Qt::Key> keys;
    };
    const std::vector<Qt::Key> all{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};
    const Case cases[] = {{panelControl(ids::kPanelRow4[3]), all},
                          {panelControl(ids::kOk), {Qt::Key_Escape}},
                          {&list(ModeList::Out0), all},
                          {&dialog(), all}};
    for (const Case& c : cases) {
        c.target->setFocus();
        for (Qt::Key key : c.keys)
            QTest::keyClick(c.target, key);
        EXPECT_TRUE(dialog().isVisible());
    }
}

TEST_F(IoAssignDialog, EnterOnTheFocusedOkButtonPressesIt) {
    config.inputMode = {3, 0, 0, 0};
    open();
    pickItem(ModeList::InputA, message(1001));
    QWidget* ok = panelControl(ids::kOk);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(config.inputMode[0], 0u);  // closed as by OK: the pick is kept
}

TEST_F(IoAssignDialog, OkAndTheCloseBoxKeepTheChangesCancelUndoesThem) {
    config.inputMode = {3, 0, 0, 0};
    config.profile[0].startSpeed = 0x20;
    const PersistentConfig opening = config.persistent();

    open();
    pickItem(ModeList::InputA, message(1001));
    ui::control<QAbstractButton>(dialog(), ids::kOk)->click();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(config.inputMode[0], 0u);

    open();
    pickItem(ModeList::InputA, message(1048));
    dialog().close();  // the close box
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(config.inputMode[0], 3u);

    // Before any transfer of the run, "取消" goes back to what the record held at opening.
    open();
    editors.edit = [](ModuleConfig& c) { c.profile[0].startSpeed = 0x99; };
    pickItem(ModeList::InputA, message(1065));
    pickItem(ModeList::Out0, message(1074));
    ui::control<QAbstractButton>(dialog(), ids::kCancel)->click();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_EQ(config.persistent(), opening);

    // After one too: a file loaded since and settings an editor committed earlier stay.
    config.inputMode[1] = 3;
    config.snapshot();
    config.inputMode[1] = 0;
    config.pwmWidth[1] = 44;
    const PersistentConfig reopened = config.persistent();
    open();
    editors.edit = [](ModuleConfig& c) { c.pwmWidth[1] = 55; };
    pickItem(ModeList::InputA, message(1065));
    pickItem(ModeList::Out2, message(1053));
    ui::control<QAbstractButton>(dialog(), ids::kCancel)->click();
    EXPECT_EQ(config.persistent(), reopened);
}

TEST_F(IoAssignDialog, StatusLineNamesTheSelectedSlot) {
    for (auto [slot, expected] :
         {std::pair{2, message(1098)}, std::pair{-1, std::string("------")}}) {
        config.curSlot = slot;
        open();
        auto& status = panel<ui::CStaticExt>(ids::kSlotCaption);
        EXPECT_EQ(status.text().toStdString(), expected);
        EXPECT_EQ(status.GetTextColor(), QColor(8, 101, 181));
        EXPECT_EQ(status.font().pixelSize(), 12);
    }
}

// Every mode list has a name a screen reader can tell apart: side and letter.
TEST_F(IoAssignDialog, ModeListsAreNamedBySideAndLetter) {
    open();
    const QString names[] = {"输入 A", "输入 B", "输入 C", "输入 D",
                             "输出 A", "输出 B", "输出 C", "输出 D"};
    int i = 0;
    for (ModeList which : {ModeList::InputA, ModeList::InputB, ModeList::InputC, ModeList::InputD,
                           ModeList::Out0, ModeList::Out1, ModeList::Out2, ModeList::Out3})
        EXPECT_EQ(list(which).accessibleName(), names[i++]);
}

TEST_F(IoAssignDialog, OnLineMarksWhatDiffersFromThePlcsCopyAndFollowsTheEdits) {
    config.inputMode = {3, 0, 0, 0};
    config.filterTime[0] = 10;
    config.snapshot();
    config.filterTime[0] = 11;
    config.outputMode[2] = 3;

    open(true);
    EXPECT_EQ(dialog().differingControlIds(), (std::set<int>{ids::kPanelRow1[0], 1050}));
    const QString description = list(ModeList::Out2).accessibleDescription();
    EXPECT_TRUE(description.startsWith("C")) << description.toStdString();
    EXPECT_TRUE(description.contains(QString::fromStdString(message(msg::kDiffers))));
    // In the user's words: the field's caption and both values, never its identifier.
    EXPECT_FALSE(description.contains("outputMode")) << description.toStdString();
    EXPECT_TRUE(description.contains("OUT:2")) << description.toStdString();
    EXPECT_TRUE(description.contains(QString::fromStdString(message(1001))))
        << description.toStdString();  // the PLC's 未 分 配

    choose(ids::kPanelRow1[0], 10);
    pickItem(ModeList::Out2, message(1001));
    EXPECT_TRUE(dialog().differingControlIds().empty());
    EXPECT_EQ(list(ModeList::Out2).accessibleDescription(), "C");

    pickItem(ModeList::InputA, message(1065));  // a new function differs at once
    EXPECT_TRUE(dialog().differingControlIds().contains(listControlId(ModeList::InputA)));

    open(false);  // off-line nothing is marked
    EXPECT_TRUE(dialog().differingControlIds().empty());
}

// The tint that marks a differing control keeps its text readable under a dark theme, whose
// light text would vanish on it; under a light theme the text stays the theme's.
TEST_F(IoAssignDialog, TheDifferingTintKeepsItsTextReadableUnderEitherPalette) {
    const QPalette saved = QApplication::palette();
    const QPalette dark = test::darkPalette(saved);
    QPalette light = saved;
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::ButtonText, Qt::black);
    config.inputMode = {3, 0, 0, 0};
    config.snapshot();
    config.outputMode[2] = 3;
    for (const QPalette& palette : {light, dark}) {
        QApplication::setPalette(palette);
        open(true);
        QWidget& marked = list(ModeList::Out2);
        ASSERT_TRUE(dialog().differingControlIds().contains(listControlId(ModeList::Out2)));
        const QPalette shown = marked.palette();
        EXPECT_EQ(shown.color(QPalette::Base), toQColor(kDifferingTint));
        for (auto role : {QPalette::Text, QPalette::ButtonText}) {
            EXPECT_GE(ui::contrastRatio(shown.color(QPalette::Base), shown.color(role)),
                      ui::kReadableContrast)
                << role;
        }
        if (&palette == &light) {
            EXPECT_EQ(shown.color(QPalette::Text), QColor(Qt::black));
        }
    }
    QApplication::setPalette(saved);
}

TEST(IoAssignDialogOpener, TheMainWindowsButtonOpensTheDialogModally) {
    ScriptedPrompts prompts;
    ModuleConfig config;
    IoAssignDialogOpener opener(prompts);
    bool shown = false;
    // Must be armed before the opener is called: that call returns only when the dialog closes,
    // and this callback is what closes it.
    test::whenModal([&](QWidget& dialog) {
        shown = true;
        EXPECT_EQ(dialog.objectName(), QString("CIOConfig"));
        ui::control<QAbstractButton>(dialog, ids::kOk)->click();
    });
    opener.openIoDialog(nullptr, config, false);
    // Without this the test would also pass if no dialog had come up.
    EXPECT_TRUE(shown);
}

// The editors behind the pulse and PWM picks are made ready once the dialog is on screen, before
// the user picks.
TEST_F(IoAssignDialog, TheEditorsAreReadiedOnceTheDialogHasPainted) {
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editors.preparedBeforeOpening; }, 5000));
}

// The dialog is kept between openings; each opening still starts from the record as it is then:
// its lists and status line, and "取消" going back to that record.
TEST(IoAssignDialogOpener, EachOpeningStartsFromTheRecordAsItIsThen) {
    ScriptedPrompts prompts;
    ModuleConfig config;
    config.curSlot = 0;
    IoAssignDialogOpener opener(prompts);
    test::whenModal([&](QWidget& dialog) {
        auto* inputA = ui::control<ui::ListBox>(dialog, listControlId(ModeList::InputA));
        QTest::mouseClick(inputA->viewport(), Qt::LeftButton, {},
                          inputA->visualItemRect(inputA->item(1)).center());
        ui::control<QAbstractButton>(dialog, ids::kOk)->click();
    });
    opener.openIoDialog(nullptr, config, false);
    ASSERT_NE(config.inputMode[0], 0);

    config.inputMode = {3, 0, 0, 0};  // loaded from a file meanwhile, say
    config.curSlot = 2;
    const PersistentConfig atSecondOpening = config.persistent();
    test::whenModal([&](QWidget& dialog) {
        auto* inputA = ui::control<ui::ListBox>(dialog, listControlId(ModeList::InputA));
        EXPECT_EQ(inputA->currentRow(), listView(config, ModeList::InputA).selected);
        EXPECT_EQ(ui::control<ui::CStaticExt>(dialog, ids::kSlotCaption)->text().toStdString(),
                  loadMessage(1098));
        auto* out1 = ui::control<ui::ListBox>(dialog, listControlId(ModeList::Out1));
        QTest::mouseClick(out1->viewport(), Qt::LeftButton, {},
                          out1->visualItemRect(out1->item(1)).center());
        ui::control<QAbstractButton>(dialog, ids::kCancel)->click();
    });
    opener.openIoDialog(nullptr, config, false);
    EXPECT_TRUE(config.persistent() == atSecondOpening);
}

// The program's editors live as long as the program, across openings of the I/O dialog: closing
// the dialog they were opened over must not take them with it.
TEST(IoAssignDialogOpener, TheProgramsEditorsOutliveEachOpening) {
    ScriptedPrompts prompts;
    ModuleConfig config;
    // Created once, outside the loop, so that the second opening uses the same editor dialogs as
    // the first.
    pulse::DialogChannelEditors editors(config, prompts);
    IoAssignDialogOpener opener(prompts, &editors);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        int editorsShown = 0;
        test::whenModal([&](QWidget& dialog) {
            auto* out0 = ui::control<ui::ListBox>(dialog, listControlId(ModeList::Out0));
            auto* out2 = ui::control<ui::ListBox>(dialog, listControlId(ModeList::Out2));
            // Each pick runs its editor modally; it is closed once it shows.
            for (auto [list, row] : {std::pair{out0, 1}, std::pair{out2, 4}}) {
                // Armed before the click, because the click does not return until the editor it
                // opens has been closed.
                test::whenModal([&](QWidget& editor) {
                    ++editorsShown;
                    // Makes sure that the callback got the editor and not the I/O dialog
                    // underneath, which is modal too.
                    EXPECT_NE(&editor, &dialog);
                    ui::control<QAbstractButton>(editor, control::pulse::kCancel)->click();
                });
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(row)).center());
            }
            ui::control<QAbstractButton>(dialog, ids::kOk)->click();
        });
        opener.openIoDialog(nullptr, config, false);
        EXPECT_EQ(editorsShown, 2);
        // A Qt parent deletes its children, so an editor still parented to the closed dialog would
        // be destroyed with it.
        EXPECT_EQ(editors.pulseDialog().parent(), nullptr);
        EXPECT_EQ(editors.pwmDialog().parent(), nullptr);
        // Clears the functions picked in this round, so both openings start from the same outputs.
        config.outputMode = {0, 0, 0, 0};
    }
}

// A list painted from its entries' pictures, and laid out with the sizes it keeps, looks exactly
// as the style draws it, through every change a pick makes (selection, tint, items, enabled state)
// and a font of another size: a picture or size is never taken stale.
TEST(EntryPictures, AListLooksAsTheStyleDrawsItThroughEachChange) {
    ui::ListBox drawn, pictured;
    pictured.setItemDelegate(new EntryPictures(&pictured));
    for (ui::ListBox* box : {&drawn, &pictured}) {
        box->setUniformItemSizes(true);
        box->setFixedSize(187, 105);
        box->addItems(messages({1001, 1069, 1070, 1048}));
        box->show();
    }
    QPalette tinted = drawn.palette();
    tinted.setColor(QPalette::Base, toQColor(kDifferingTint));
    tinted.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
    const std::function<void(ui::ListBox&)> steps[] = {
        [](ui::ListBox&) {},
        [](ui::ListBox& box) { box.setCurrentRow(1); },
        [&](ui::ListBox& box) { box.setPalette(tinted); },
        [](ui::ListBox& box) { box.setCurrentRow(0); },
        [](ui::ListBox& box) { box.setPalette(QPalette()); },
        [](ui::ListBox& box) { box.item(1)->setText(box.item(2)->text()); },
        [](ui::ListBox& box) { delete box.takeItem(2); },
        [](ui::ListBox& box) { box.setEnabled(false); },
        [](ui::ListBox& box) { box.setEnabled(true); },
        [&](ui::ListBox& box) { box.setPalette(test::darkPalette(box.palette())); },
        [](ui::ListBox& box) { box.setCurrentRow(1); },
        [](ui::ListBox& box) {  // the text and the selection's colours alone
            QPalette palette = box.palette();
            palette.setColor(QPalette::Text, Qt::darkRed);
            palette.setColor(QPalette::Highlight, Qt::darkGreen);
            box.setPalette(palette);
        },
        [](ui::ListBox& box) {  // entries laid out again, in a larger font
            QFont font = box.font();
            font.setPixelSize(20);
            box.setFont(font);
        },
    };
    int step = 0;
    for (const auto& change : steps) {
        SCOPED_TRACE(step++);
        change(drawn);
        change(pictured);
        // Twice: the first paint may make the pictures, the second shows them.
        for (int paint = 0; paint < 2; ++paint)
            EXPECT_EQ(pictured.grab().toImage(), drawn.grab().toImage());
    }
}

}  // namespace
}  // namespace merix::io
