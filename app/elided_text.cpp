#include "app/elided_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>

namespace {

// The space QLineEdit keeps between its contents rectangle and its text.
constexpr int kLineEditHorizontalMargin = 2;
constexpr int kLineEditVerticalMargin = 1;

// Events after which the same text may need another cut.
bool changes_the_room(const QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::FocusIn:
    case QEvent::FocusOut: return true;
    default: return false;
  }
}

// The tool tip tells the whole text only while the shown text is cut.
void set_whole_text_tip(QWidget& widget, const QString& whole, const QString& shown) {
  widget.setToolTip(shown == whole ? QString() : whole);
}

}  // namespace

QString elide_middle(const QFontMetrics& metrics, int width, const QString& head, const QString& middle,
                     const QString& tail) {
  const QString whole = head + middle + tail;
  if (metrics.horizontalAdvance(whole) <= width) return whole;
  const QString ellipsis(QChar(0x2026));
  // Kerning between the parts can add a pixel: give the middle less until the whole fits.
  for (int room = width - metrics.horizontalAdvance(head) - metrics.horizontalAdvance(tail); room > 0; --room) {
    const QString cut = metrics.elidedText(middle, Qt::ElideMiddle, room);
    if (cut.isEmpty()) break;
    const QString shown = head + cut + tail;
    if (metrics.horizontalAdvance(shown) <= width) return shown;
  }
  return head + ellipsis + tail;
}

QRect line_edit_text_area(const QLineEdit& edit) {
  QStyleOptionFrame panel;
  panel.initFrom(&edit);
  panel.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, &edit) : 0;
  return edit.style()
      ->subElementRect(QStyle::SE_LineEditContents, &panel, &edit)
      .marginsRemoved(edit.textMargins())
      .adjusted(kLineEditHorizontalMargin, kLineEditVerticalMargin, -kLineEditHorizontalMargin,
                -kLineEditVerticalMargin);
}

MiddleElidedLineEdit::MiddleElidedLineEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { refresh(); });
}

QString MiddleElidedLineEdit::shown_text() const {
  if (hasFocus() || echoMode() != QLineEdit::Normal) return text();
  return elide_middle(fontMetrics(), line_edit_text_area(*this).width(), QString(), text());
}

void MiddleElidedLineEdit::refresh() {
  set_whole_text_tip(*this, text(), shown_text());
  update();
}

bool MiddleElidedLineEdit::event(QEvent* event) {
  const bool handled = QLineEdit::event(event);
  if (changes_the_room(event)) refresh();
  return handled;
}

void MiddleElidedLineEdit::paintEvent(QPaintEvent* event) {
  const QString shown = shown_text();
  if (shown == text()) {
    QLineEdit::paintEvent(event);
    return;
  }
  // The panel as QLineEdit draws it, then the cut text where its text would stand.
  QPainter painter(this);
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(line_edit_text_area(*this),
                   static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())), shown);
}

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {}

void MiddleElidedLabel::set_text_parts(const QString& head, const QString& middle, const QString& tail) {
  head_ = head;
  middle_ = middle;
  tail_ = tail;
  setText(head + middle + tail);
  refresh();
}

QRect MiddleElidedLabel::text_area() const {
  return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString MiddleElidedLabel::shown_text() const {
  if (Qt::mightBeRichText(text()) && textFormat() != Qt::PlainText) return text();
  // Parts from set_text_parts hold only while setText has not replaced the text since.
  const int width = text_area().width();
  if (head_ + middle_ + tail_ == text()) return elide_middle(fontMetrics(), width, head_, middle_, tail_);
  return elide_middle(fontMetrics(), width, QString(), text());
}

void MiddleElidedLabel::refresh() {
  set_whole_text_tip(*this, text(), shown_text());
  update();
}

bool MiddleElidedLabel::event(QEvent* event) {
  const bool handled = QLabel::event(event);
  if (changes_the_room(event)) refresh();
  return handled;
}

void MiddleElidedLabel::paintEvent(QPaintEvent* event) {
  const QString shown = shown_text();
  // setText reaches nothing of ours: the tool tip is brought up to date when the text is drawn.
  set_whole_text_tip(*this, text(), shown);
  if (shown == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, text_area(),
                        static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                        isEnabled(), shown, foregroundRole());
}
