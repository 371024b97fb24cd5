/*
 * Lets the base class handle the event first, so that userPicked reports the row the click or key
 * has just made current.
 */
#include "controls/list_box.h"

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

}  // namespace merix::ui
