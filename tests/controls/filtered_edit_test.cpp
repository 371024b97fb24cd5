/*
 * Tests the input filters, value conversion, focus reports and accessibility of the filtered edits
 * by sending them real Qt events. Four helper functions put text in by a different route each, and
 * a table pairs every route with the same cases, so a filter that works for keys but not for
 * pasting fails. Where message boxes matter, a scripted prompts object is handed to the edit first
 * and each expected box is queued before the action that raises it. The focus tests need a window
 * that is really active.
 */
#include <gtest/gtest.h>

#include <QAccessible>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/message_table.h"
#include "config/edit_values.h"
#include "controls/filtered_edit.h"
#include "support/scripted_prompts.h"

namespace merix::ui {
namespace {

const std::string kMinusNotFirst(builtInMessage(msg::kMinusNotFirst));
const std::string kBadFormat(builtInMessage(msg::kBadNumberFormat));

// Every way a user puts text into a field.
struct Insertion {
    const char* name;
    std::function<void(QLineEdit&, const QString&)> insert;
};

// Sends one key press per character, so the filter runs on each character alone; the other routes
// hand over the whole text in one insertion.
void typeIn(QLineEdit& edit, const QString& text) {
    QTest::keyClicks(&edit, text);
}

void pasteByKey(QLineEdit& edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
}

// Sending the event directly builds the menu before sendEvent returns, so it can be found as a
// child of the edit. The label is matched by its beginning because Qt may append the shortcut to
// it. A failed ASSERT_NE leaves only this helper, not the test that called it.
void pasteByMenu(QLineEdit& edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(&edit, &event);
    auto* menu = edit.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste")))
            action->trigger();
    menu->close();
    delete menu;
}

void compose(QLineEdit& edit, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(&edit, &event);
}

const Insertion kInsertions[] = {
    {"typing", typeIn},
    {"Ctrl+V", pasteByKey},
    {"context menu", pasteByMenu},
    {"input method", compose},
};

TEST(FilteredEdits, EveryWayOfPuttingTextInGoesThroughTheFilter) {
    struct Case {
        // A factory rather than an object, so that each pairing of route and case starts with an
        // unused edit.
        std::function<std::unique_ptr<FilteredEdit>()> make;
        QString start, inserted, shown;
    };
    // Surplus characters are dropped one by one, not the whole insertion: "12345" plus "6789"
    // takes 6 and 7 and loses 8 and 9. A dot still enters a field of seven digits. The octal field
    // drops 8, 9 and the minus but keeps the dot, and stops at eleven characters.
    const Case cases[] = {
        {[] { return std::make_unique<CGEdit>(); }, "", "1a2-b3", "123"},
        {[] { return std::make_unique<CGEdit>(); }, "12345", "6789", "1234567"},
        {[] { return std::make_unique<CGEdit>(); }, "1234567", ".", "1234567."},
        {[] { return std::make_unique<CNGTEdit>(); }, "", "-12x345678", "-1234567"},
        {[] { return std::make_unique<CNGTEdit>(); }, "", "12345678", "1234567"},
        {[] { return std::make_unique<COctEdit>(); }, "", "1289.7-", "12.7"},
        {[] { return std::make_unique<COctEdit>(); }, "1234567012", "345", "12345670123"},
        {[] { return std::make_unique<DigitsOnlyEdit>(); }, "12", "3a4-5.6", "123456"},
    };
    for (const Insertion& way : kInsertions) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": \"" + c.start.toStdString() + "\" + \"" +
                         c.inserted.toStdString() + "\"");
            // Declared before the edit so that it is destroyed after it; the edit is given only a
            // pointer.
            test::ScriptedPrompts prompts;  // no box expected
            std::unique_ptr<FilteredEdit> edit = c.make();
            edit->setPrompts(&prompts);
            edit->resize(120, 24);
            edit->setText(c.start);
            // Puts the cursor behind the start text with nothing selected, so the insertion
            // appends.
            edit->end(false);
            way.insert(*edit, c.inserted);
            EXPECT_EQ(edit->text(), c.shown);
        }
    }
}

TEST(FilteredEdits, TextSetByCodeIsTakenAsItIs) {
    COctEdit octal;
    octal.setText("---");
    EXPECT_EQ(octal.text(), "---");
    CNGTEdit signedDigits;
    signedDigits.setText("-1a");
    EXPECT_EQ(signedDigits.text(), "-1a");
}

// Fullness is judged on the text before the selection is replaced: seven selected characters still
// count as full, while three leave room and the 9 replaces them all.
TEST(FilteredEdits, AFullFieldRefusesACharacterThatWouldReplaceItsSelection) {
    CGEdit edit;
    edit.setText("1234567");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_8);
    EXPECT_EQ(edit.text(), "1234567");
    EXPECT_EQ(edit.selectedText(), "1234567");  // the refused key left the selection alone

    edit.setText("123");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_9);
    EXPECT_EQ(edit.text(), "9");
}

// A cursor left in front of the second 5 would go unnoticed until the next key, when "6551" would
// come out as "6515".
TEST(FilteredEdits, ARepeatedCharacterKeepsTheCursorBehindIt) {
    CGEdit digits;
    QTest::keyClicks(&digits, "6551");
    EXPECT_EQ(digits.text(), "6551");
    CNGTEdit signedDigits;
    QTest::keyClicks(&signedDigits, "-11223");
    EXPECT_EQ(signedDigits.text(), "-11223");
    EXPECT_EQ(signedDigits.cursorPosition(), 6);
}

TEST(FilteredEdits, SignedFieldTakesAnEighthCharacterOnlyBesideALeadingSign) {
    CNGTEdit edit;
    QTest::keyClicks(&edit, "1234567");
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Minus);
    EXPECT_EQ(edit.text(), "-1234567");
    // The sign becomes the top bit and the seven digits fill the lower 28 bits, one hex digit
    // each.
    EXPECT_EQ(edit.GetValue(), 0x81234567u);

    edit.setText("");
    QTest::keyClicks(&edit, "90000000");
    EXPECT_EQ(edit.text(), "9000000");
    EXPECT_EQ(edit.SetValue(edit.GetValue()), "9000000");  // no sign bit from an eighth digit
}

TEST(FilteredEdits, SignedFieldWarnsOfALaterMinusSignThroughThePrompts) {
    test::ScriptedPrompts prompts;  // fails on any box not scripted here
    CNGTEdit edit;
    edit.setPrompts(&prompts);
    QTest::keyClick(&edit, Qt::Key_1);
    prompts.expectBox(kMinusNotFirst);
    QTest::keyClick(&edit, Qt::Key_Minus);
    EXPECT_TRUE(prompts.done());
    // The whole text is checked after each insertion, so typing a harmless 2 raises the box again
    // while the earlier minus is still there.
    prompts.expectBox(kMinusNotFirst);
    QTest::keyClick(&edit, Qt::Key_2);
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(edit.text(), "1-2");  // the character stays
    // The misplaced minus counts as a zero digit: 1, 0, 2 gives 0x102.
    EXPECT_EQ(edit.GetValue(), 0x102u);

    // One box for a pasted text, however many signs it holds.
    edit.setText("");
    prompts.expectBox(kMinusNotFirst);
    pasteByKey(edit, "1-2-3");
    EXPECT_TRUE(prompts.done());
    EXPECT_EQ(edit.text(), "1-2-3");

    // Text set by code passes the filter unseen, so the bad format first shows when the value is
    // read, which raises the box and yields 0.
    edit.setText("-1a");
    prompts.expectBox(kBadFormat);
    EXPECT_EQ(edit.GetValue(), 0u);
    prompts.verify();
    EXPECT_EQ(prompts.shown,
              (std::vector<std::string>{"box " + kMinusNotFirst, "box " + kMinusNotFirst,
                                        "box " + kMinusNotFirst, "box " + kBadFormat}));
}

TEST(FilteredEdits, ValuesThroughTheValueLogic) {
    CGEdit digits;
    EXPECT_EQ(digits.SetValue(0x1234567), "1234567");
    digits.setText("9000000");
    EXPECT_EQ(digits.GetValue(), 0x611392u);

    CNGTEdit signedDigits;
    // The top bit turns into the minus, and the remaining 0x120 is shown without leading zeros.
    EXPECT_EQ(signedDigits.SetValue(0x80000120), "-120");
    EXPECT_EQ(signedDigits.GetValue(), 0x80000120u);

    COctEdit octal;
    // 3 x 512 + 2 x 64 = 1664.
    EXPECT_EQ(octal.SetValue(1664), "3200");
    EXPECT_EQ(octal.GetValue(), 1664);
    // All 32 bits set: a leading 3 for two bits and ten sevens for the other thirty.
    EXPECT_EQ(octal.SetValue(-1), "37777777777");
    // The leading 4 stands for 4 x 8^10 = 2^32, so cutting the number to 32 bits would leave just
    // 1664.
    octal.setText("40000003200");  // eleven digits past 32 bits: no value, not 1664
    EXPECT_EQ(octal.GetValue(), std::nullopt);
}

TEST(FilteredEdits, EveryLossOfFocusIsReportedEditedOrNot) {
    QDialog dialog;
    auto* first = new COctEdit(&dialog);
    auto* second = new CGEdit(&dialog);
    first->setGeometry(0, 0, 80, 20);
    second->setGeometry(0, 30, 80, 20);
    dialog.show();
    dialog.activateWindow();
    // Focus events need an active window; the spies are attached only afterwards, so activation
    // itself is not counted.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QSignalSpy firstLost(first, &FilteredEdit::focusLost);
    QSignalSpy secondLost(second, &FilteredEdit::focusLost);

    first->setFocus(Qt::TabFocusReason);
    second->setFocus(Qt::TabFocusReason);  // nothing typed
    first->setFocus(Qt::MouseFocusReason);
    second->setFocus(Qt::MouseFocusReason);
    // The focus ends in the second edit, which has therefore been left only once.
    EXPECT_EQ(firstLost.count(), 2);
    EXPECT_EQ(secondLost.count(), 1);
}

// A box over the field's window takes the focus and gives it back: the field was never left, so
// a leave check that shows a box is not run again by its own box.
TEST(FilteredEdits, AFocusTakenByAnotherWindowIsNoLeaving) {
    QDialog dialog;
    auto* field = new CGEdit(&dialog);
    auto* next = new CGEdit(&dialog);
    next->move(0, 30);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus(Qt::TabFocusReason);
    QSignalSpy lost(field, &FilteredEdit::focusLost);

    QDialog box(&dialog);
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.isActiveWindow(); }));
    // Proves that the field did lose the focus, without which the zero count below would show
    // nothing.
    EXPECT_FALSE(field->hasFocus());
    box.hide();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    EXPECT_EQ(lost.count(), 0);

    // Moving to a neighbour in the same dialog does count, so the spy is shown to work.
    next->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(lost.count(), 1);
}

// The shown text is the edit's value on the accessibility bus, never its name (which its
// dialog gives it from the caption).
TEST(FilteredEdits, TheShownTextIsTheAccessibleValueNotTheName) {
    COctEdit edit;
    edit.setAccessibleName("Slot 0:");
    edit.SetValue(1664);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(access, nullptr);
    ASSERT_NE(access->textInterface(), nullptr);
    EXPECT_EQ(access->textInterface()->text(0, 4), "3200");
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_1);
    // The interface was fetched before the key press, so it must read the live text and not a
    // copy.
    EXPECT_EQ(access->textInterface()->text(0, access->textInterface()->characterCount()), "32001");
    EXPECT_EQ(access->text(QAccessible::Name), "Slot 0:");
}

}  // namespace
}  // namespace merix::ui
