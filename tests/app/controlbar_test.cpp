// The control bar: its time text, its modes, and its clock, which counts while the pause gate is
// set, only after the main window reports a real start, and with one thread at a time.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/controlbar.h"
#include "app/elapsed_clock.h"
#include "app/korvel.h"
#include "engine/capture_events.h"
#include "framework/common/named_event.h"
#include "tests/app/qt_test_app.h"
#include "tests/support/test_env.h"

namespace {

using palvo::test::qt_test_app;
using palvo::test::wait_until;

// A fault of the counting thread is traced and ends the count; the program goes on.
TEST(ElapsedClockFault, AThrowingTickEndsTheCountLoudly) {
  palvo::test::TraceCapture trace;
  std::atomic<int> ticks{0};
  ElapsedClock clock(nullptr, [&](int) {
    ++ticks;
    throw std::runtime_error("the label is gone");
  });
  clock.start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (trace.text().find("PALVO::THREAD::ElapsedClock failed: the label is gone") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(trace.text().find("PALVO::THREAD::ElapsedClock failed: the label is gone"), std::string::npos)
      << trace.text();
  clock.stop();
  EXPECT_EQ(ticks, 1) << "the count ended with its fault";
}

TEST(ElapsedTimeText, Table) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {
      {0, "00:00:00"}, {59, "00:00:59"}, {60, "00:01:00"}, {3725, "01:02:05"},
      {359999, "99:59:59"}, {360000, "100:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_elapsed_time(c.seconds), QString::fromLatin1(c.text));
}

// The main window, the bar and the pause gate (set: running) as the program has them.
struct BarFixture : testing::Test {
  void SetUp() override {
    qt_test_app();
    gate = create_named_event(kCapturePauseEvent, true);
    ASSERT_TRUE(gate);
    gate->set();
    window = std::make_unique<Korvel>();
    bar = std::make_unique<controlbar>();
    label = bar->findChild<QLabel*>(QStringLiteral("label_time"));
    ASSERT_NE(label, nullptr);
  }
  void TearDown() override {
    bar.reset();
    window.reset();
    if (gate) gate->set();
  }
  // The recording starts for real whenever the window is asked to begin.
  void start_for_real() {
    QObject::connect(window.get(), &Korvel::sig_begin_capture, bar.get(), [this] { bar->start_counting(); });
  }
  // Milliseconds from a start until the label reads "00:00:02" (-1 when it never does): two full
  // seconds on one clock, about half that if a second clock counted beside it.
  qint64 start_and_time_two_seconds() {
    QElapsedTimer timer;
    timer.start();
    bar->slot_select();
    if (!wait_until([&] { return shown_seconds() >= 2; }, 6000)) return -1;
    EXPECT_EQ(label->text(), QStringLiteral("00:00:02"));
    return timer.elapsed();
  }
  int shown_seconds() const {
    const QStringList parts = label->text().split(QLatin1Char(':'));
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt() : -1;
  }

  EventHandle gate;
  std::unique_ptr<Korvel> window;
  std::unique_ptr<controlbar> bar;
  QLabel* label = nullptr;
};

TEST_F(BarFixture, ModesShowTheirButtons) {
  const char* const names[] = {"pushButton_ok", "pushButton_cancel", "pushButton_pause", "pushButton_stop",
                               "pushButton_continue"};
  const struct {
    ControlBarMode mode;
    bool shown[5];
  } cases[] = {
      {kBarChoosing, {true, true, false, false, false}},
      {kBarRecording, {false, false, true, true, false}},
      {kBarPaused, {false, false, false, true, true}},
      {kBarStopped, {false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    bar->set_mode(c.mode);
    EXPECT_TRUE(bar->isVisible());
    for (int i = 0; i < 5; ++i) {
      auto* button = bar->findChild<QPushButton*>(QString::fromLatin1(names[i]));
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->isVisible(), c.shown[i]) << "mode " << c.mode << " " << names[i];
    }
  }
  // paused: stop on the left place, continue on the right
  bar->set_mode(kBarPaused);
  EXPECT_EQ(bar->findChild<QPushButton*>(QStringLiteral("pushButton_stop"))->parentWidget()->objectName(),
            QStringLiteral("widget_2"));
  EXPECT_EQ(bar->findChild<QPushButton*>(QStringLiteral("pushButton_continue"))->parentWidget()->objectName(),
            QStringLiteral("widget_3"));
  // another value leaves the buttons as they are
  bar->set_mode(static_cast<ControlBarMode>(7));
  EXPECT_TRUE(bar->findChild<QPushButton*>(QStringLiteral("pushButton_continue"))->isVisible());
  EXPECT_EQ(bar->size(), QSize(218, 48));
}

TEST_F(BarFixture, ButtonsEmitTheMainWindowsSignals) {
  QStringList emitted;
  const std::pair<void (Korvel::*)(), const char*> signals_[] = {
      {&Korvel::sig_begin_capture, "sig_begin_capture"},   {&Korvel::sig_cancel_select, "sig_cancel_select"},
      {&Korvel::sig_stop_capture, "sig_stop_capture"},     {&Korvel::sig_pause_capture, "sig_pause_capture"},
      {&Korvel::sig_continue_capture, "sig_continue_capture"},
  };
  for (const auto& s : signals_) {
    const QString name = QString::fromLatin1(s.second);
    QObject::connect(window.get(), s.first, bar.get(), [&emitted, name] { emitted << name; });
  }
  for (const char* name : {"pushButton_ok", "pushButton_cancel", "pushButton_stop", "pushButton_pause",
                           "pushButton_continue"})
    bar->findChild<QPushButton*>(QString::fromLatin1(name))->click();
  EXPECT_EQ(emitted, (QStringList{"sig_begin_capture", "sig_cancel_select", "sig_stop_capture",
                                  "sig_pause_capture", "sig_continue_capture"}));
}

TEST_F(BarFixture, TheLabelCountsAboutOncePerSecond) {
  start_for_real();
  // a slow machine may get there later, never sooner
  EXPECT_GE(start_and_time_two_seconds(), 1900);
}

TEST_F(BarFixture, TheLabelStandsStillWhileTheGateIsReset) {
  start_for_real();
  bar->slot_select();
  ASSERT_TRUE(wait_until([&] { return shown_seconds() >= 1; }, 3000));
  gate->reset();
  QTest::qWait(1200);  // whatever was on its way has arrived
  const QString frozen = label->text();
  QTest::qWait(2000);
  EXPECT_EQ(label->text(), frozen);
  gate->set();
  EXPECT_TRUE(wait_until([&] { return label->text() != frozen; }, 2000));
}

TEST_F(BarFixture, AQuickStopAndStartCountsWithOneClock) {
  start_for_real();
  bar->slot_select();
  ASSERT_TRUE(wait_until([&] { return shown_seconds() >= 1; }, 3000));
  QTest::qWait(300);  // the first clock is in the middle of its second
  bar->slot_stop();
  EXPECT_EQ(label->text(), QStringLiteral("00:00:00"));
  EXPECT_GE(start_and_time_two_seconds(), 1900);
}

TEST_F(BarFixture, TextsAStoppedCountSentLateAreNeverShown) {
  start_for_real();
  bar->slot_select();
  // A busy GUI thread: the count's texts ("00:00:01", "00:00:02" ...) wait in its queue meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  bar->slot_stop();
  EXPECT_GE(start_and_time_two_seconds(), 1900);
}

TEST_F(BarFixture, AfterStopTheLabelReadsZeroAtOnceAndStays) {
  start_for_real();
  bar->slot_select();
  ASSERT_TRUE(wait_until([&] { return shown_seconds() >= 1; }, 3000));
  bar->slot_stop();
  EXPECT_EQ(label->text(), QStringLiteral("00:00:00"));
  QTest::qWait(1500);
  EXPECT_EQ(label->text(), QStringLiteral("00:00:00"));
}

TEST_F(BarFixture, AFailedStartLeavesTheClockAtZero) {
  // nothing tells the bar that the recording started
  bool asked = false;
  QObject::connect(window.get(), &Korvel::sig_begin_capture, bar.get(), [&] { asked = true; });
  bar->slot_select();
  EXPECT_TRUE(asked);
  QTest::qWait(1500);
  EXPECT_EQ(label->text(), QStringLiteral("00:00:00"));
}

TEST_F(BarFixture, TheMainWindowsStopRequestStopsTheBar) {
  start_for_real();
  bool stopped = false;
  QObject::connect(window.get(), &Korvel::sig_stop_capture, bar.get(), [&] { stopped = true; });
  bar->slot_select();
  ASSERT_TRUE(wait_until([&] { return shown_seconds() >= 1; }, 3000));
  emit window->sig_controlbar_stop_capture();
  EXPECT_FALSE(stopped);  // queued
  ASSERT_TRUE(wait_until([&] { return stopped; }));
  EXPECT_EQ(label->text(), QStringLiteral("00:00:00"));
}

TEST_F(BarFixture, DestroyingTheBarWhileItsClockWaitsAtTheGateIsClean) {
  start_for_real();
  bar->slot_select();
  ASSERT_TRUE(wait_until([&] { return label->text() == QStringLiteral("00:00:00"); }));
  gate->reset();
  QTest::qWait(1200);  // the clock is now blocked at the gate
  QElapsedTimer timer;
  timer.start();
  bar.reset();
  QTest::qWait(50);  // texts still queued for the destroyed bar are dropped with it
  EXPECT_LT(timer.elapsed(), 1000);
}

TEST_F(BarFixture, OnlyThePressOnTheTimeDragsTheBar) {
  bar->move(300, 300);
  bar->set_mode(kBarRecording);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
  auto press_and_move = [&](QPoint local, QPoint by) {
    const QPoint start = bar->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar.get(), &press);
    QMouseEvent move(QEvent::MouseMove, local + by, start + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar.get(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + by, start + by, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar.get(), &release);
  };
  press_and_move(QPoint(60, 20), QPoint(40, 25));
  EXPECT_EQ(bar->pos(), QPoint(340, 325));
  press_and_move(QPoint(125, 20), QPoint(40, 25));  // the separator and buttons side
  EXPECT_EQ(bar->pos(), QPoint(340, 325));
}

}  // namespace
