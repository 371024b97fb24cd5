#include "controls/dialog_builder.h"

#include <cstdlib>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/text_service.h"
#include "controls/accessible_combo.h"
#include "controls/blink_label.h"
#include "controls/filtered_edit.h"
#include "controls/image_static.h"
#include "controls/list_box.h"
#include "controls/static_ext.h"

namespace merix::ui {

namespace {

constexpr const char* kIdProperty = "controlId";

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// --- captions beside controls

// A static that names what lies beside it: a plain text of its own, not a framed value field.
bool isCaption(const ControlTemplate& c) {
    return c.kind == ControlKind::text && !c.text.empty() &&
           !(c.style & (style::kSunken | style::kBorder));
}

// A text that is empty or framed is a value field and takes a caption itself. Buttons, check boxes
// and radio buttons fall to the default because they carry their own wording.
bool takesCaption(const ControlTemplate& c) {
    switch (c.kind) {
        case ControlKind::text:
            return !isCaption(c);
        case ControlKind::edit:
        case ControlKind::listBox:
        case ControlKind::dropDownList:
        case ControlKind::picture:
        case ControlKind::blinkLabel:
        case ControlKind::colourLabel:
        case ControlKind::digitEdit:
        case ControlKind::signedDigitEdit:
        case ControlKind::octalEdit:
            return true;
        default:
            return false;
    }
}

// These are passed over in the caption search, so a line or decorative picture between a control
// and its caption does not count as the nearest neighbour.
bool isLayoutControl(const ControlTemplate& c) {
    return c.kind == ControlKind::groupBox || c.kind == ControlKind::etchedLine ||
           c.kind == ControlKind::verticalLine || (c.style & style::kNaturalSize);
}

// The right and bottom edges are outside, so a point on the border of two touching frames belongs
// to one of them only.
bool contains(const DialogRect& outer, int x, int y) {
    return x >= outer.x && x < outer.x + outer.width && y >= outer.y && y < outer.y + outer.height;
}

// The smallest frame around the control's centre, -1 for none.
int frameOf(std::span<const ControlTemplate> controls, const DialogRect& r) {
    int best = -1;
    long bestArea = 0;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlTemplate& f = controls[i];
        if (f.kind != ControlKind::groupBox ||
            !contains(f.rect, r.x + r.width / 2, r.y + r.height / 2))
            continue;
        const long area = long(f.rect.width) * f.rect.height;
        // With nested frames the inner one has the smaller area and wins; of two equal ones the
        // earlier in the template stays.
        if (best < 0 || area < bestArea) {
            best = static_cast<int>(i);
            bestArea = area;
        }
    }
    return best;
}

// The shared length of two spans, negative when there is a gap: spans 10..18 and 14..22 give
// min(18, 22) - max(10, 14) = 4.
int overlap(int a, int aLength, int b, int bLength) {
    return std::min(a + aLength, b + bLength) - std::max(a, b);
}

// The caption of control `index`: the nearest control to its left in the same row, else the
// nearest one above it in the same column, when that one is a caption; when neither is, the
// nearest one to its right in the same row, when that one is a caption (letters that follow their
// lists). Only controls of the same frame and area count. -1 for none.
int captionOf(std::span<const ControlTemplate> controls, std::size_t index) {
    const ControlTemplate& self = controls[index];
    if (!takesCaption(self))
        return -1;
    const DialogRect me = occupiedRect(self);
    const int frame = frameOf(controls, me);
    int left = -1, above = -1, right = -1;
    int leftEdge = 0, aboveEdge = 0, rightEdge = 0;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlTemplate& other = controls[i];
        // A neighbour must be visible together with this control: it is in the same area or always
        // shown. Controls of other areas may occupy the same place and would give false
        // neighbours.
        if (i == index || isLayoutControl(other) ||
            (other.area != self.area && other.area != kAlwaysShown))
            continue;
        const DialogRect r = occupiedRect(other);
        if (frameOf(controls, r) != frame)
            continue;
        const int end = r.x + r.width, bottom = r.y + r.height;
        // Same row means that at least half of the lower control's height is shared. A text at y
        // 12, height 8, beside an edit at y 10, height 14, shares 8 units, and 16 >= 8 holds.
        const bool sameRow =
            2 * overlap(r.y, r.height, me.y, me.height) >= std::min(r.height, me.height);
        // Two units of slack here and in the other directions accept rectangles that overlap
        // slightly. The nearest control is kept whatever its kind, so an edit standing in between
        // blocks a caption farther left.
        if (end <= me.x + 2 && sameRow) {
            if (left < 0 || end > leftEdge) {
                left = static_cast<int>(i);
                leftEdge = end;
            }
        } else if (r.x + 2 >= me.x + me.width && sameRow) {
            if (right < 0 || r.x < rightEdge) {
                right = static_cast<int>(i);
                rightEdge = r.x;
            }
        } else if (bottom <= me.y + 2 && me.y - bottom <= 8 &&
                   2 * overlap(r.x, r.width, me.x, me.width) >= std::min(r.width, me.width)) {
            // Only controls at most 8 units above get here, and the one with the lowest bottom
            // edge is the nearest.
            if (above < 0 || bottom > aboveEdge) {
                above = static_cast<int>(i);
                aboveEdge = bottom;
            }
        }
    }
    // Whether the nearest neighbour is a caption is tested only now, after the search is complete;
    // a non-caption on the left still lets the one above be tried, and then the one on the right.
    if (left >= 0 && isCaption(controls[left]))
        return left;
    if (above >= 0 && isCaption(controls[above]))
        return above;
    if (right >= 0 && isCaption(controls[right]))
        return right;
    return -1;
}

// --- creating controls

Qt::Alignment horizontalAlignment(uint32_t bits) {
    // Centring wins when both bits are set.
    if (bits & style::kCentre)
        return Qt::AlignHCenter;
    if (bits & style::kRight)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

void frameLabel(QFrame& label, uint32_t bits) {
    // The sunken bit wins over the border bit; with neither, the label keeps the frame style it
    // already has.
    if (bits & style::kSunken)
        label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else if (bits & style::kBorder)
        label.setFrameStyle(QFrame::Box | QFrame::Plain);
}

// Static texts wrap like the toolkit's statics; a box of one line centres its line, so that the
// substitute face's taller line still shows whole.
void setUpLabel(QLabel& label, const ControlTemplate& c, int heightPx) {
    label.setText(qt(c.text));
    label.setTextFormat(Qt::PlainText);
    // With a font 16 pixels high, a box of 24 pixels counts as one line (24 < 32) and does not
    // wrap, while one of 32 pixels may wrap and starts at the top.
    const bool oneLine = heightPx < 2 * QFontMetrics(label.font()).height();
    const bool centred = (c.style & style::kVCentre) || oneLine;
    label.setAlignment(horizontalAlignment(c.style) | (centred ? Qt::AlignVCenter : Qt::AlignTop));
    label.setWordWrap(!(c.style & style::kVCentre) && !oneLine);
    frameLabel(label, c.style);
}

// A frame as the toolkit's dialogs draw it: an etched rectangle whose top edge runs through the
// middle of the title, so the frame's area starts where the template says and not a title's
// height lower. Its controls are its siblings, drawn above it.
class GroupFrame : public QGroupBox {
  public:
    GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.adjusted(1, 1, 0, 0));
        // A value inside the frame that changes repaints the frame below it: the title, whose
        // shaping is the dear part, only when its strip is to be painted.
        if (title().isEmpty() ||
            !event->region().intersects(QRect(0, 0, width(), metrics.height())))
            return;
        const QRect caption(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
        painter.fillRect(caption, palette().color(QPalette::Window));
        style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                              isEnabled(), title(), QPalette::WindowText);
    }
};

template <class Edit>
Edit* makeEdit(QWidget& parent, Prompts* prompts) {
    auto* edit = new Edit(&parent);
    edit->setPrompts(prompts);
    return edit;
}

// `dialog` is the control's parent: the dialog, or a group of it.
QWidget* createControl(QWidget& dialog, const ControlTemplate& c, Prompts* prompts,
                       const QRect& geometry) {
    switch (c.kind) {
        case ControlKind::pushButton:
        case ControlKind::defaultButton: {
            auto* button = new QPushButton(qt(c.text), &dialog);
            button->setDefault(c.kind == ControlKind::defaultButton);
            return button;
        }
        case ControlKind::groupBox:
            return new GroupFrame(qt(c.text), &dialog);
        case ControlKind::etchedLine:
        case ControlKind::verticalLine: {
            auto* line = new QFrame(&dialog);
            line->setFrameStyle(
                (c.kind == ControlKind::etchedLine ? QFrame::HLine : QFrame::VLine) |
                QFrame::Sunken);
            line->setWindowTitle(qt(c.text));
            return line;
        }
        case ControlKind::text: {
            auto* label = new QLabel(&dialog);
            setUpLabel(*label, c, geometry.height());
            return label;
        }
        case ControlKind::picture: {
            auto* picture = new CImageStatic(&dialog);
            setUpLabel(*picture, c, geometry.height());
            picture->setNaturalSize(c.style & style::kNaturalSize);
            if (c.image != 0)
                picture->LoadBitmap(c.image);
            return picture;
        }
        case ControlKind::blinkLabel: {
            auto* label = new CBlinkLabel(&dialog);
            setUpLabel(*label, c, geometry.height());
            return label;
        }
        case ControlKind::colourLabel: {
            auto* label = new CStaticExt(&dialog);
            setUpLabel(*label, c, geometry.height());
            return label;
        }
        case ControlKind::edit:
            if (c.style & style::kDigitsOnly)
                return makeEdit<DigitsOnlyEdit>(dialog, prompts);
            return new QLineEdit(&dialog);
        case ControlKind::digitEdit:
            return makeEdit<CGEdit>(dialog, prompts);
        case ControlKind::signedDigitEdit:
            return makeEdit<CNGTEdit>(dialog, prompts);
        case ControlKind::octalEdit:
            return makeEdit<COctEdit>(dialog, prompts);
        case ControlKind::listBox: {
            auto* list = new ListBox(&dialog);
            // Every item is one line of the list's font: the view lays the items out from the
            // first one's size instead of asking each for its own at every layout and paint.
            list->setUniformItemSizes(true);
            if (!(c.style & style::kVScroll))
                list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            return list;
        }
        case ControlKind::dropDownList: {
            useCaptionNamedDropDowns();
            auto* combo = new QComboBox(&dialog);
            if (c.style & style::kEditable) {
                combo->setEditable(true);
                combo->setInsertPolicy(QComboBox::NoInsert);
                combo->setCompleter(nullptr);  // the typed text is checked as it stands
            }
            return combo;
        }
        case ControlKind::checkBox:
            return new QCheckBox(qt(c.text), &dialog);
        case ControlKind::radioButton:
            return new QRadioButton(qt(c.text), &dialog);
    }
    return new QWidget(&dialog);
}

void applyStyle(QWidget& widget, const ControlTemplate& c) {
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        edit->setText(qt(c.text));
        edit->setAlignment(horizontalAlignment(c.style) | Qt::AlignVCenter);
        edit->setReadOnly(c.style & style::kReadOnly);
        edit->setTextMargins(0, 0, 0, 0);
    }
    if (c.style & style::kDisabled)
        widget.setEnabled(false);
    if (c.style & style::kHidden)
        widget.setVisible(false);
    if ((c.style & style::kNoTabStop) && widget.focusPolicy() != Qt::NoFocus)
        widget.setFocusPolicy(Qt::ClickFocus);
}

// Lines are at least two pixels thick, so that their etching shows.
QRect fitGeometry(const ControlTemplate& c, QRect geometry) {
    if (c.kind == ControlKind::etchedLine)
        geometry.setHeight(std::max(geometry.height(), 2));
    if (c.kind == ControlKind::verticalLine)
        geometry.setWidth(std::max(geometry.width(), 2));
    return geometry;
}

// --- the controls of a built dialog by id

// Made once by buildDialog, as the dialog's child, and kept up to date as controls are tagged,
// re-tagged, destroyed or moved to another parent, so that a lookup is one hash look-up rather
// than a walk over every child. Template controls keep their template place (and what the
// template says of them: caption, area); controls tagged later follow in the order they were
// tagged. The dialog's own events tell it about children tagged before they joined it.
class ControlIndex : public QObject {
  public:
    ControlIndex(QWidget& dialog, const DialogTemplate& dialogTemplate)
        : QObject(&dialog), dialog_(dialog), templateId_(dialogTemplate.id) {
        setObjectName(QStringLiteral("controlIndex"));
        for (const ControlTemplate& c : dialogTemplate.controls)
            templateIds_.insert(c.id);
        registry().insert(&dialog, this);
    }
    ~ControlIndex() override { registry().remove(&dialog_); }

    static ControlIndex* of(const QWidget& dialog) { return registry().value(&dialog); }

    // A template control at its place, with the template index of its caption and its area.
    void addTemplateControl(QWidget& control, int id, int caption, int area) {
        entries_.push_back(
            {&control, id, static_cast<int>(entries_.size()), caption, area, nullptr});
        place(entries_.size() - 1);
        watch(control);
    }
    // Every template control is in: from now on the dialog's children are watched.
    void finishTemplate() {
        templateSize_ = entries_.size();
        dialog_.installEventFilter(this);
    }

    // `control` was tagged with `id`: a new entry after every other, or its entry re-keyed.
    void tag(QWidget& control, int id) {
        if (const auto at = positionOf(control)) {
            if (entries_[*at].id == id)
                return;
            unplace(*at);
            entries_[*at].id = id;
            place(*at);
            return;
        }
        entries_.push_back({&control, id, -1, -1, kAlwaysShown,
                            qobject_cast<ControlGroup*>(control.parentWidget())});
        place(entries_.size() - 1);
        watch(control);
    }

    QWidget* find(int id) const {
        if (const auto hit = byId_.find(id); hit != byId_.end())
            for (std::size_t at : hit->second)
                if (counts(entries_[at]))
                    return entries_[at].widget;
        if (templateIds_.contains(id))
            qWarning("dialog %d: control %d of its template is gone", templateId_, id);
        return nullptr;
    }
    bool isTemplateId(int id) const { return templateIds_.contains(id); }
    int templateId() const { return templateId_; }

    std::vector<QWidget*> controls() const {
        std::vector<QWidget*> all;
        all.reserve(entries_.size());
        for (const Entry& entry : entries_)
            if (counts(entry))
                all.push_back(entry.widget);
        return all;
    }
    // Each template control that has a caption, with that caption's control.
    template <class Visit>
    void forEachCaptioned(Visit visit) const {
        std::vector<QWidget*> byTemplateIndex(templateSize_, nullptr);
        for (const Entry& entry : entries_)
            if (entry.templateIndex >= 0)
                byTemplateIndex[static_cast<std::size_t>(entry.templateIndex)] = entry.widget;
        for (const Entry& entry : entries_)
            if (entry.caption >= 0 && byTemplateIndex[static_cast<std::size_t>(entry.caption)])
                visit(*entry.widget, *byTemplateIndex[static_cast<std::size_t>(entry.caption)]);
    }
    // Each control of a numbered area, with its area.
    template <class Visit>
    void forEachInArea(Visit visit) const {
        for (const Entry& entry : entries_)
            if (entry.area != kAlwaysShown)
                visit(*entry.widget, entry.area);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::ChildAdded) {
            auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
            if (child && !positionOf(*child)) {
                const QVariant id = child->property(kIdProperty);
                if (id.isValid())
                    tag(*child, id.toInt());
            }
        } else if (watched == &dialog_ && event->type() == QEvent::ChildRemoved) {
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                forget(child);
        }
        return false;
    }

  private:
    struct Entry {
        QWidget* widget;
        int id;
        int templateIndex;  // -1 for controls tagged later
        int caption;        // template index of its caption, -1 for none
        int area;
        const QWidget* group;  // the group it is in, nullptr for a child of the dialog
    };

    // The controls of a hidden group are none of the dialog's while it is hidden.
    static bool counts(const Entry& entry) { return !entry.group || !entry.group->isHidden(); }

    // Never destroyed: a dialog may outlive the statics.
    static QHash<const QWidget*, ControlIndex*>& registry() {
        static auto* dialogs = new QHash<const QWidget*, ControlIndex*>;
        return *dialogs;
    }

    void watch(QWidget& control) {
        connect(&control, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });
    }

    std::optional<std::size_t> positionOf(const QObject& control) const {
        for (std::size_t i = entries_.size(); i-- > 0;)
            if (entries_[i].widget == &control)
                return i;
        return std::nullopt;
    }

    // Entry positions under each id stay in entry order: the first is the one found.
    void place(std::size_t at) {
        std::vector<std::size_t>& same = byId_[entries_[at].id];
        same.insert(std::upper_bound(same.begin(), same.end(), at), at);
    }
    void unplace(std::size_t at) {
        std::vector<std::size_t>& same = byId_[entries_[at].id];
        same.erase(std::remove(same.begin(), same.end(), at), same.end());
    }

    // The entries after it move one place up; the index keeps its storage.
    void forget(QObject* gone) {
        const auto at = positionOf(*gone);
        if (!at)
            return;
        disconnect(gone, &QObject::destroyed, this, nullptr);
        unplace(*at);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*at));
        for (auto& [id, same] : byId_)
            for (std::size_t& position : same)
                if (position > *at)
                    --position;
    }

    QWidget& dialog_;
    int templateId_;
    QSet<int> templateIds_;
    std::vector<Entry> entries_;
    std::size_t templateSize_ = 0;
    std::unordered_map<int, std::vector<std::size_t>> byId_;
};

}  // namespace

// The base scale holds for 96 dots per inch, so at 120 both factors grow by 1.25.
PixelsPerUnit dialogUnitScale(const FontSpec& font, double logicalDpi) {
    const PixelsPerUnit base = pixelsPerUnit(font);
    const double density = logicalDpi / 96.0;
    return {base.x * density, base.y * density};
}

QRect toPixels(const DialogRect& rect, PixelsPerUnit scale) {
    const auto px = [](int units, double perUnit) {
        return static_cast<int>(std::lround(units * perUnit));
    };
    // Edges are rounded, not sizes, so that neighbours still meet. At 1.5 pixels per unit, x 3 and
    // width 3 give left 5 and right 9, where a control at x 6 begins; rounding the width to 5
    // would overlap it by a pixel.
    const int left = px(rect.x, scale.x), top = px(rect.y, scale.y);
    const int right = px(rect.x + rect.width, scale.x);
    const int bottom = px(rect.y + rect.height, scale.y);
    return QRect(left, top, right - left, bottom - top);
}

void installFontSubstitutions() {
    // The static's initializer runs once per process, so buildDialog can call this for each dialog
    // without repeating the work.
    static const bool installed = [] {
        for (const char* face : {"宋体", "新宋体", "SimSun", "NSimSun", "MS Shell Dlg",
                                 "MS Shell Dlg 2", "MS Sans Serif", "Tahoma"})
            QFont::insertSubstitution(QString::fromUtf8(face), QString::fromLatin1(kCjkFace));
        return true;
    }();
    (void)installed;
}

void showArea(QWidget& dialog, int area) {
    if (const ControlIndex* index = ControlIndex::of(dialog))
        index->forEachInArea(
            [area](QWidget& control, int own) { control.setVisible(own == area); });
}

namespace {

// The index of the dialog a control is on: its parent's, or its group's parent's.
ControlIndex* indexOf(const QWidget& control) {
    QWidget* parent = control.parentWidget();
    if (qobject_cast<ControlGroup*>(parent))
        parent = parent->parentWidget();
    return parent ? ControlIndex::of(*parent) : nullptr;
}

// Where buildControlInPixels puts `c` on `dialog`, in the dialog's pixels.
QRect geometryInPixels(const QWidget& dialog, const ControlTemplate& c) {
    const QScreen* screen = dialog.screen();
    const double scale = screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
    auto px = [scale](int value) { return static_cast<int>(value * scale + 0.5); };
    return fitGeometry(c, QRect(px(c.rect.x), px(c.rect.y), px(c.rect.width), px(c.rect.height)));
}

}  // namespace

void setControlId(QWidget& control, int id) {
    control.setProperty(kIdProperty, id);
    control.setObjectName(QStringLiteral("c%1").arg(id));
    if (ControlIndex* index = indexOf(control))
        index->tag(control, id);
}

// Widgets that never got an id yield kNoId instead of 0, which toInt would give for a missing
// property.
int controlId(const QWidget& control) {
    const QVariant id = control.property(kIdProperty);
    return id.isValid() ? id.toInt() : kNoId;
}

void buildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate, Prompts* prompts) {
    installFontSubstitutions();
    QFont font(qt(dialogTemplate.font.face));
    font.setPointSize(dialogTemplate.font.pointSize);
    dialog.setFont(font);
    dialog.setWindowTitle(qt(dialogTemplate.caption));
    const QScreen* screen = dialog.screen();
    const PixelsPerUnit scale =
        dialogUnitScale(dialogTemplate.font, screen ? screen->logicalDotsPerInch() : 96.0);

    const std::span<const ControlTemplate> controls = dialogTemplate.controls;
    auto* index = new ControlIndex(dialog, dialogTemplate);
    std::vector<QGroupBox*> frames;
    QButtonGroup* radioGroup = nullptr;
    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlTemplate& c = controls[i];
        const QRect geometry = fitGeometry(c, toPixels(occupiedRect(c), scale));
        QWidget* widget = createControl(dialog, c, prompts, geometry);
        widget->setProperty(kIdProperty, c.id);
        widget->setObjectName(QStringLiteral("c%1").arg(c.id));
        index->addTemplateControl(*widget, c.id, captionOf(controls, i), c.area);
        applyStyle(*widget, c);
        widget->setGeometry(geometry);
        if (c.area != kAlwaysShown)
            widget->setVisible(false);
        if (auto* frame = qobject_cast<QGroupBox*>(widget))
            frames.push_back(frame);
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            if (!radioGroup || (c.style & style::kGroupStart))
                radioGroup = new QButtonGroup(&dialog);
            radioGroup->addButton(radio);
        } else if (c.style & style::kGroupStart) {
            radioGroup = nullptr;
        }
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
    // Frames go below everything, the first frame lowest, so they never cover what they hold.
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
        (*frame)->lower();
    index->finishTemplate();

    const QRect size = toPixels({0, 0, dialogTemplate.width, dialogTemplate.height}, scale);
    dialog.setFixedSize(size.size());
    updateAccessibleDescriptions(dialog);
}

ControlGroup* buildControlGroup(QWidget& dialog, std::span<const ControlTemplate> controls) {
    QRect covered;
    for (const ControlTemplate& c : controls)
        covered |= geometryInPixels(dialog, c);
    auto* group = new ControlGroup(&dialog);
    group->hide();
    group->setGeometry(covered);
    return group;
}

QWidget* buildControlInPixels(QWidget& dialog, const ControlTemplate& c, Prompts* prompts,
                              ControlGroup* group) {
    QRect geometry = geometryInPixels(dialog, c);
    if (group)
        geometry.translate(-group->pos());
    QWidget* widget = createControl(group ? *group : dialog, c, prompts, geometry);
    applyStyle(*widget, c);
    setControlId(*widget, c.id);
    widget->setGeometry(geometry);
    return widget;
}

std::vector<QWidget*> dialogControls(const QWidget& dialog) {
    if (const ControlIndex* index = ControlIndex::of(dialog))
        return index->controls();
    std::vector<QWidget*> controls;  // not built from a template: the tagged children in order
    for (QObject* child : dialog.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->property(kIdProperty).isValid())
            controls.push_back(widget);
    }
    return controls;
}

QWidget* findControl(const QWidget& dialog, int id) {
    if (const ControlIndex* index = ControlIndex::of(dialog))
        return index->find(id);
    for (QWidget* control : dialogControls(dialog))
        if (controlId(*control) == id)
            return control;
    return nullptr;
}

void reportWrongKind(const QWidget& dialog, int id, const QWidget& found, const char* wanted) {
    const ControlIndex* index = ControlIndex::of(dialog);
    if (index && index->isTemplateId(id))
        qWarning("dialog %d: control %d is a %s, not a %s", index->templateId(), id,
                 found.metaObject()->className(), wanted);
}

void reportMissingControl(const QWidget& dialog, int id, const char* wanted) {
    const ControlIndex* index = ControlIndex::of(dialog);
    qFatal("dialog %d (%s): the %s of id %d it needs is missing", index ? index->templateId() : -1,
           qPrintable(dialog.objectName()), wanted, id);
    std::abort();
}

// Must test the same types as setControlText, or a text written there would be read back from
// another place.
QString controlText(const QWidget& control) {
    if (auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(&control))
        return frame->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(&control))
        return edit->text();
    return control.windowTitle();
}

// The window title is the fallback for lines and other widgets without a text of their own. List
// and combo boxes end there too, so their items are not affected.
void setControlText(QWidget& control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(&control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(&control))
        button->setText(text);
    else if (auto* frame = qobject_cast<QGroupBox*>(&control))
        frame->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(&control))
        edit->setText(text);
    else
        control.setWindowTitle(text);
}

bool takesCaptionAsName(const QWidget& control) {
    return qobject_cast<const QLineEdit*>(&control) || qobject_cast<const QComboBox*>(&control) ||
           qobject_cast<const QAbstractItemView*>(&control);
}

namespace {

// The frame whose rectangle holds the control, if any: it names the group the control is in.
const QGroupBox* enclosingFrame(const QWidget& dialog, const QWidget& control) {
    for (const QWidget* other : dialogControls(dialog)) {
        auto* frame = qobject_cast<const QGroupBox*>(other);
        if (frame && frame != &control && frame->geometry().contains(control.geometry()))
            return frame;
    }
    return nullptr;
}

QString withoutMnemonic(QString text) {
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

}  // namespace

void updateAccessibleDescriptions(QWidget& dialog) {
    const ControlIndex* index = ControlIndex::of(dialog);
    if (!index)
        return;
    std::vector<const QWidget*> named;
    index->forEachCaptioned([&](QWidget& control, const QWidget& caption) {
        const QString text = controlText(caption);
        control.setAccessibleDescription(text);
        if (!takesCaptionAsName(control))
            return;
        QString name = withoutMnemonic(text);
        // A list is known by its frame as well: "输入 A", not just "A".
        if (qobject_cast<const QAbstractItemView*>(&control))
            if (const QGroupBox* frame = enclosingFrame(dialog, control))
                name = withoutMnemonic(frame->title()) + QLatin1Char(' ') + name;
        control.setAccessibleName(name.trimmed());
        named.push_back(&control);
    });
    // A list without a caption of its own is known by its frame.
    for (QWidget* control : dialogControls(dialog)) {
        if (!qobject_cast<QAbstractItemView*>(control) ||
            std::find(named.begin(), named.end(), control) != named.end())
            continue;
        if (const QGroupBox* frame = enclosingFrame(dialog, *control))
            control->setAccessibleName(withoutMnemonic(frame->title()).trimmed());
    }
}

TextStep::TextStep() {
    thread_local QPointer<QAbstractEventDispatcher> watched;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && watched != dispatcher) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                         &TextBatch::recheck);
        watched = dispatcher;
    }
}

void localizeDialog(QWidget& dialog, int dialogId, const TextService& texts) {
    const std::vector<QWidget*> controls = dialogControls(dialog);
    std::vector<int> idOf, ids;  // each control's id, and each id once
    idOf.reserve(controls.size());
    for (QWidget* control : controls) {
        const int id = controlId(*control);
        idOf.push_back(id);
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    const TextService::DialogTexts found = texts.dialogTexts(dialogId, ids);
    if (found.title)
        dialog.setWindowTitle(QString::fromStdString(*found.title));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto text = found.controls.find(idOf[i]);
        if (text != found.controls.end())
            setControlText(*controls[i], QString::fromStdString(text->second));
        // A picture tells a screen reader what it shows in the dialog's language too.
        if (auto* picture = qobject_cast<CImageStatic*>(controls[i]))
            picture->describe(texts);
    }
    updateAccessibleDescriptions(dialog);
}

}  // namespace merix::ui
