// Entries of a list painted from pictures of them: an entry the list has drawn once with the same
// text, size, state and colours is copied from its picture instead of being laid out and drawn
// glyph by glyph again. The I/O dialog's lists repaint whole on most picks (an item comes or
// goes, the tint of a differing list comes or goes) with entries they have shown before.
// An entry with an icon, a check box, a background of its own or a patterned base is drawn as
// the style draws it, every time. The size of a plain text entry is kept by its text and font
// too: a list lays its entries out again whenever an item comes or goes.
#pragma once

#include <QStyledItemDelegate>

namespace merix::io {

class EntryPictures : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace merix::io
