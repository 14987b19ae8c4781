#pragma once
// Item delegate of the combo-box lists: paints items without the keyboard-focus frame.

#include <QStyledItemDelegate>

class NoFocusDelegate : public QStyledItemDelegate {
 public:
  NoFocusDelegate() = default;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
