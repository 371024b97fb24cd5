/*
 * Turns a dialog template into child widgets and finds them again through a dynamic property that
 * holds the control id. Template units are scaled by 1.5 to pixels. Lookup relies on the property,
 * so it reaches just direct children of the dialog that carry it. The title starts as the
 * template's caption and is replaced when the text service has one.
 */
#include "mainwindow/stand_in_builder.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVariant>

#include "app/text_service.h"

namespace merix::ui {

namespace {
constexpr const char* kIdProperty = "controlId";
}

void buildDialog(QWidget& dialog, const DialogTemplate& t) {
    dialog.setWindowTitle(QString::fromUtf8(t.caption.data(), qsizetype(t.caption.size())));
    // Conversion to int drops the fraction: a width of 469 units gives 703 pixels.
    dialog.setFixedSize(int(t.width * 1.5), int(t.height * 1.5));
    for (const ControlTemplate& c : t.controls) {
        const QString text = QString::fromUtf8(c.text.data(), qsizetype(c.text.size()));
        // Whichever kind is created, the dialog is its parent and so deletes it.
        QWidget* w = nullptr;
        switch (c.kind) {
            case ControlKind::pushButton:
            case ControlKind::defaultButton:
                w = new QPushButton(text, &dialog);
                break;
            case ControlKind::groupBox:
                w = new QGroupBox(text, &dialog);
                break;
            case ControlKind::etchedLine: {
                auto* line = new QFrame(&dialog);
                line->setFrameShape(QFrame::HLine);
                w = line;
                break;
            }
            case ControlKind::edit:
            case ControlKind::digitEdit:
            case ControlKind::signedDigitEdit:
            case ControlKind::octalEdit:
                w = new QLineEdit(text, &dialog);
                break;
            case ControlKind::listBox:
                w = new QListWidget(&dialog);
                break;
            // Plain texts, blink labels and kinds without a case of their own become simple
            // labels.
            default:
                w = new QLabel(text, &dialog);
                break;
        }
        w->setProperty(kIdProperty, c.id);
        w->setGeometry(int(c.rect.x * 1.5), int(c.rect.y * 1.5), int(c.rect.width * 1.5),
                       int(c.rect.height * 1.5));
        w->setEnabled(!(c.style & style::kDisabled));
    }
}

QWidget* findControl(const QWidget& dialog, int id) {
    for (QObject* child : dialog.children()) {
        // The validity test matters for id 0, because a child without the property also reads as
        // 0. When several children share an id, such as -1, the first one is returned.
        if (child->isWidgetType() && child->property(kIdProperty).toInt() == id &&
            child->property(kIdProperty).isValid())
            return static_cast<QWidget*>(child);
    }
    return nullptr;
}

void localizeDialog(QWidget& dialog, int dialogId) {
    if (auto title = textService().dialogTitle(dialogId))
        dialog.setWindowTitle(QString::fromStdString(*title));
}

}  // namespace merix::ui
