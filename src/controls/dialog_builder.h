// The one dialog builder: turns a dialog template into Qt widgets. Every template control becomes
// a direct child of the dialog, in template order (which is also the tab order), tagged with its id
// (the property "controlId" and the object name "c<id>", "c-1" for controls without an id). Dialog
// units become pixels with the base units of the template's own font (宋体 9 pt: 1.5 px per unit
// both ways; MS Shell Dlg 8 pt: 1.5 x 1.625), at 96 DPI scaled by the screen's logical DPI; the
// texts are drawn in a CJK face substituted for the template faces. The dialog gets a fixed size.
//
// Accessibility, as screen readers expect it: a label's or button's accessible name is the text
// it shows; an edit, drop-down or list is named by its caption (its value is read through its
// text, not its name), a list also by the frame it sits in ("输入 A"), a list without a caption
// by its frame alone. Each value field, label, edit and list carries the caption beside it as
// its accessible description too, renewed by localizeDialog: the static caption to its left in
// the same row, else the one right above it, else the one to its right in the same row, in the
// same frame and area.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <span>
#include <vector>

#include "app/text_service.h"
#include "resources/dialog_template.h"

namespace merix {
class Prompts;
}  // namespace merix

namespace merix::ui {

// Pixels per dialog unit of the template font (pixelsPerUnit) at the screen's logical DPI.
PixelsPerUnit dialogUnitScale(const FontSpec& font, double logicalDpi = 96.0);
// A rectangle in pixels; edges are converted one by one, so neighbours stay neighbours.
QRect toPixels(const DialogRect& rect, PixelsPerUnit scale);

// Maps the template faces (宋体, MS Shell Dlg, ...) to the CJK face; once per process is enough,
// buildDialog calls it. Run-time fonts created with a template face are covered too.
void installFontSubstitutions();
inline constexpr const char* kCjkFace = "Noto Sans CJK SC";

// Builds the template's controls on `dialog`, which should have none yet. The filtered edits get
// `prompts` for their messages; pictures load their bitmap. Controls of a numbered area start
// hidden until showArea shows their area.
void buildDialog(QWidget& dialog, const DialogTemplate& dialogTemplate, Prompts* prompts = nullptr);

// The tagged controls of the dialog (its children and its groups') in template order, then those
// tagged later in the order they were tagged. buildDialog makes the dialog's index of them once and
// keeps it up to date (tagging, re-tagging, destroying, re-parenting), so looking a control up
// costs one hash look-up; a dialog not built from a template has its tagged children in child
// order.
std::vector<QWidget*> dialogControls(const QWidget& dialog);
// The first control of that id, nullptr when there is none. A miss for an id of the dialog's
// template (its control destroyed or re-tagged) is reported as a warning, never passed over
// in silence.
QWidget* findControl(const QWidget& dialog, int id);
// Warns that template control `id` is not of the kind the code asked for.
void reportWrongKind(const QWidget& dialog, int id, const QWidget& found, const char* wanted);
// The control of that id when it is a `Widget`; a template control of another kind is reported.
template <class Widget>
Widget* control(const QWidget& dialog, int id) {
    QWidget* found = findControl(dialog, id);
    auto* typed = qobject_cast<Widget*>(found);
    if (found && !typed)
        reportWrongKind(dialog, id, *found, Widget::staticMetaObject.className());
    return typed;
}
// Stops the program: control `id`, which the dialog cannot work without, is missing or not a
// `wanted`.
[[noreturn]] void reportMissingControl(const QWidget& dialog, int id, const char* wanted);
// A control the dialog cannot work without. The code looks up only controls its template has
// (the template tests prove each id), so a miss is a broken build: it stops the program naming
// the control, in every build, instead of going on without it. A control the code can do
// without is looked up with control() and skipped when absent, with findControl's warning.
template <class Widget>
Widget& requiredControl(const QWidget& dialog, int id) {
    Widget* typed = control<Widget>(dialog, id);
    if (!typed)
        reportMissingControl(dialog, id, Widget::staticMetaObject.className());
    return *typed;
}

// Controls a dialog makes at run time and shows or hides together (an input panel of the I/O
// dialog): a child of the dialog that covers them, with the controls as its children. Shown, it
// shows them in one step: the toolkit asks the display server where the pointer is once for the
// group rather than once for each control it shows. Its font is its controls' font. Its controls
// are tagged, found and labelled as the dialog's own while the group is shown; while it is
// hidden no look-up finds them and dialogControls leaves them out. A control's place in the
// dialog is the group's position plus its own.
class ControlGroup : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
};

// Makes a hidden group on `dialog` that just covers `controls` where buildControlInPixels puts
// them.
ControlGroup* buildControlGroup(QWidget& dialog, std::span<const ControlTemplate> controls);

// Makes one control of a built dialog from `control` as buildDialog makes the template's, with
// its rectangle in client pixels at 96 DPI instead of dialog units, scaled with the screen's
// logical DPI as the template's are, and tags it with its id. For the controls a dialog makes at
// run time from data of its own in pixels (the I/O dialog's input panels). In a `group` of the
// dialog it sits at the same place of the dialog, its geometry relative to the group.
QWidget* buildControlInPixels(QWidget& dialog, const ControlTemplate& control,
                              Prompts* prompts = nullptr, ControlGroup* group = nullptr);

// Shows the controls of `area` and hides those of every other numbered area; controls of no area
// (kAlwaysShown) keep their visibility.
void showArea(QWidget& dialog, int area);

// Tags a control created at run time, so that it is found and labelled like the template's; one
// tagged again changes its id in place.
void setControlId(QWidget& control, int id);
// The id a control is tagged with, kNoId when it has none.
int controlId(const QWidget& control);

// The text of any control: a label's, button's or edit's text, a frame's title; other controls
// keep it as their window text (as every window has one), unseen.
QString controlText(const QWidget& control);
void setControlText(QWidget& control, const QString& text);

// Re-labels the dialog from the language file, with one read of it: the caption from
// IDD<dialogId>_Title, then each control in template order from IDD<dialogId>_<id> (id -1 for
// all controls without one); what the file does not name keeps its text.
void localizeDialog(QWidget& dialog, int dialogId, const TextService& texts);
// The language file checked once for the lookups of one step the user sees at once (a pick, a
// dialog's opening, a status tick), made on the stack around it: a TextBatch that checks the file
// again whenever the thread's event loop is about to wait within the step (a message box it
// opens), as the user may change the file while the box is up.
class TextStep {
  public:
    TextStep();

  private:
    TextBatch batch_;
};

// Renews the accessible descriptions from the captions' current texts.
void updateAccessibleDescriptions(QWidget& dialog);
// Whether a control is named by its caption (edits, drop-downs, lists) rather than its text.
bool takesCaptionAsName(const QWidget& control);

}  // namespace merix::ui
