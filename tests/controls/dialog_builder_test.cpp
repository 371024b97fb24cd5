/*
 * Builds Qt dialogs from dialog templates and checks the result: widget classes, ids, pixel
 * geometry, stacking, tab order, fonts, accessible texts and translation. The first part uses
 * small templates declared here, whose expected numbers can be worked out by hand; the later part
 * runs the program's own templates and the shipped English file through the same calls. In each
 * test buildDialog comes first, then look-ups by id or by template position, then localizeDialog
 * where texts are to change. Template position matters throughout: dialogControls returns the
 * controls in template order, so index i of one matches index i of the other.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "app/text_service.h"
#include "controls/blink_label.h"
#include "controls/dialog_builder.h"
#include "controls/filtered_edit.h"
#include "controls/image_static.h"
#include "controls/list_box.h"
#include "controls/static_ext.h"
#include "resources/ids.h"
#include "resources/message_ids.h"
#include "support/scripted_prompts.h"

namespace merix::ui {
namespace {

using K = ControlKind;

// A piece of a main window: two frames (the second listed after what it holds), captions with
// their values, an edit, a list, buttons and a line without an id.
constexpr ControlTemplate kControls[] = {
    {kNoId, K::etchedLine, {0, 42, 469, 1}, ""},
    {1030, K::groupBox, {32, 65, 92, 153}, "当前PLC"},
    {1024, K::text, {38, 80, 36, 8}, "PLC类型:"},
    {1021, K::text, {76, 79, 44, 10}, "....", style::kSunken},
    {1026, K::text, {38, 95, 36, 8}, "通讯状态:"},
    {1023, K::blinkLabel, {76, 94, 44, 10}, "....", style::kNotify | style::kCentre},
    {1003, K::pushButton, {40, 190, 76, 14}, "选择连接"},
    {1107, K::listBox, {38, 232, 80, 60}, "", style::kVScroll},
    {1195, K::text, {135, 80, 40, 8}, "Slot 0:   R"},
    {1103, K::octalEdit, {176, 78, 40, 12}, "0", style::kDisabled},
    {1104, K::digitEdit, {176, 94, 40, 12}, ""},
    {kNoId, K::groupBox, {129, 65, 193, 58}, "模块起始地址"},
    {1076, K::picture, {330, 70, 100, 40}, ""},
    {1115, K::colourLabel, {330, 120, 60, 10}, "相同"},
    {1185, K::dropDownList, {330, 140, 60, 80}, ""},
    {1071, K::defaultButton, {330, 300, 50, 14}, "写入PLC"},
};
// Positions and sizes are in dialog units, which the font turns into pixels, so changing the font
// here changes the expected geometry below. The id 102 also appears in the language file keys and
// in the reported warnings.
constexpr DialogTemplate kDialog{102, "MERIX Config", {"宋体", 9}, 469, 335, kControls};

constexpr ControlTemplate kShellControls[] = {
    {1, K::pushButton, {10, 8, 40, 16}, "OK"},
};
// A second font whose horizontal and vertical scales differ, which would expose a mix-up of the
// two that the first dialog, with 1.5 for both, cannot show.
constexpr DialogTemplate kShellDialog{100, "About", {"MS Shell Dlg", 8}, 180, 60, kShellControls};

// Gives each test a freshly built dialog, so tests may delete, tag or rename controls without
// affecting one another.
class BuiltDialog : public ::testing::Test {
  protected:
    BuiltDialog() { buildDialog(dialog, kDialog, &prompts); }

    QWidget* at(int id) const { return findControl(dialog, id); }
    static QString accessible(QWidget* widget, QAccessible::Text text) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(text) : QStringLiteral("<none>");
    }

    // Declared before the dialog and so destroyed after it: the edits in the dialog keep a pointer
    // to these prompts.
    test::ScriptedPrompts prompts;
    QDialog dialog;
};

// The id is readable in three ways that must agree: controlId, the controlId property and the
// object name, which is the letter c followed by the id.
TEST_F(BuiltDialog, EveryControlIsADirectChildTaggedWithItsIdInTemplateOrder) {
    const std::vector<QWidget*> controls = dialogControls(dialog);
    // Fatal on a mismatch, since the loop indexes the template with the positions of the built
    // controls.
    ASSERT_EQ(controls.size(), std::size(kControls));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(kControls[i].id);
        EXPECT_EQ(controls[i]->parentWidget(), &dialog);
        EXPECT_EQ(controlId(*controls[i]), kControls[i].id);
        EXPECT_EQ(controls[i]->property("controlId").toInt(), kControls[i].id);
        EXPECT_EQ(controls[i]->objectName(), QStringLiteral("c%1").arg(kControls[i].id));
    }
    EXPECT_EQ(controls[0]->objectName(), "c-1");
    EXPECT_EQ(at(1103), controls[9]);
    EXPECT_EQ(at(kNoId), controls[0]);  // the first of those without an id
    EXPECT_EQ(at(4711), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "MERIX Config");
}

// The warnings Qt reports while it lives.
class CapturedWarnings {
  public:
    // Replaces the handler of the whole process, so while this object lives messages go to record
    // and not to the previous handler. The destructor must put the old one back or later tests
    // would lose their output.
    CapturedWarnings() { previous_ = qInstallMessageHandler(&CapturedWarnings::record); }
    ~CapturedWarnings() {
        qInstallMessageHandler(previous_);
        lines().clear();
    }
    // Static because Qt takes a plain function as its handler, which has no object to store into.
    // The list is therefore shared by all instances and emptied on destruction, so two of them
    // should not live at once.
    static std::vector<QString>& lines() {
        static std::vector<QString> seen;
        return seen;
    }

  private:
    // Other message types are dropped, so the counts checked in the test are of warnings alone.
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            lines().push_back(text);
    }
    QtMessageHandler previous_;
};

// The index of a built dialog follows what happens to its controls after the build: run-time
// controls tagged, re-tagged, destroyed, tagged before they joined the dialog or moved away.
TEST_F(BuiltDialog, LookUpsFollowControlsTaggedChangedAndDestroyedAfterTheBuild) {
    CapturedWarnings warnings;
    auto* first = new QLabel("first", &dialog);
    auto* second = new QLabel("second", &dialog);
    // Both labels get the same id on purpose: the look-up returns the one tagged first, and the
    // other takes over once that one is re-tagged.
    setControlId(*first, 5000);
    setControlId(*second, 5000);
    EXPECT_EQ(at(5000), first);  // the first tagged of an id
    // Controls tagged at run time are listed behind those of the template, in the order of their
    // tagging.
    std::vector<QWidget*> controls = dialogControls(dialog);
    ASSERT_EQ(controls.size(), std::size(kControls) + 2);
    EXPECT_EQ(controls[std::size(kControls)], first);
    EXPECT_EQ(controls.back(), second);

    setControlId(*first, 5001);  // tagged again: only the new id finds it
    EXPECT_EQ(at(5001), first);
    EXPECT_EQ(at(5000), second);
    // A control made at run time may vanish without a warning; the warnings are empty up to the
    // check further down.
    delete second;
    EXPECT_EQ(at(5000), nullptr);
    EXPECT_EQ(dialogControls(dialog).size(), std::size(kControls) + 1);

    // Without a parent the label belongs to the test. The dialog owns it only between the two
    // setParent calls, which is why it is deleted by hand at the end.
    auto* outsider = new QLabel("outsider");
    setControlId(*outsider, 5002);
    outsider->setParent(&dialog);  // tagged before it joined
    EXPECT_EQ(at(5002), outsider);
    outsider->setParent(nullptr);
    EXPECT_EQ(at(5002), nullptr);
    delete outsider;
    // The call to front on the list is reached only if the check fails, and then the list is not
    // empty.
    EXPECT_TRUE(warnings.lines().empty()) << warnings.lines().front().toStdString();

    // A template control that is gone, or of another kind than asked for, is reported.
    delete at(1103);
    // This look-up and the typed one on the next line each add one warning, in this order, which
    // the indices below rely on.
    EXPECT_EQ(at(1103), nullptr);
    EXPECT_EQ(control<QLabel>(dialog, 1003), nullptr);
    ASSERT_EQ(warnings.lines().size(), 2u);
    EXPECT_EQ(warnings.lines()[0], "dialog 102: control 1103 of its template is gone");
    EXPECT_EQ(warnings.lines()[1], "dialog 102: control 1003 is a QPushButton, not a QLabel");
    EXPECT_EQ(at(4711), nullptr);  // an id nobody has is no template control
    EXPECT_EQ(warnings.lines().size(), 2u);
    // The count is that of the template again by coincidence of two changes: control 1103 is gone,
    // and the label now tagged 5001 has joined.
    EXPECT_EQ(dialogControls(dialog).size(), std::size(kControls));
}

// The typed look-up returns null both for a missing id and for a widget of another class, so a
// non-null result proves existence and class together.
TEST_F(BuiltDialog, EachKindIsItsWidget) {
    EXPECT_NE(control<QFrame>(dialog, kNoId), nullptr);
    EXPECT_NE(control<QGroupBox>(dialog, 1030), nullptr);
    EXPECT_NE(control<QLabel>(dialog, 1024), nullptr);
    EXPECT_NE(control<CBlinkLabel>(dialog, 1023), nullptr);
    EXPECT_NE(control<QPushButton>(dialog, 1003), nullptr);
    EXPECT_NE(control<ListBox>(dialog, 1107), nullptr);
    EXPECT_NE(control<COctEdit>(dialog, 1103), nullptr);
    EXPECT_NE(control<CGEdit>(dialog, 1104), nullptr);
    EXPECT_NE(control<CImageStatic>(dialog, 1076), nullptr);
    EXPECT_NE(control<CStaticExt>(dialog, 1115), nullptr);
    EXPECT_NE(control<QComboBox>(dialog, 1185), nullptr);
    EXPECT_EQ(control<QLabel>(dialog, 1003), nullptr);  // typed look-up checks the kind
    EXPECT_TRUE(control<QPushButton>(dialog, 1071)->isDefault());
    EXPECT_FALSE(at(1103)->isEnabled());
    EXPECT_EQ(control<COctEdit>(dialog, 1103)->text(), "0");
    EXPECT_EQ(control<COctEdit>(dialog, 1103)->prompts(), &prompts);
}

TEST_F(BuiltDialog, DialogUnitsBecomePixelsWithTheTemplateFontsBaseUnits) {
    EXPECT_EQ(dialog.size(), QSize(704, 503));  // 469 x 335 units at 1.5 px
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(at(1103)->geometry(), QRect(264, 117, 60, 18));
    EXPECT_EQ(at(1030)->geometry(), QRect(48, 98, 138, 229));
    EXPECT_EQ(at(kNoId)->geometry(), QRect(0, 63, 704, 2));    // a line is at least 2 px high
    EXPECT_EQ(at(1185)->geometry(), QRect(495, 210, 90, 18));  // a closed drop-down list

    QDialog shell;
    buildDialog(shell, kShellDialog);
    EXPECT_EQ(findControl(shell, 1)->geometry(), QRect(15, 13, 60, 26));  // 1.5 x 1.625
    EXPECT_EQ(shell.size(), QSize(270, 98));

    // 144 DPI is one and a half times 96, so the scale grows from 1.5 to 1.5 * 1.5 = 2.25.
    const PixelsPerUnit dense = dialogUnitScale({"宋体", 9}, 144);
    EXPECT_DOUBLE_EQ(dense.x, 2.25);
    EXPECT_DOUBLE_EQ(dense.y, 2.25);
    const PixelsPerUnit shellScale = dialogUnitScale({"MS Shell Dlg", 8}, 96);
    EXPECT_DOUBLE_EQ(shellScale.x, 1.5);
    EXPECT_DOUBLE_EQ(shellScale.y, 1.625);
    // Edges are converted one by one: neighbours in units stay neighbours in pixels.
    const PixelsPerUnit scale{1.5, 1.625};
    // QRect::right is the last column inside the rectangle, hence the + 1. Unit 2 lies at 3 px; a
    // rounded left edge of 2 plus a rounded width of 2 would end at 4 and overlap the neighbour.
    EXPECT_EQ(toPixels({1, 1, 1, 1}, scale).right() + 1, toPixels({2, 1, 1, 1}, scale).left());
}

// A control made at run time in pixels (at the offscreen screen's 96 DPI) is made as the
// template's are and found like them.
TEST_F(BuiltDialog, ControlsInPixelsAreMadeLikeTheTemplatesAndFoundByTheirId) {
    ControlTemplate list;
    list.id = 7001;
    list.kind = ControlKind::dropDownList;
    list.style = style::kEditable;
    list.rect = {10, 20, 100, 20};
    // The rectangle is taken as pixels, so the geometry comes back unchanged, where the template
    // build would have scaled it.
    QWidget* made = buildControlInPixels(dialog, list);
    EXPECT_EQ(at(7001), made);
    EXPECT_EQ(made->geometry(), QRect(10, 20, 100, 20));
    auto* combo = qobject_cast<QComboBox*>(made);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    // Qt gives an editable combo box a completer of its own, which would complete what the user
    // types from the items; the builder has to remove it.
    EXPECT_EQ(combo->completer(), nullptr);
    combo->addItems({"A", "B"});
    combo->setCurrentIndex(1);
    EXPECT_EQ(accessible(combo, QAccessible::Name), "B");  // no caption: known by its text
    // With a caption, a screen reader hears the caption as name and the text as value; the list
    // of items and the edit stay its children.
    combo->setAccessibleName("滤波时间");
    // The interface is fetched once and asked again after each change, so its answers have to
    // follow the widget's present state and not a copy taken here.
    QAccessibleInterface* bus = QAccessible::queryAccessibleInterface(combo);
    EXPECT_EQ(bus->role(), QAccessible::ComboBox);
    EXPECT_EQ(bus->text(QAccessible::Name), "滤波时间");
    EXPECT_EQ(bus->text(QAccessible::Value), "B");
    ASSERT_EQ(bus->childCount(), 2);
    EXPECT_EQ(bus->child(0)->object(), combo->view());
    EXPECT_EQ(bus->child(1)->object(), combo->lineEdit());
    EXPECT_EQ(bus->indexOfChild(bus->child(1)), 1);
    EXPECT_TRUE(bus->state().editable);
    // Cleared first, so that the name found next can come only from the label's buddy link.
    combo->setAccessibleName({});
    QLabel buddy("最近的文件:", &dialog);  // a caption given as a label's buddy names it too
    buddy.setBuddy(combo);
    EXPECT_EQ(bus->text(QAccessible::Name), "最近的文件:");
    // This text is none of the items, which shows that the value follows the edit line and not the
    // selected item.
    combo->lineEdit()->setText("20ms");
    EXPECT_EQ(bus->text(QAccessible::Value), "20ms");
    ASSERT_NE(bus->textInterface(), nullptr);  // the value as the bus's text
    EXPECT_EQ(bus->textInterface()->text(0, bus->textInterface()->characterCount()), "20ms");

    ControlTemplate edit;
    edit.id = 7002;
    edit.kind = ControlKind::signedDigitEdit;
    edit.style = style::kDisabled;
    edit.rect = {10, 50, 100, 20};
    QWidget* signedEdit = buildControlInPixels(dialog, edit, &prompts);
    EXPECT_NE(qobject_cast<CNGTEdit*>(signedEdit), nullptr);
    EXPECT_FALSE(signedEdit->isEnabled());
    EXPECT_EQ(at(7002), signedEdit);
}

TEST_F(BuiltDialog, TabOrderIsTemplateOrderAndFramesLieBelowWhatTheyHold) {
    std::vector<QWidget*> chain;
    QWidget* first = at(1003);
    // The focus chain is a ring that also runs through inner widgets such as a list's viewport.
    // Only direct children of the dialog that accept focus are collected; the walk ends one step
    // before it returns to its start, or at twenty entries.
    for (QWidget* w = first; chain.size() < 20; w = w->nextInFocusChain()) {
        if (w->parentWidget() == &dialog && w->focusPolicy() != Qt::NoFocus)
            chain.push_back(w);
        if (w->nextInFocusChain() == first)
            break;
    }
    // The disabled edit 1103 keeps its place, since being disabled changes neither the chain nor
    // the focus policy.
    const std::vector<QWidget*> expected{at(1003), at(1107), at(1103),
                                         at(1104), at(1185), at(1071)};
    // Fatal if too short, because the next line takes that many elements from the start of the
    // chain.
    ASSERT_GE(chain.size(), expected.size());
    EXPECT_EQ(std::vector<QWidget*>(chain.begin(), chain.begin() + expected.size()), expected);

    // The second frame comes after its edits in the template, yet does not cover them.
    const QRect edit = at(1103)->geometry();
    // Qt stacks later siblings above earlier ones, so a frame made after its edits would be the
    // widget found at this point unless the builder lowers it.
    EXPECT_EQ(dialog.childAt(edit.center()), at(1103));
    EXPECT_EQ(dialog.childAt(at(1021)->geometry().center()), at(1021));
}

TEST_F(BuiltDialog, TextsAreDrawnInTheCjkFace) {
    // QFontInfo reports the face really used, where the font itself would only repeat what was
    // asked for.
    EXPECT_EQ(QFontInfo(at(1024)->font()).family(), kCjkFace);
    EXPECT_EQ(QFontInfo(at(1103)->font()).family(), kCjkFace);
    EXPECT_EQ(dialog.font().pointSize(), 9);
}

// Labels and buttons are known by their texts, an edit by its caption: its value is its text.
TEST_F(BuiltDialog, AccessibleNamesAreTheShownTextsAndDescriptionsTheCaptionsBeside) {
    EXPECT_EQ(accessible(at(1024), QAccessible::Name), "PLC类型:");
    EXPECT_EQ(accessible(at(1003), QAccessible::Name), "选择连接");
    EXPECT_EQ(accessible(at(1021), QAccessible::Name), "....");
    EXPECT_EQ(accessible(at(1103), QAccessible::Name), "Slot 0:   R");
    // Reads the whole text through the accessible text interface, as a screen reader does, and not
    // from the widget.
    const auto value = [&](int id) {
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(at(id))->textInterface();
        return text ? text->text(0, text->characterCount()) : QString("(no text interface)");
    };
    EXPECT_EQ(value(1103), "0");

    EXPECT_EQ(accessible(at(1021), QAccessible::Description), "PLC类型:");
    EXPECT_EQ(accessible(at(1023), QAccessible::Description), "通讯状态:");
    EXPECT_EQ(accessible(at(1103), QAccessible::Description), "Slot 0:   R");
    // Captions, buttons and controls without a static to their left have none.
    EXPECT_EQ(accessible(at(1024), QAccessible::Description), "");
    EXPECT_EQ(accessible(at(1003), QAccessible::Description), "");
    // The caption of 1103 ends at 88 units and this edit starts at 94, so the two share no row.
    EXPECT_EQ(accessible(at(1104), QAccessible::Description), "");  // its row has no caption
    EXPECT_EQ(accessible(at(1115), QAccessible::Description), "");

    // A label's name and an edit's value follow the texts the window sets; the edit keeps its
    // name.
    control<QLabel>(dialog, 1021)->setText("PA系列");
    // The octal edit shows 1664 as 3200, and that is the value a screen reader gets too.
    control<COctEdit>(dialog, 1103)->SetValue(1664);
    EXPECT_EQ(accessible(at(1021), QAccessible::Name), "PA系列");
    EXPECT_EQ(value(1103), "3200");
    EXPECT_EQ(accessible(at(1103), QAccessible::Name), "Slot 0:   R");
}

// Lists whose letters follow them, as the outputs of the I/O dialog: the caption on the right
// counts only when none stands to the left or above, and only a plain static in the same frame.
constexpr ControlTemplate kRightCaptionControls[] = {
    {1059, K::groupBox, {10, 10, 100, 200}, "Outputs"},
    {1053, K::listBox, {20, 20, 60, 40}, ""},
    {1060, K::text, {84, 22, 10, 8}, "A"},
    {1051, K::listBox, {20, 64, 60, 40}, ""},  // a list right above is no caption
    {1061, K::text, {84, 66, 10, 8}, "B"},
    {1062, K::text, {20, 110, 10, 8}, "L"},
    {1050, K::listBox, {32, 108, 48, 40}, ""},
    {1063, K::text, {84, 110, 10, 8}, "R"},  // the caption on the left wins
    {1052, K::listBox, {20, 152, 48, 40}, ""},
    {1064, K::text, {70, 154, 12, 10}, "0", style::kSunken},  // a value field, not a caption
    {1065, K::text, {84, 154, 10, 8}, "D"},                   // not the nearest on the right
    {1070, K::listBox, {60, 196, 40, 10}, ""},
    {1071, K::text, {115, 197, 8, 8}, "X"},  // outside the frame
};
// The id 129 is the number in the language file key used further down.
constexpr DialogTemplate kRightCaptionDialog{129, "IO", {"宋体", 9},
                                             200, 220,  kRightCaptionControls};

// The nearest static on the right decides. List 1052 has the value field 1064 nearest, so the D
// behind it is not considered and the description stays empty. For list 1070 the X starts at 115
// units, while the frame around the list ends at 10 + 100 = 110.
TEST(CaptionOnTheRight, DescribesAListOnlyWhenNothingStandsLeftOrAbove) {
    QDialog dialog;
    buildDialog(dialog, kRightCaptionDialog);
    const auto description = [&](int id) {
        return findControl(dialog, id)->accessibleDescription();
    };
    EXPECT_EQ(description(1053), "A");
    EXPECT_EQ(description(1051), "B");
    EXPECT_EQ(description(1050), "L");
    EXPECT_EQ(description(1052), "");
    EXPECT_EQ(description(1070), "");
    EXPECT_EQ(description(1060), "");  // a caption is not described

    // A renamed letter renames the description with it.
    QTemporaryDir folder;
    QFile file(folder.filePath("Z4MERIX_L.en"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[String]\r\nIDD129_1060=OUT0\r\n");
    file.close();
    // Only the label's text is in the file; the list's description must be worked out anew from
    // it.
    localizeDialog(dialog, 129, TextService(file.fileName().toStdString()));
    EXPECT_EQ(description(1053), "OUT0");
}

TEST_F(BuiltDialog, ListReportsUserPicksOnly) {
    auto* list = control<ListBox>(dialog, 1107);
    list->addItems({" --Base0 Slot0--", " --Base0 Slot1--"});
    QSignalSpy picks(list, &ListBox::userPicked);
    // A row set by the program emits nothing, so window code can fill and select without handling
    // its own change as a pick.
    list->setCurrentRow(0);
    EXPECT_EQ(picks.count(), 0);

    dialog.show();
    // The clicks below need the laid-out position of the entry, so the window has to be on the
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);  // the same entry again
    // Two picks although the second click left the current row as it was: the signal stands for
    // the user's act, not for a change of row.
    ASSERT_EQ(picks.count(), 2);
    // The signal's first argument is the row, counted from 0.
    EXPECT_EQ(picks[1][0].toInt(), 1);
    QTest::keyClick(list, Qt::Key_Up);
    ASSERT_EQ(picks.count(), 3);
    EXPECT_EQ(picks[2][0].toInt(), 0);
}

// A change of the window's activation repaints the entries only where the palette draws active
// and inactive selections apart.
TEST_F(BuiltDialog, ListRepaintsAtActivationOnlyWhereThePaletteTellsItApart) {
    auto* list = control<ListBox>(dialog, 1107);
    list->addItems({" --Base0 Slot0--"});
    list->setCurrentRow(0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    int paints = 0;
    // Watches the viewport, since a list paints its entries there and not on its own frame.
    // Returning false lets each event go on to the list, so counting does not alter what is
    // painted.
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            *count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(&paints);
    list->viewport()->installEventFilter(&counter);
    for (const bool apart : {false, true}) {
        QPalette palette = list->palette();
        // In the first round the inactive highlight is made equal to the active one, in the second
        // it gets a colour of its own.
        palette.setColor(
            QPalette::Inactive, QPalette::Highlight,
            apart ? QColor(1, 2, 3) : palette.color(QPalette::Active, QPalette::Highlight));
        list->setPalette(palette);
        // Setting the palette causes a repaint itself. It has to be worked off before the counter
        // is reset, or it would be counted as one caused by the activation.
        QCoreApplication::processEvents();
        paints = 0;
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(list->viewport(), &activate);
        // A requested repaint is only queued, so the queue must run before the count is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(paints > 0, apart) << "palette apart: " << apart;
    }
}

// Adds a temporary folder for a language file; the folder and its contents go when the test ends.
class LocalizedDialog : public BuiltDialog {
  protected:
    TextService languageFile(const QByteArray& contents) {
        const QString path = folder.filePath("Z4MERIX_L.en");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return TextService(path.toStdString());
    }
    QTemporaryDir folder;
};

// A key is made of the dialog's id and the control's id. The key for 9999 matches no control and
// the one for dialog 129 belongs elsewhere, so neither may show up: 1026 keeps its template text.
TEST_F(LocalizedDialog, CaptionAndControlsFromTheFileTheRestKeepsItsText) {
    const TextService texts = languageFile(
        "[String]\r\n"
        "IDD102_Title=Main\r\n"
        "IDD102_1024=PLC type:\r\n"
        "IDD102_1003=Select\r\n"
        "IDD102_1021=\r\n"  // empty: keeps the template's text
        "IDD102_-1=X\r\n"
        "IDD102_9999=Nobody\r\n"
        "IDD129_1026=Other dialog\r\n");
    localizeDialog(dialog, 102, texts);

    EXPECT_EQ(dialog.windowTitle(), "Main");
    EXPECT_EQ(controlText(*at(1024)), "PLC type:");
    EXPECT_EQ(controlText(*at(1003)), "Select");
    EXPECT_EQ(controlText(*at(1021)), "....");
    EXPECT_EQ(controlText(*at(1026)), "通讯状态:");
    // The id of controls without one is -1, so a single key re-labels all of them, here the line
    // and the second frame. They cannot be told apart by id, hence the look-up by position below.
    for (QWidget* control : dialogControls(dialog)) {
        if (controlId(*control) == kNoId) {
            EXPECT_EQ(controlText(*control), "X") << control->metaObject()->className();
        }
        EXPECT_NE(controlText(*control), "Nobody");
    }
    EXPECT_EQ(static_cast<QGroupBox*>(dialogControls(dialog)[11])->title(), "X");
    // The description follows the re-labelled caption.
    EXPECT_EQ(accessible(at(1021), QAccessible::Description), "PLC type:");
}

// A missing file is no error: the dialog stays as built.
TEST_F(LocalizedDialog, WithoutALanguageFileEverythingKeepsTheTemplateTexts) {
    localizeDialog(dialog, 102, TextService(folder.filePath("missing.en").toStdString()));
    EXPECT_EQ(dialog.windowTitle(), "MERIX Config");
    for (std::size_t i = 0; i < std::size(kControls); ++i)
        EXPECT_EQ(controlText(*dialogControls(dialog)[i]), QString::fromUtf8(kControls[i].text))
            << kControls[i].id;
}

// The program's own templates.
TEST(DialogTemplates, EveryTemplateBuildsWithEachControlInsideItsDialog) {
    // Without this an empty list of templates would let the loop pass having checked nothing.
    ASSERT_FALSE(dialogTemplates().empty());
    for (const DialogTemplate* dialogTemplate : dialogTemplates()) {
        SCOPED_TRACE(dialogTemplate->id);
        QDialog dialog;
        buildDialog(dialog, *dialogTemplate);
        const std::vector<QWidget*> controls = dialogControls(dialog);
        ASSERT_EQ(controls.size(), dialogTemplate->controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const ControlTemplate& c = dialogTemplate->controls[i];
            SCOPED_TRACE(c.id);
            EXPECT_EQ(controlId(*controls[i]), c.id);
            if (c.id != kNoId) {
                // The look-up returns the first control with an id, so this fails if a template
                // uses one id twice.
                EXPECT_EQ(findControl(dialog, c.id), controls[i]);
            }
            // Both rectangles are in the dialog's own coordinates, so the check covers all four
            // edges after rounding to pixels.
            EXPECT_TRUE(dialog.rect().contains(controls[i]->geometry()))
                << controls[i]->geometry().x() << "," << controls[i]->geometry().y() << " "
                << controls[i]->geometry().width() << "x" << controls[i]->geometry().height();
        }
    }
}

class MainWindowTemplate : public ::testing::Test {
  protected:
    MainWindowTemplate() { buildDialog(dialog, *findDialogTemplate(dialog_id::kMain)); }
    QString description(int id) const {
        return QAccessible::queryAccessibleInterface(findControl(dialog, id))
            ->text(QAccessible::Description);
    }
    QDialog dialog;
};

// The pairs give a field and the static that must describe it. Expected texts are read from the
// built dialog, so rewording a caption needs no change here, while moving a control can break its
// pair.
TEST_F(MainWindowTemplate, EveryFieldAndLabelIsDescribedByTheCaptionBesideOrAboveIt) {
    const std::pair<int, int> fieldAndCaption[] = {
        {1021, 1024}, {1022, 1025}, {1169, 1192}, {1023, 1026}, {1102, 1193},
        {1103, 1195}, {1104, 1196}, {1105, 1197}, {1106, 1198}, {1093, 1031},
        {1096, 1034}, {1097, 1035}, {1100, 1038}, {1044, 1039}, {1163, 1040},
        {1164, 1041}, {1165, 1043}, {1115, 1199}, {1114, 1200}, {1107, 1027}};
    for (const auto& [field, caption] : fieldAndCaption) {
        SCOPED_TRACE(field);
        const QString captionText = controlText(*findControl(dialog, caption));
        // Keeps two empty texts from passing as a match.
        ASSERT_FALSE(captionText.isEmpty());
        if (field == 1107)  // the slot list's frame title is no static beside it
            EXPECT_EQ(description(field), "");
        else
            EXPECT_EQ(description(field), captionText);
        EXPECT_EQ(description(caption), "");  // a caption describes, it is not described
    }
    EXPECT_EQ(description(1021), "PLC类型:");
}

// The banner has no id check here; it is found as the first control, so it must stay first in the
// template.
TEST_F(MainWindowTemplate, TheBannerIsItsPictureAtItsOwnSizeAboveTheLine) {
    auto* banner = qobject_cast<CImageStatic*>(dialogControls(dialog).front());
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->naturalSize());
    EXPECT_EQ(banner->resourceId(), bitmap_id::kMainBanner);
    EXPECT_EQ(banner->geometry(), QRect(0, 0, 704, 63));
    // At its own size the picture must fit the box, or its lower part would be cut off.
    EXPECT_LE(banner->bitmap().deviceIndependentSize().height(), 63);
    const QImage shown = banner->grab().toImage();
    const QImage picture = banner->bitmap().toImage();
    // A scaled picture would show another part of itself at this point, so one equal pixel away
    // from the corner is taken as proof of its size.
    EXPECT_EQ(shown.pixelColor(40, 30), picture.pixelColor(40, 30));  // unscaled
}

TEST(PulseTemplate, AreasTakeTurnsAndLinesAreLines) {
    const DialogTemplate& pulse = *findDialogTemplate(dialog_id::kPulse);
    QDialog dialog;
    buildDialog(dialog, pulse);
    // Controls marked as always shown belong to no area and are left out. The set sorts the rest,
    // so its first and last elements are the two areas.
    std::set<int> areas;
    for (const ControlTemplate& c : pulse.controls)
        if (c.area != kAlwaysShown)
            areas.insert(c.area);
    ASSERT_EQ(areas.size(), 2u);
    const int first = *areas.begin(), second = *areas.rbegin();
    // Asks isHidden and not isVisible, because the dialog itself is not shown here and isVisible
    // would be false for all its children.
    const auto shownIn = [&](int area) {
        bool all = true;
        for (std::size_t i = 0; i < pulse.controls.size(); ++i)
            if (pulse.controls[i].area == area)
                all = all && !dialogControls(dialog)[i]->isHidden();
        return all;
    };
    const auto hiddenIn = [&](int area) {
        bool all = true;
        for (std::size_t i = 0; i < pulse.controls.size(); ++i)
            if (pulse.controls[i].area == area)
                all = all && dialogControls(dialog)[i]->isHidden();
        return all;
    };
    // After the build neither area is shown, so a window has to call showArea before the user can
    // see one of them.
    EXPECT_TRUE(hiddenIn(first) && hiddenIn(second));
    showArea(dialog, first);
    EXPECT_TRUE(shownIn(first) && hiddenIn(second));
    // Showing an area hides the other, so the caller need not hide the first by hand.
    showArea(dialog, second);
    EXPECT_TRUE(hiddenIn(first) && shownIn(second));

    for (std::size_t i = 0; i < pulse.controls.size(); ++i) {
        if (pulse.controls[i].kind != ControlKind::verticalLine)
            continue;
        auto* line = qobject_cast<QFrame*>(dialogControls(dialog)[i]);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->frameShape(), QFrame::VLine);
    }
}

// Every dialog re-labelled by the shipped English file: each text the file names, the rest as
// built.
TEST(ShippedLanguageFile, EveryDialogTakesItsTextsAndItsFieldsTheirNewCaptions) {
    // The folder is a string literal supplied by a macro, which the compiler joins with the file
    // name.
    const TextService english(MERIX_LANGUAGE_FOLDER "/Z4MERIX_L.en");
    for (const DialogTemplate* dialogTemplate : dialogTemplates()) {
        SCOPED_TRACE(dialogTemplate->id);
        QDialog dialog;
        buildDialog(dialog, *dialogTemplate);
        localizeDialog(dialog, dialogTemplate->id, english);
        const auto title = english.dialogTitle(dialogTemplate->id);
        // Each template needs a title in the English file, unlike its controls, which fall back to
        // the template's text when the file has none for them.
        ASSERT_TRUE(title.has_value());
        EXPECT_EQ(dialog.windowTitle(), QString::fromStdString(*title));
        const std::vector<QWidget*> controls = dialogControls(dialog);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const ControlTemplate& c = dialogTemplate->controls[i];
            const std::string expected =
                english.controlText(dialogTemplate->id, c.id).value_or(std::string(c.text));
            EXPECT_EQ(controlText(*controls[i]).toStdString(), expected) << c.id;
        }
    }
    QDialog main;
    buildDialog(main, *findDialogTemplate(dialog_id::kMain));
    localizeDialog(main, dialog_id::kMain, english);
    EXPECT_EQ(findControl(main, 1021)->accessibleDescription(), "PLC type:");
    EXPECT_EQ(findControl(main, 1103)->accessibleDescription(), "Slot 0:   R");

    // A banner says what it shows in the language the dialog was localized in, then in another.
    QDialog io;
    buildDialog(io, *findDialogTemplate(dialog_id::kIoAssign));
    const auto banners = io.findChildren<CImageStatic*>();
    ASSERT_EQ(banners.size(), 1);
    // Taken before the first localizing, so it is the name the build itself gave; the last check
    // compares with it.
    const QString chinese = banners.front()->accessibleName();
    localizeDialog(io, dialog_id::kIoAssign, english);
    EXPECT_EQ(banners.front()->accessibleName(), "Banner IO CONFIG");
    EXPECT_EQ(banners.front()->accessibleDescription().toStdString(),
              english.loadMessage(msg::kBannerDescription));
    // Localizing again must replace the English name, so the name cannot be set just once at the
    // build or at the first localizing.
    localizeDialog(io, dialog_id::kIoAssign, textService());
    EXPECT_EQ(banners.front()->accessibleName(), chinese);
}

}  // namespace
}  // namespace merix::ui
