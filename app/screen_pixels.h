#pragma once
// Where the toolkit's pixels meet the X screen's. The toolkit lays its windows out in
// device-independent pixels, each of its screens scaled by its device pixel ratio (a
// QT_SCALE_FACTOR, or the screen's DPI); the X server, its grabs, its window list and its pointer
// count the screen's own pixels. A screen keeps its top-left corner in both units, and its size is
// scaled. Every rectangle the recorder hands to X or takes from it goes through here, so what is
// grabbed, listed and shown are the same pixels at any scale.

#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

// One of the toolkit's screens: its rectangle in X pixels and its device pixel ratio.
struct ScreenScale {
  QRect pixels;
  qreal ratio = 1;
};

// The conversions the toolkit makes for a window on `screen`, both ways, rounded as it rounds.
QPoint to_screen_pixels(QPointF point, const ScreenScale& screen);
QRect to_screen_pixels(const QRect& rect, const ScreenScale& screen);
QRect from_screen_pixels(const QRect& pixels, const ScreenScale& screen);

// The toolkit's screen that shows the X pixel (the primary one when none does).
ScreenScale screen_scale_at(QPoint pixel);
// The toolkit's screen under a point in its own global coordinates (the primary one when none).
ScreenScale screen_scale_under(QPointF global);
// The screen of the widget's window.
ScreenScale screen_scale_of(const QWidget* widget);

// A point in the toolkit's global coordinates, as an X pixel.
QPoint global_to_screen_pixels(QPointF global);
// A rectangle of X pixels in the widget's own coordinates.
QRect screen_pixels_to_widget(const QWidget* widget, const QRect& pixels);
// The smallest rectangle in the widget's own coordinates that covers every one of those X pixels,
// and where they begin inside it, in X pixels from its corner (0, 0 at a ratio of 1).
struct WidgetCover {
  QRect rect;
  QPoint inset;
};
WidgetCover cover_screen_pixels(const QWidget* widget, const QRect& pixels);

// The X pixels a top-level window covers, as the toolkit counts them.
QRect screen_pixels_of(const QWidget* window);
// Puts a top-level window nobody manages on exactly those X pixels; the toolkit's own idea of its
// place is as near as its units reach (at a ratio of 2, even pixels only).
void place_on_screen_pixels(QWidget* window, const QRect& pixels);
// Runs `resize`, which changes the size of the top-level window through the toolkit, and keeps
// the window's top-left on the X pixel where it lay: the toolkit sends the place it counts along
// with each new size, and where its units do not reach that pixel the window would move.
void resize_in_place(QWidget* window, const std::function<void()>& resize);
// Moves a top-level window, its size unchanged, so that its top-left lies on that X pixel.
void move_to_screen_pixel(QWidget* window, QPoint pixel);
// The size in the toolkit's pixels that covers at least `pixels` X pixels at that ratio.
QSize covering_size(QSize pixels, qreal ratio);

// Those X pixels of the screen, through the toolkit, one picture pixel for each (ratio 1). Null
// when no screen can be grabbed.
QPixmap grab_screen_pixels(const QRect& pixels);
