#pragma once
// The desktops users run, as one table for every test whose outcome depends on the desktop: no
// window manager; window managers that composite the screen themselves (metacity, mutter, KWin,
// xfwm4 with its compositor); and window managers that leave that to a compositing manager of the
// user's, each without one and under the ones users start: picom drawing shadows, picom fading
// windows in and out (-f, no settings file), xcompmgr with its soft shadows (-c) and xcompmgr
// fading them too (-c -f). A tiling window manager (bspwm) moves windows as no other does and
// runs only in the tests for it. The fixture starts the desktop on the test's private X server,
// with a connection of the test's own to it, and stops it after the test.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/selection_fixture.h"
#include "tests/support/private_compositor.h"
#include "tests/support/private_window_manager.h"

namespace palvo::test {

struct Desktop {
  const char* name;
  std::optional<WindowManagerKind> window_manager;
  std::optional<CompositorKind> compositor;
  // The compositing manager started before the window manager: metacity with its own compositing
  // off then takes the screen's compositing selection from it, and lets it go, while it goes on
  // drawing.
  bool compositor_first = false;

  bool tiles() const { return window_manager == WindowManagerKind::Bspwm; }
  bool fades() const { return compositor == CompositorKind::Fades || compositor == CompositorKind::PicomFades; }
  bool composited() const { return compositor || composited_by_window_manager(); }
  bool composited_by_window_manager() const {
    return window_manager == WindowManagerKind::Metacity || window_manager == WindowManagerKind::Mutter ||
           window_manager == WindowManagerKind::Kwin || window_manager == WindowManagerKind::Xfwm4;
  }
};

inline void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

// The test's name for a desktop.
inline std::string desktop_name(const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; }

namespace desktop_kinds {
constexpr auto kShadows = CompositorKind::Shadows;
constexpr auto kPicomFades = CompositorKind::PicomFades;
constexpr auto kSoftShadows = CompositorKind::SoftShadows;
constexpr auto kFades = CompositorKind::Fades;
}  // namespace desktop_kinds

inline const std::vector<Desktop>& all_desktops() {
  using namespace desktop_kinds;
  using WM = WindowManagerKind;
  static const std::vector<Desktop> desktops = {
      {"Bare", std::nullopt, std::nullopt},
      {"BareWithShadows", std::nullopt, kShadows},
      // Window managers that composite the screen themselves.
      {"Metacity", WM::Metacity, std::nullopt},
      {"Mutter", WM::Mutter, std::nullopt},
      {"Kwin", WM::Kwin, std::nullopt},
      {"Xfwm4", WM::Xfwm4, std::nullopt},
      // Window managers that frame windows, alone and under compositing managers.
      {"Openbox", WM::Openbox, std::nullopt},
      {"OpenboxWithShadows", WM::Openbox, kShadows},
      {"OpenboxWithPicomFades", WM::Openbox, kPicomFades},
      {"OpenboxWithSoftShadows", WM::Openbox, kSoftShadows},
      {"OpenboxWithFades", WM::Openbox, kFades},
      {"UncompositedMetacity", WM::MetacityUncomposited, std::nullopt},
      {"UncompositedMetacityAfterSoftShadows", WM::MetacityUncomposited, kSoftShadows, true},
      {"UncompositedXfwm4", WM::Xfwm4Uncomposited, std::nullopt},
      {"UncompositedXfwm4WithShadows", WM::Xfwm4Uncomposited, kShadows},
      {"Fvwm", WM::Fvwm, std::nullopt},
      {"FvwmWithShadows", WM::Fvwm, kShadows},
      {"FvwmWithPicomFades", WM::Fvwm, kPicomFades},
      {"FvwmWithSoftShadows", WM::Fvwm, kSoftShadows},
      {"Icewm", WM::Icewm, std::nullopt},
      {"IcewmWithShadows", WM::Icewm, kShadows},
      {"IcewmWithPicomFades", WM::Icewm, kPicomFades},
      {"IcewmWithSoftShadows", WM::Icewm, kSoftShadows},
      {"Awesome", WM::Awesome, std::nullopt},
      {"AwesomeWithShadows", WM::Awesome, kShadows},
      {"AwesomeWithPicomFades", WM::Awesome, kPicomFades},
      {"AwesomeWithFades", WM::Awesome, kFades},
      {"Jwm", WM::Jwm, std::nullopt},
      {"JwmWithShadows", WM::Jwm, kShadows},
      {"JwmWithPicomFades", WM::Jwm, kPicomFades},
      {"JwmWithSoftShadows", WM::Jwm, kSoftShadows},
      // Tiling.
      {"Bspwm", WM::Bspwm, std::nullopt},
      {"BspwmWithShadows", WM::Bspwm, kShadows},
  };
  return desktops;
}

// The desktops of the table for which `fits` holds.
template <typename Fits>
std::vector<Desktop> desktops_where(Fits fits) {
  std::vector<Desktop> chosen;
  for (const Desktop& desktop : all_desktops())
    if (fits(desktop)) chosen.push_back(desktop);
  return chosen;
}

inline std::vector<Desktop> stacking_desktops() {
  return desktops_where([](const Desktop& d) { return !d.tiles(); });
}

// A test of korvel's windows on one desktop of the table, with the user's hands.
class OnDesktop : public AreaChoosing, public ::testing::WithParamInterface<Desktop> {
 protected:
  void SetUp() override {
    AreaChoosing::SetUp();
    const Desktop& desktop = GetParam();
    const auto start_compositor = [&] {
      if (desktop.compositor) compositor_ = std::make_unique<PrivateCompositor>(*desktop.compositor);
    };
    if (desktop.compositor_first) start_compositor();
    if (desktop.window_manager) manager_ = std::make_unique<PrivateWindowManager>(*desktop.window_manager);
    if (!desktop.compositor_first) start_compositor();
    open_x();
  }
  void TearDown() override {
    desktop_.reset();
    AreaChoosing::TearDown();
    compositor_.reset();
    manager_.reset();
  }

  // A grey desktop (a desktop's own window, which every window manager keeps beneath the others and
  // places no window away from), with the main window over it at `place`, or where the window
  // manager puts it.
  void open_over_grey(std::optional<QPoint> place = std::nullopt) {
    desktop_ = std::make_unique<ForeignWindow>(kGreyDesktop, kGrey, QMargins(), "_NET_WM_WINDOW_TYPE_DESKTOP");
    ASSERT_TRUE(wait_until([&] { return desktop_->viewable(); }));
    Korvel& window = open_window();
    if (!place) return;
    window.move(*place);
    ASSERT_TRUE(wait_until([&] { return near_place(on_server(window).topLeft(), *place, 30); }, 10000))
        << "the main window at " << text_of(on_server(window));
  }
  // On the frozen screen: the area dragged, recorded through the bar, and the main window back.
  void record_area(const QRect& area) {
    choose_area(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
    ASSERT_TRUE(wait_until([&] { return frame().isVisible() && bar().isVisible(); }));
    record_chosen();
  }
  // Records what the frame shows through the bar, and waits for the main window back.
  void record_chosen() {
    std::string path;
    record_through_bar(path);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(wait_until([&] { return window_->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Escape on the frozen screen, and the main window back.
  void escape_selection() {
    ASSERT_TRUE(xdotool("key Escape"));
    ASSERT_TRUE(wait_until([&] { return window_->isVisible() && screenshot_label() == nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  static std::string text_of(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  }
  static std::string text_of(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }
  static bool near_place(QPoint a, QPoint b, int pixels) {
    return std::abs(a.x() - b.x()) <= pixels && std::abs(a.y() - b.y()) <= pixels;
  }

  // The first pixel of the picture's `area` whose colour does not fit, as a text, with what was
  // `wanted`; empty when there is none.
  template <typename Fits>
  static std::string first_unfit(const QImage& picture, const QRect& area, Fits fits, const std::string& wanted) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (!fits(picture.pixelColor(x, y)))
          return std::to_string(x) + "," + std::to_string(y) + " is " +
                 picture.pixelColor(x, y).name().toStdString() + ", not " + wanted;
    return std::string();
  }
  // The first pixel of `picture` (or of its `area`) that is not near `colour`, as a text; empty
  // when there is none.
  static std::string first_unlike(const QImage& picture, const QRect& area, const QColor& colour, int tolerance) {
    return first_unfit(
        picture, area, [&](const QColor& pixel) { return near(pixel, colour, tolerance); }, colour.name().toStdString());
  }

  static constexpr unsigned long kGrey = 0x808080;
  static constexpr unsigned long kDarkerGrey = 0x5A5A5A;
  // Within every desktop's work area (jwm's panel lies at the screen's foot).
  static inline const QRect kGreyDesktop{20, 40, 1200, 640};

  std::unique_ptr<PrivateWindowManager> manager_;
  std::unique_ptr<PrivateCompositor> compositor_;
  std::unique_ptr<ForeignWindow> desktop_;
};

// What korvel traces when it took the frozen screen without having seen the place of its main
// window drawn anew.
constexpr char kGaveUpWaiting[] = "was not drawn anew";

}  // namespace palvo::test
