#include "controls/list_box.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace merix::ui {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        emit userPicked(currentRow());
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    // A key that leaves the row as it was is not a pick.
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before)
        emit userPicked(currentRow());
}

bool ListBox::viewportEvent(QEvent* event) {
    // The item view repaints its entries at every activation change, whatever the palette: a
    // dialog that opens would paint its lists twice, once shown and once active. The viewport
    // itself repaints when its palette draws active and inactive windows apart.
    const bool activation =
        event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
    if (activation && palette().isEqual(QPalette::Active, QPalette::Inactive))
        return QAbstractScrollArea::viewportEvent(event);
    return QListWidget::viewportEvent(event);
}

}  // namespace merix::ui
