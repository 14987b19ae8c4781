// The see-through parts of our borderless windows on the desktops users have, read from the screen:
// the main window's and the feedback window's shadow margins show what lies beneath them where no
// compositing manager runs, and keep their soft shadow where one does, also when it starts or stops
// while the program runs; the control bar leaves no pixel of its own see-through.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feedback_dlg.h"
#include "tests/app/korvel_fixture.h"
#include "tests/support/own_process.h"
// Xlib comes last.
#include "tests/app/desktop_helpers.h"
#include "tests/support/private_compositor.h"
#include "tests/support/private_window_manager.h"

namespace palvo::test {
namespace {

constexpr int kShadowDepth = 8;  // the windows' margin, in the toolkit's pixels
constexpr unsigned long kBeneathRgb = 0xFF00FF;
// How much darker (red, green and blue added up) a shadow makes what it lies on.
constexpr int kShadowed = 60;

struct ShadowDesktop {
  const char* name;
  bool window_manager;
  // Started once the windows have been checked without one, and stopped again after.
  std::optional<CompositorKind> compositor;
  const char* scale_factor;  // QT_SCALE_FACTOR, or none
};

std::string text_of(QColor c) {
  return c.name().toStdString();
}

std::string text_of(QPoint p) {
  return std::to_string(p.x()) + "," + std::to_string(p.y());
}

int lightness(QColor c) {
  return c.red() + c.green() + c.blue();
}

// The pixels of the ring `depth` pixels wide inside the rectangle's edge.
std::vector<QPoint> ring(const QRect& r, int depth) {
  std::vector<QPoint> points;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (x < r.left() + depth || x > r.right() - depth || y < r.top() + depth || y > r.bottom() - depth)
        points.emplace_back(x, y);
  return points;
}

class SeeThroughParts : public KorvelTest, public ::testing::WithParamInterface<ShadowDesktop> {
 protected:
  // A scaled toolkit is set up before its first window, in a process of its own.
  bool needs_own_process() const { return GetParam().scale_factor != nullptr; }

  void SetUp() override {
    if (needs_own_process() && !in_own_process()) return;
    if (GetParam().scale_factor != nullptr) {
      // Room for the feedback window twice as large.
      test_display().screen = "2560x1440x24";
      ::setenv("QT_SCALE_FACTOR", GetParam().scale_factor, 1);
    }
    KorvelTest::SetUp();
    if (GetParam().window_manager) manager_ = std::make_unique<PrivateWindowManager>();
    x_.reset(XOpenDisplay(nullptr));
    ASSERT_NE(x_, nullptr);
    screen_ =
        QRect(0, 0, DisplayWidth(x_.get(), DefaultScreen(x_.get())), DisplayHeight(x_.get(), DefaultScreen(x_.get())));
    // Another program's window of one colour under ours, filling most of the screen.
    beneath_ = std::make_unique<ForeignWindow>(screen_.adjusted(30, 30, -30, -30), kBeneathRgb);
    ASSERT_TRUE(wait_until([&] { return beneath_->viewable() && shows_beneath(screen_.center()); }, 10000));
  }
  void TearDown() override {
    if (needs_own_process() && !in_own_process()) return;
    compositor_.reset();
    beneath_.reset();
    x_.reset();
    KorvelTest::TearDown();
    manager_.reset();
  }

  // Whether the screen shows the window beneath at `p`.
  bool shows_beneath(QPoint p) { return root_pixel(x_.get(), p.x(), p.y()) == QColor(QRgb(kBeneathRgb)); }
  QImage screen_picture() { return root_picture(x_.get(), screen_); }
  bool viewable(QWidget& window) {
    XWindowAttributes a;
    return XGetWindowAttributes(x_.get(), window.winId(), &a) != 0 && a.map_state == IsViewable;
  }
  // Where the X server has a window of ours, in its pixels.
  QRect on_server(QWidget& window) { return window_rect_of(x_.get(), window.winId()); }
  int depth_on_screen(QWidget& window) const { return static_cast<int>(kShadowDepth * window.devicePixelRatioF()); }

  // Whether the screen shows the window's own picture inside its margin: a window just mapped shows
  // what lay there until it is painted, and a compositing manager may still be fading it in.
  bool painted(QWidget& window, const QRect& place, const QImage& now) {
    const QImage own = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (place.isEmpty() || own.size() != place.size() || !screen_.contains(place)) return false;
    const int depth = depth_on_screen(window);
    for (int y = depth; y < own.height() - depth; ++y)
      for (int x = depth; x < own.width() - depth; ++x) {
        const QRgb pixel = own.pixel(x, y);
        if (qAlpha(pixel) == 255 && (pixel & 0xFFFFFF) != (now.pixel(place.topLeft() + QPoint(x, y)) & 0xFFFFFF))
          return false;
      }
    return true;
  }

  // Waits until the window is on the screen, painted, and `margin_holds` says yes of its margin;
  // `margin_holds` tells what is wrong otherwise.
  template <typename Check>
  void expect_margin(QWidget& window, Check margin_holds) {
    std::string fault = "the window was not painted on the screen";
    const bool held = wait_until(
        [&] {
          QGuiApplication::sync();
          const QRect place = on_server(window);
          const QImage now = screen_picture();
          if (!viewable(window) || !painted(window, place, now)) return false;
          fault.clear();
          return margin_holds(place, depth_on_screen(window), now, fault);
        },
        8000);
    EXPECT_TRUE(held) << fault;
  }

  // Without a compositing manager every pixel of the margin is what lay there before the window.
  void expect_margin_shows_beneath(QWidget& window, const QImage& before) {
    expect_margin(window, [&](const QRect& place, int depth, const QImage& now, std::string& fault) {
      int hiding = 0;
      for (const QPoint& p : ring(place, depth)) {
        if (now.pixel(p) == before.pixel(p)) continue;
        if (hiding++ == 0)
          fault = ", the first at " + text_of(p) + ": " + text_of(now.pixelColor(p)) + " over " +
                  text_of(before.pixelColor(p));
      }
      if (hiding > 0) fault = std::to_string(hiding) + " pixels of the margin hide what lies beneath" + fault;
      return hiding == 0;
    });
  }

  // With one, no pixel of the margin is black, and across the middle of each side the shadow
  // darkens what lies beneath more and more towards the window.
  void expect_soft_shadow(QWidget& window, const QImage& before) {
    expect_margin(window, [&](const QRect& place, int depth, const QImage& now, std::string& fault) {
      for (const QPoint& p : ring(place, depth))
        if (now.pixelColor(p) == QColor(Qt::black)) {
          fault = "the margin is black at " + text_of(p);
          return false;
        }
      const QPoint middle = place.center();
      const struct {
        QPoint outer, inner;
      } sides[] = {
          {{place.left(), middle.y()}, {place.left() + depth - 1, middle.y()}},
          {{place.right(), middle.y()}, {place.right() - depth + 1, middle.y()}},
          {{middle.x(), place.top()}, {middle.x(), place.top() + depth - 1}},
          {{middle.x(), place.bottom()}, {middle.x(), place.bottom() - depth + 1}},
      };
      for (const auto& side : sides) {
        const QColor outer = now.pixelColor(side.outer);
        const QColor inner = now.pixelColor(side.inner);
        const QColor under = before.pixelColor(side.inner);
        if (lightness(inner) + kShadowed > lightness(outer) || lightness(inner) + kShadowed > lightness(under)) {
          fault = "no shadow from " + text_of(side.outer) + " (" + text_of(outer) + ") to " + text_of(side.inner) +
                  " (" + text_of(inner) + " over " + text_of(under) + ")";
          return false;
        }
      }
      return true;
    });
  }

  // The main window, then the feedback window over it, each checked against what the screen showed
  // before it; the feedback window is closed again.
  void check_windows(bool composited) {
    SCOPED_TRACE(composited ? "with a compositing manager" : "without a compositing manager");
    const auto expect = [&](QWidget& window, const QImage& before) {
      composited ? expect_soft_shadow(window, before) : expect_margin_shows_beneath(window, before);
    };
    const QImage before_main = screen_picture();
    window_->show();
    {
      SCOPED_TRACE("the main window");
      expect(*window_, before_main);
    }
    const QImage before_feedback = screen_picture();
    ASSERT_TRUE(QMetaObject::invokeMethod(window_.get(), "slot_feedback"));
    FeedbackDlg* feedback = window_->findChildren<FeedbackDlg*>().value(0);
    ASSERT_NE(feedback, nullptr);
    {
      SCOPED_TRACE("the feedback window");
      expect(*feedback, before_feedback);
    }
    feedback->close();
    ASSERT_TRUE(wait_until([&] { return window_->findChildren<FeedbackDlg*>().isEmpty(); }));
  }
  // Hidden until the screen no longer shows it.
  void hide_main_window() {
    window_->hide();
    const QRect place = on_server(*window_);
    ASSERT_TRUE(wait_until([&] { return shows_beneath(place.center()); }, 5000));
  }

  // The control bar over the window beneath: none of its pixels shows that window as it is.
  void expect_bar_paints_every_pixel() {
    SCOPED_TRACE("the control bar");
    controlbar& shown_bar = bar();
    shown_bar.set_mode(kBarChoosing);
    shown_bar.move(100, 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown_bar));
    std::string fault;
    const bool opaque = wait_until(
        [&] {
          const QRect place = on_server(shown_bar);
          const QImage now = screen_picture();
          int clear = 0;
          fault.clear();
          for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
              if (now.pixelColor(x, y) == QColor(QRgb(kBeneathRgb)) && clear++ == 0) fault = text_of(QPoint(x, y));
          if (clear > 0) fault = std::to_string(clear) + " pixels of the bar are see-through, the first at " + fault;
          return !place.isEmpty() && clear == 0;
        },
        5000);
    EXPECT_TRUE(opaque) << fault;
    shown_bar.hide();
  }

  std::unique_ptr<PrivateWindowManager> manager_;
  std::unique_ptr<PrivateCompositor> compositor_;
  std::unique_ptr<ForeignWindow> beneath_;
  std::unique_ptr<Display, decltype(&XCloseDisplay)> x_{nullptr, XCloseDisplay};
  QRect screen_;
};

// Without a compositing manager the margins show what lies beneath them (black before: the
// see-through pixels reached the screen as they were). A compositing manager started while the
// program runs shows the soft shadow from the windows' next showing on, and once it stops the margins
// show what lies beneath again.
TEST_P(SeeThroughParts, MarginsShowWhatLiesBeneathWithoutACompositingManagerAndTheShadowWithOne) {
  if (needs_own_process() && !in_own_process()) return run_in_own_process();
  // In the middle of the screen, over the window beneath.
  Korvel& window = open_window();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window.move(screen.center() - QPoint(window.width(), window.height()) / 2);
  hide_main_window();
  check_windows(false);
  if (!GetParam().compositor) return;
  hide_main_window();
  compositor_ = std::make_unique<PrivateCompositor>(*GetParam().compositor);
  check_windows(true);
  expect_bar_paints_every_pixel();
  hide_main_window();
  compositor_.reset();
  check_windows(false);
}

INSTANTIATE_TEST_SUITE_P(Desktops, SeeThroughParts,
                         ::testing::Values(ShadowDesktop{"Bare", false, std::nullopt, nullptr},
                                           ShadowDesktop{"Openbox", true, std::nullopt, nullptr},
                                           ShadowDesktop{"OpenboxThenShadows", true, CompositorKind::Shadows, nullptr},
                                           ShadowDesktop{"BareThenFades", false, CompositorKind::Fades, nullptr},
                                           ShadowDesktop{"ScaledByTwo", false, std::nullopt, "2"}),
                         [](const ::testing::TestParamInfo<ShadowDesktop>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace palvo::test
