#pragma once
// A field and a label that show a text too wide for them with its middle replaced by "…" and the
// whole text as their tool tip. What they hold (`text()`) stays whole: only the drawing is cut.
// They elide again whenever their text, size, font or style changes.

#include <QLabel>
#include <QLineEdit>
#include <QString>

class QFontMetrics;

// head + middle + tail when it fits `width`; otherwise head and tail whole and as much of the
// middle as fits between them, cut in its middle (at least "…" where nothing of it fits).
QString elide_middle(const QFontMetrics& metrics, int width, const QString& head, const QString& middle,
                     const QString& tail = QString());

// The rectangle a QLineEdit writes its text in: inside its frame, padding and text margins.
QRect line_edit_text_area(const QLineEdit& edit);

// Shows the whole text while it has the keyboard focus, so that editing sees what it edits.
class MiddleElidedLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit MiddleElidedLineEdit(QWidget* parent = nullptr);

  // What the field shows now.
  QString shown_text() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
};

// For plain text. `set_text_parts` names the parts that must stay readable: only the middle gives
// way. A text set with `setText` gives way as a whole.
class MiddleElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit MiddleElidedLabel(QWidget* parent = nullptr);

  void set_text_parts(const QString& head, const QString& middle, const QString& tail);
  // What the label shows now.
  QString shown_text() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect text_area() const;
  void refresh();

  QString head_;
  QString middle_;
  QString tail_;
};
