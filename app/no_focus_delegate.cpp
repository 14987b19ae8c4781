#include "app/no_focus_delegate.h"

void NoFocusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem plain(option);
  if (plain.state & QStyle::State_HasFocus) plain.state ^= QStyle::State_HasFocus;
  QStyledItemDelegate::paint(painter, plain, index);
}
