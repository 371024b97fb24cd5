// Every dialog of the program, rendered offscreen with the CJK face the package installs, in the
// built-in Chinese and in English: each control's text must fit the room its widget draws it in,
// measured with the font that draws it. Labels (one line, or wrapped onto as many lines as the
// box holds), buttons, frame titles, every item of a drop-down in the closed box and in its open
// list, every list entry, the chooser's cells; the texts a field shows at run time are tried one
// by one (the status line with each of its messages). Controls inside a frame keep off its lines,
// and a banner reaches the right edge of its dialog.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/text_service.h"
#include "controls/dialog_builder.h"
#include "controls/image_static.h"
#include "ferrum_chooser/chooser_rows.h"
#include "ferrum_chooser/link_chooser.h"
#include "ioassign/io_assign_dialog.h"
#include "mainwindow/file_operations_dialog.h"
#include "mainwindow/io_dialog_opener.h"
#include "mainwindow/main_window.h"
#include "mainwindow/run_mode_dialog.h"
#include "pulse/pulse_dialog.h"
#include "pulse/pwm_dialog.h"
#include "resources/ids.h"
#include "resources/message_ids.h"
#include "startup/about_box.h"
#include "support/fake_plc.h"
#include "support/scripted_prompts.h"
#include "support/widget_test.h"
#include "transfer/plc_map.h"

namespace merix::test {
namespace {

QString withoutMnemonic(QString text) {
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

// A control's rectangle in its dialog's client pixels, also inside a group of controls.
QRect inDialog(const QWidget& w) {
    return QRect(w.mapTo(w.window(), QPoint(0, 0)), w.size());
}

// The dialog's controls: its children, and those of its groups in place of the groups.
QList<QWidget*> controlsOf(const QWidget& dialog) {
    QList<QWidget*> controls;
    for (QWidget* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<ui::ControlGroup*>(w))
            controls += w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        else
            controls.push_back(w);
    }
    return controls;
}

std::string describe(const QWidget& w) {
    const QWidget* dialog = w.window();
    const QRect g = inDialog(w);
    return dialog->objectName().toStdString() + " control " + std::to_string(ui::controlId(w)) +
           " (" + w.metaObject()->className() + " at " + std::to_string(g.x()) + "," +
           std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
           std::to_string(g.height()) + ")";
}

// Collects what does not fit, one line per fault, so that one run names every fault.
class Faults {
  public:
    void add(const QWidget& w, const QString& text, const std::string& why) {
        lines_.push_back(describe(w) + " \"" + text.toStdString() + "\": " + why);
    }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

std::string pixels(int need, int room) {
    return "needs " + std::to_string(need) + " px, has " + std::to_string(room);
}

// The rectangle a label draws its text in, as the label itself works it out: its contents less
// its margin, and less the indent that a framed label keeps on its aligned sides.
QRect labelTextRect(const QLabel& label) {
    QRect r = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(),
                                            -label.margin());
    int indent = label.indent();
    if (indent < 0 && label.frameWidth() > 0)
        indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment a = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
        if (a & Qt::AlignLeft)
            r.setLeft(r.left() + indent);
        if (a & Qt::AlignRight)
            r.setRight(r.right() - indent);
        if (a & Qt::AlignTop)
            r.setTop(r.top() + indent);
        if (a & Qt::AlignBottom)
            r.setBottom(r.bottom() - indent);
    }
    return r;
}

// A label: one line across its width, or wrapped onto the lines its height holds.
void checkLabel(const QLabel& label, const QString& text, Faults& faults) {
    if (text.isEmpty() || qobject_cast<const ui::CImageStatic*>(&label))
        return;
    const QRect room = labelTextRect(label);
    const QFontMetrics metrics = label.fontMetrics();
    if (label.wordWrap()) {
        const QRect needed =
            metrics.boundingRect(room, int(label.alignment()) | Qt::TextWordWrap, text);
        if (needed.width() > room.width())
            faults.add(label, text,
                       "a word is wider than the box: " + pixels(needed.width(), room.width()));
        if (needed.height() > room.height())
            faults.add(
                label, text,
                "its lines are taller than the box: " + pixels(needed.height(), room.height()));
        return;
    }
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        const int width = metrics.horizontalAdvance(line);
        if (width > room.width())
            faults.add(label, line, pixels(width, room.width()));
    }
}

void checkButton(const QPushButton& button, Faults& faults) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect room =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const QString text = withoutMnemonic(button.text());
    const int width = button.fontMetrics().horizontalAdvance(text);
    if (width > room.width())
        faults.add(button, text, pixels(width, room.width()));
}

// The frame draws its title from x 6 with 2 px on either side.
void checkFrameTitle(const QGroupBox& frame, Faults& faults) {
    const QString title = withoutMnemonic(frame.title());
    if (title.isEmpty())
        return;
    const int width = 6 + frame.fontMetrics().horizontalAdvance(title) + 4;
    if (width > frame.width())
        faults.add(frame, title, pixels(width, frame.width()));
}

// Where the item's drawing ends when the list's own delegate paints it on a wide row: the
// delegates of drop-down lists lay their text out in a style of their own (a menu item's check
// column, margins), and some draw past their text rectangle.
int drawnRight(QAbstractItemView& view, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    constexpr int kWide = 1000;
    const int height = std::max(view.visualRect(index).height(), option.fontMetrics.height());
    option.rect = QRect(0, 0, kWide, height);
    QImage row(kWide, height, QImage::Format_ARGB32);
    row.fill(Qt::magenta);
    {
        QPainter painter(&row);
        view.itemDelegate()->paint(&painter, option, index);
    }
    // The row's own background is what its far end shows.
    for (int x = kWide - 2; x >= 0; --x)
        for (int y = 0; y < height; ++y)
            if (row.pixel(x, y) != row.pixel(kWide - 1, y))
                return x + 1;
    return 0;
}

// The edit field of a closed drop-down holds every item, and its open list shows each whole.
void checkDropDown(QComboBox& box, Faults& faults) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, &box);
    // The label is drawn 1 px in from either side; an edit keeps its own margins of 2 px.
    const int room = field.width() - (box.isEditable() ? 4 : 2);
    for (int i = 0; i < box.count(); ++i) {
        const int width = box.fontMetrics().horizontalAdvance(box.itemText(i));
        if (width > room)
            faults.add(box, box.itemText(i), "closed box " + pixels(width, room));
    }
    if (box.count() == 0)
        return;
    box.showPopup();
    QAbstractItemView* view = box.view();
    const int viewport = view->viewport()->width();
    for (int i = 0; i < box.count(); ++i) {
        const int right = drawnRight(*view, box.model()->index(i, box.modelColumn()));
        if (right > viewport)
            faults.add(box, box.itemText(i), "open list " + pixels(right, viewport));
    }
    box.hidePopup();
}

// Each entry fits the list's width; a list without a scroll bar shows all of them.
void checkList(const QListWidget& list, Faults& faults) {
    const int viewport = list.viewport()->width();
    int rowsHeight = 0;
    for (int i = 0; i < list.count(); ++i) {
        const QModelIndex index = list.model()->index(i, 0);
        const int width = list.sizeHintForIndex(index).width();
        if (width > viewport)
            faults.add(list, list.item(i)->text(), pixels(width, viewport));
        rowsHeight += list.sizeHintForIndex(index).height();
    }
    if (list.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
        rowsHeight > list.viewport()->height())
        faults.add(list, QString::number(list.count()) + " entries",
                   "no scroll bar, and they are taller than the list: " +
                       pixels(rowsHeight, list.viewport()->height()));
}

// Each cell and each column title fits its column.
void checkTree(const QTreeWidget& tree, Faults& faults) {
    const QHeaderView& header = *tree.header();
    const int margin = tree.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int column = 0; column < tree.columnCount(); ++column) {
        const int room = tree.columnWidth(column);
        const QString title = tree.headerItem()->text(column);
        const int titleWidth = header.fontMetrics().horizontalAdvance(title) + 2 * margin;
        if (titleWidth > room)
            faults.add(tree, title, "column title " + pixels(titleWidth, room));
        for (int row = 0; row < tree.topLevelItemCount(); ++row) {
            const QModelIndex index = tree.model()->index(row, column);
            // The first column gives room to the tree's indentation too.
            const int width = tree.sizeHintForIndex(index).width() +
                              (column == 0 && tree.rootIsDecorated() ? tree.indentation() : 0);
            if (width > room)
                faults.add(tree, tree.topLevelItem(row)->text(column), pixels(width, room));
        }
    }
}

// An edit's text, and the widest value its length limit lets the user type.
void checkEdit(const QLineEdit& edit, Faults& faults) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    const QMargins margins = edit.textMargins();
    const int room =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).width() -
        margins.left() - margins.right() - 4;  // the edit's own 2 px a side
    QStringList texts{edit.text()};
    if (edit.maxLength() <= 12)
        texts.push_back(QString(edit.maxLength(), QLatin1Char('8')));
    for (const QString& text : texts) {
        const int width = edit.fontMetrics().horizontalAdvance(text);
        if (width > room)
            faults.add(edit, text, pixels(width, room));
    }
}

bool isDecoration(const QWidget& w) {
    auto* frame = qobject_cast<const QFrame*>(&w);
    return qobject_cast<const QGroupBox*>(&w) || (frame && (frame->frameShape() == QFrame::HLine ||
                                                            frame->frameShape() == QFrame::VLine));
}

// A control whose middle lies in a frame stays clear of the frame's lines: the frame draws an
// etched rectangle, two pixels thick, whose top edge runs through the middle of the title's line.
void checkInsideFrames(const QWidget& dialog, Faults& faults) {
    const QList<QGroupBox*> frames = dialog.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* w : controlsOf(dialog)) {
        if (!w->isVisible() || isDecoration(*w))
            continue;
        const QRect place = inDialog(*w);
        const QGroupBox* smallest = nullptr;
        for (const QGroupBox* frame : frames) {
            if (frame->isVisible() && frame->geometry().contains(place.center()) &&
                (!smallest ||
                 frame->width() * frame->height() < smallest->width() * smallest->height()))
                smallest = frame;
        }
        if (!smallest)
            continue;
        const QRect inner =
            smallest->geometry().adjusted(2, smallest->fontMetrics().height() / 2 + 2, -2, -2);
        if (!inner.contains(place))
            faults.add(*w, ui::controlText(*w),
                       "sits on the lines of the frame at " + std::to_string(smallest->x()) + "," +
                           std::to_string(smallest->y()));
    }
}

// A banner (a picture drawn at its own size from the top-left corner) spans its dialog.
void checkBanners(QWidget& dialog, Faults& faults) {
    for (ui::CImageStatic* banner :
         dialog.findChildren<ui::CImageStatic*>(Qt::FindDirectChildrenOnly)) {
        if (!banner->naturalSize() || banner->bitmap().isNull())
            continue;
        if (banner->geometry().left() != 0 || banner->geometry().right() + 1 < dialog.width()) {
            faults.add(*banner, {},
                       "the banner ends " +
                           std::to_string(dialog.width() - banner->geometry().right() - 1) +
                           " px short of the dialog's right edge");
            continue;
        }
        // And its painting, not only its area: the right edge shows the band, not the face.
        const QImage shown = banner->grab().toImage();
        const QImage picture = banner->bitmap().toImage();
        const int y = picture.height() / 2;
        if (shown.width() > picture.width() &&
            shown.pixelColor(shown.width() - 1, y) != picture.pixelColor(picture.width() - 1, y))
            faults.add(*banner, {}, "the band stops where the picture ends");
    }
}

// Every visible control of the dialog with the text it shows now.
void checkShown(QWidget& dialog, Faults& faults) {
    for (QWidget* w : controlsOf(dialog)) {
        if (!w->isVisible())
            continue;
        if (qobject_cast<QLabel*>(w))
            continue;  // below, with the labels inside other controls
        if (auto* button = qobject_cast<QPushButton*>(w))
            checkButton(*button, faults);
        else if (auto* frame = qobject_cast<QGroupBox*>(w))
            checkFrameTitle(*frame, faults);
        else if (auto* box = qobject_cast<QComboBox*>(w))
            checkDropDown(*box, faults);
        else if (auto* list = qobject_cast<QListWidget*>(w))
            checkList(*list, faults);
        else if (auto* tree = qobject_cast<QTreeWidget*>(w))
            checkTree(*tree, faults);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            checkEdit(*edit, faults);
    }
    // The labels of the dialog and those inside its composite controls (the motion preview).
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisible())
            checkLabel(*label, label->text(), faults);
    checkInsideFrames(dialog, faults);
    checkBanners(dialog, faults);
}

QString message(int id) {
    return QString::fromStdString(loadMessage(id));
}

// The texts a field of a dialog shows at run time, by message id or as they stand.
struct RunTimeTexts {
    int controlId;
    std::vector<int> messages;
    QStringList literal = {};
};

// Puts each run-time text into its field in turn and checks it there.
void checkRunTimeTexts(QWidget& dialog, const std::vector<RunTimeTexts>& table, Faults& faults) {
    for (const RunTimeTexts& field : table) {
        auto* label = ui::control<QLabel>(dialog, field.controlId);
        ASSERT_NE(label, nullptr) << field.controlId;
        const QString before = label->text();
        QStringList texts = field.literal;
        for (int id : field.messages)
            texts.push_back(message(id));
        for (const QString& text : texts) {
            label->setText(text);
            checkLabel(*label, text, faults);
        }
        label->setText(before);
    }
}

void expectNoFaults(const Faults& faults) {
    for (const std::string& line : faults.lines())
        ADD_FAILURE() << line;
}

// Runs `act` on the modal dialog that the next call opens, then closes it.
void whenShown(std::function<void(QWidget&)> act) {
    QTimer::singleShot(0, [act] {
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr) << "no dialog open";
        act(*shown);
        shown->close();
    });
}

// Shows a dialog that is not modal and checks it as it is now.
void showAndCheck(QWidget& dialog, const char* name, Faults& faults) {
    dialog.setObjectName(name);
    dialog.show();
    QCoreApplication::processEvents();
    checkShown(dialog, faults);
}

std::vector<int> range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// Each test runs once with the built-in Chinese texts and once with the English file.
class TextFit : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(ui::kCjkFace)))
            << "the CJK face the package installs";
        const std::string file = GetParam();
        setLanguagePath(file.empty() ? std::string() : MERIX_LANGUAGE_FOLDER "/" + file);
    }
    void TearDown() override { setLanguagePath({}); }

    Faults faults;
};

// The main window on-line, with every text its fields show at run time.
TEST_P(TextFit, MainWindow) {
    class NoIoDialog : public IoDialogOpener {
        void openIoDialog(QWidget*, ModuleConfig&, bool) override {}
    };
    ModuleConfig config;
    FakePlc plc;
    plc.setPlc(90, false, {0});
    for (int s = 0; s < 3; ++s)
        plc.setWord(*slotPointerAddress(90, s), kSlotBaseStart[s]);
    ScriptedPrompts prompts;
    prompts.acceptAnyPause();
    CFileOperate fileOperations;
    NoIoDialog io;
    CModuleConfigDlg window(CModuleConfigDlg::Services{
        config, plc, prompts, fileOperations, io, [](QWidget*) {}, [](QWidget*) {}, {}});
    showAndCheck(window, "main window", faults);
    namespace c = control;
    std::vector<RunTimeTexts> table{
        {c::kSeries, range(msg::kSeries90, msg::kSeries87)},
        {c::kCommInfo, {msg::kCommInfoError, msg::kCommInfoGood}},
        {c::kConnectionState, {msg::kConnectionError, msg::kConnected}},
        {c::kPlcState, {msg::kNoResponse}, {"RUN", "TERM RUN", "STOP", "TERM STOP"}},
        {c::kModuleMode, {}, {"- Run -", "- Stop -"}},
        {c::kScanTime, {}, {"65535 us"}},
        {c::kMaxScanTime, {}, {"65535 us"}},
        {c::kVersion, {}, {"V 65535"}},
        {c::kConsistency, {msg::kDiffers, msg::kSame}},
        // Everything the transfers, the connection and the poll report in the status line.
        {c::kStatusLine,
         [] {
             std::vector<int> ids = range(msg::kWriting, msg::kReadDone);
             for (int id : {msg::kIdle, 1033, 1034, 1035, 1036, 1037, 1044, 1045, 1055, 1138})
                 ids.push_back(id);
             return ids;
         }()},
    };
    for (int k = 0; k < 4; ++k) {
        table.push_back({c::kInputFunction0 + k, {msg::kUnassigned, 1046, 1047, 1048, 1049, 1050}});
        table.push_back({c::kOutputFunction0 + k, {msg::kUnassigned, 1051, 1052, 1053, 1139}});
    }
    checkRunTimeTexts(window, table, faults);
    expectNoFaults(faults);
}

TEST_P(TextFit, AboutBox) {
    AboutBox about({65535, 65535, 65535, 65535});
    showAndCheck(about, "About box", faults);
    expectNoFaults(faults);
}

TEST_P(TextFit, FileOperationsWithEachOutcome) {
    CFileOperate dialog;
    showAndCheck(dialog, "file operations", faults);
    checkRunTimeTexts(dialog, {{control::file::kStatus, range(1060, 1064)}}, faults);
    expectNoFaults(faults);
}

TEST_P(TextFit, RunModeWithBothDescriptions) {
    CInitialDlg dialog;
    showAndCheck(dialog, "run mode", faults);
    checkRunTimeTexts(dialog, {{control::run_mode::kDescription, {1100, 1103, 1104}}}, faults);
    expectNoFaults(faults);
}

// The I/O dialog with the panels of every input function: single-phase counters on all four
// inputs, plain inputs on all four, quadrature counters on A and C.
TEST_P(TextFit, IoDialogWithEachInputPanel) {
    using M = InputMode;
    const std::array<std::array<M, 4>, 3> sets{{
        {M::SinglePhaseCounter, M::SinglePhaseCounter, M::SinglePhaseCounter,
         M::SinglePhaseCounter},
        {M::PlainInput, M::PlainInput, M::PlainInput, M::PlainInput},
        {M::QuadratureCounter, M::Unassigned, M::QuadratureCounter, M::Unassigned},
    }};
    for (const auto& modes : sets) {
        ModuleConfig config;
        for (int k = 0; k < 4; ++k)
            config.inputMode[k] = static_cast<uint32_t>(modes[k]);
        config.countMode = {1, 1, 1, 1};  // hold-time fields enabled
        ScriptedPrompts prompts;
        io::CIOConfig dialog({config, prompts, textService()});
        showAndCheck(dialog, "I/O dialog", faults);
        checkRunTimeTexts(dialog, {{control::io::kSlotCaption, range(1096, 1099), {"------"}}},
                          faults);
    }
    expectNoFaults(faults);
}

// The pulse profile dialog for each channel, with its profile area and with its segment table
// of eight segments at their widest values.
TEST_P(TextFit, PulseDialogInBothAreas) {
    for (uint16_t runMode : {0, 2}) {
        for (int channel : {0, 1}) {
            ModuleConfig config;
            config.pulseChanEnabled[channel] = 1;
            config.pulseMode[channel].runMode = runMode;
            config.pulseMode[channel].segCount = 7;
            // The widest values: the preview's lines for each segment at their longest.
            config.profile[channel].locPosition = 0x8388607;
            config.segSpeed[channel].fill(0x50000);
            config.segPosition[channel].fill(0x8388607);
            ScriptedPrompts prompts;
            pulse::CPulse dialog(config, prompts);
            dialog.setObjectName("pulse dialog");
            whenShown([&](QWidget& shown) { checkShown(shown, faults); });
            dialog.edit(nullptr);
        }
    }
    expectNoFaults(faults);
}

TEST_P(TextFit, PwmDialog) {
    ModuleConfig config;
    config.pwmChanEnabled[0] = 1;
    ScriptedPrompts prompts;
    pulse::CPwmConfig dialog(config, prompts);
    dialog.setObjectName("PWM dialog");
    whenShown([&](QWidget& shown) { checkShown(shown, faults); });
    dialog.edit(nullptr);
    expectNoFaults(faults);
}

TEST_P(TextFit, LinkChooser) {
    const chooser::ChooserTexts texts = [](int id) { return loadMessage(id); };
    chooser::LinkChooser dialog(
        chooser::chooserRows(*chooser::parseLinks("90\tTERM RUN\tin\tPress line 2\n"
                                                  "87\tTERM STOP\tpulled\tLine B\n"
                                                  "124\tRUN\tin\tLine C\n"),
                             texts),
        1, texts);
    showAndCheck(dialog, "link chooser", faults);
    expectNoFaults(faults);
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit, ::testing::Values("", "Z4MERIX_L.en"),
                         [](const auto& info) {
                             return std::string(*info.param ? "English" : "Chinese");
                         });

}  // namespace
}  // namespace merix::test
