// The chooser dialog offscreen: the default link preselected, OK and a double-click (Enter) open
// the link in focus, Cancel and Escape answer 0.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "app/text_service.h"
#include "ferrum_chooser/link_chooser.h"

namespace merix::chooser {
namespace {

// Links are numbered from 1 in the order of the lines, so Line A is choice 1 and Line C choice 3;
// 0 is left for no choice.
std::vector<ChooserRow> threeRows() {
    return chooserRows(
        *parseLinks("90\tRUN\tin\tLine A\n87\tSTOP\tpulled\tLine B\n"
                    "124\tRUN\tin\tLine C\n"));
}

// Matches the whole caption, so the caller must use the dialog's language; no match gives nullptr,
// which the click tests would dereference.
QPushButton* button(QDialog& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Runs the dialog modally and does `act` once it shows; the user's choice.
uint32_t run(uint32_t preselected, const std::function<void(LinkChooser&, QTreeWidget&)>& act) {
    // The timer is set before `exec`, which blocks, and fires inside its event loop. `act` has to
    // end the dialog, or `run` never returns.
    LinkChooser dialog(threeRows(), preselected);
    QTimer::singleShot(0, &dialog, [&] { act(dialog, *dialog.findChild<QTreeWidget*>()); });
    dialog.exec();
    return dialog.choice();
}

TEST(LinkChooserDialog, ListsTheLinksWithTheDefaultPreselected) {
    LinkChooser dialog(threeRows(), 2);
    EXPECT_EQ(dialog.windowTitle(), "选择连接");
    auto* list = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // Preselected 2 is the row at index 1.
    const QTreeWidgetItem* second = list->topLevelItem(1);
    EXPECT_EQ(second->text(0), "2");
    EXPECT_EQ(second->text(1), "Line B");
    EXPECT_EQ(second->text(2), "RM-6系列");
    EXPECT_EQ(second->text(3), "STOP");
    EXPECT_EQ(second->text(4), "已拔出");
    EXPECT_EQ(list->currentItem(), second);
    EXPECT_EQ(list->accessibleName(), "PLC连接");
    EXPECT_NE(button(dialog, "确定"), nullptr);
    EXPECT_NE(button(dialog, "取消"), nullptr);
}

// The chooser takes the program's language file: in English nothing Chinese is left but the
// title, by which the server and the program find it.
TEST(LinkChooserDialog, SpeaksTheLanguageOfTheLanguageFile) {
    const TextService english(MERIX_LANGUAGE_FOLDER "/Z4MERIX_L.en");
    // Holds `english` by reference, so the text service must outlive the dialog. The function is
    // passed twice because the rows and the dialog's own captions take their texts separately.
    const ChooserTexts texts = [&english](int id) { return english.loadMessage(id); };
    LinkChooser dialog(chooserRows(*parseLinks("90\tRUN\tin\tLine A\n"
                                               "87\tSTOP\tpulled\tLine B\n"
                                               "201\tRUN\tin\tLine C\n"),
                                   texts),
                       1, texts);
    // Counts characters from U+3000 up, which takes in Chinese punctuation and ideographs such as
    // 连 (U+8FDE) but no Latin letters.
    const auto cjk = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
    };
    auto* list = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->headerItem()->text(1), "Link name");
    EXPECT_EQ(list->accessibleName(), "PLC links");
    EXPECT_EQ(list->topLevelItem(1)->text(4), "pulled");
    EXPECT_EQ(list->topLevelItem(0)->text(4), "connected");
    // Type 201 has no series name here, so the row shows the number itself.
    EXPECT_EQ(list->topLevelItem(2)->text(2), "type 201");
    EXPECT_NE(button(dialog, "OK"), nullptr);
    EXPECT_NE(button(dialog, "Cancel"), nullptr);
    for (int column = 0; column < 5; ++column)
        EXPECT_FALSE(cjk(list->headerItem()->text(column))) << column;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_FALSE(cjk(label->text())) << label->text().toStdString();
}

TEST(LinkChooserDialog, OkOrActivationOpensTheLinkInFocusCancelAnswersZero) {
    EXPECT_EQ(run(1, [](LinkChooser& d, QTreeWidget&) { button(d, "确定")->click(); }), 1u);
    EXPECT_EQ(run(1,
                  [](LinkChooser& d, QTreeWidget& list) {
                      // Moves away from the preselected link 1 to index 2, so the answer 3 shows
                      // that OK reads the current row and not the initial one.
                      list.setCurrentItem(list.topLevelItem(2));
                      button(d, "确定")->click();
                  }),
              3u);
    EXPECT_EQ(run(1,
                  [](LinkChooser&, QTreeWidget& list) {
                      list.setCurrentItem(list.topLevelItem(1));
                      // Emitted directly, since which mouse or key action activates an item
                      // depends on the platform's style.
                      emit list.itemActivated(list.topLevelItem(1), 0);  // double-click, Enter
                  }),
              2u);
    // Link 2 is preselected in the three cases that cancel, so a 0 cannot be mistaken for a choice
    // left over from the start.
    EXPECT_EQ(run(2, [](LinkChooser& d, QTreeWidget&) { button(d, "取消")->click(); }), 0u);
    EXPECT_EQ(run(2, [](LinkChooser& d, QTreeWidget&) { QTest::keyClick(&d, Qt::Key_Escape); }),
              0u);
    EXPECT_EQ(run(2, [](LinkChooser& d, QTreeWidget&) { d.close(); }), 0u) << "the close box";
}

}  // namespace
}  // namespace merix::chooser
