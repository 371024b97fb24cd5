/*
 * Converts the procedures' colours to Qt colours, sets them on a label and reads them back,
 * finding the label's class by qobject_cast at run time. Setting compares with the Get colours,
 * while reading prefers the shown ones where the code asks for them.
 */
#include "controls/label_colours.h"

#include "controls/blink_label.h"
#include "controls/static_ext.h"
#include "controls/system_colours.h"

namespace merix {

// The system kinds ignore r, g and b and are looked up at each call, so a stored result does not
// follow a later system colour change.
QColor toQColor(const Colour& colour) {
    switch (colour.kind) {
        case Colour::Kind::buttonFace:
            return ui::system_colour::buttonFace();
        case Colour::Kind::windowText:
            return ui::system_colour::windowText();
        case Colour::Kind::rgb:
            break;
    }
    return QColor(colour.r, colour.g, colour.b);
}

// Colours are set only when they change: the status display sets the same ones every second, and
// each set repaints the label.
void setLabelColours(QWidget& label, const QColor& background, std::optional<QColor> text) {
    if (auto* blink = qobject_cast<ui::CBlinkLabel*>(&label)) {
        if (blink->GetBkColor() != background)
            blink->SetBkColor(background);
        // An absent text colour keeps the present one; testing it first also guards the
        // dereference, which is undefined on an empty optional.
        if (text && blink->GetTextColor() != *text)
            blink->SetTextColor(*text);
    } else if (auto* plain = qobject_cast<ui::CStaticExt*>(&label)) {
        if (plain->GetBkColor() != background)
            plain->SetBkColor(background);
        if (text && plain->GetTextColor() != *text)
            plain->SetTextColor(*text);
    }
}

QColor labelBackground(const QWidget& label) {
    if (auto* blink = qobject_cast<const ui::CBlinkLabel*>(&label))
        return blink->shownBkColor();
    if (auto* plain = qobject_cast<const ui::CStaticExt*>(&label))
        return plain->GetBkColor();
    // Any other widget answers from its palette, by its own role and current colour group.
    return label.palette().color(label.backgroundRole());
}

QColor labelTextColour(const QWidget& label) {
    if (auto* blink = qobject_cast<const ui::CBlinkLabel*>(&label))
        return blink->shownTextColor();
    if (auto* plain = qobject_cast<const ui::CStaticExt*>(&label))
        return plain->shownTextColor();
    return label.palette().color(label.foregroundRole());
}

}  // namespace merix
