// The main window's form: its tree, its wiring and how it looks on a real X server.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

#include <mutex>

#include "app/elided_text.h"
#include "app/feedback_dlg.h"
#include "app/korvel.h"
#include "tests/app/qt_test_app.h"

namespace {

using palvo::test::grab_screen;
using palvo::test::ink_columns;
using palvo::test::qt_test_app;
using palvo::test::wait_until;

template <typename W>
W* child(QWidget& window, const char* name) {
  return window.findChild<W*>(QString::fromLatin1(name));
}

TEST(MainForm, NameSizeGeometryAndTexts) {
  qt_test_app();
  Korvel window;
  EXPECT_EQ(window.objectName(), QStringLiteral("KorvelClass"));
  // The window starts with its info bar hidden, under the title the second instance looks for.
  EXPECT_EQ(window.size(), QSize(383, 266));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("PalvoKorvelCapture"));

  QMainWindow named;
  named.setObjectName(QStringLiteral("kept"));
  Ui_KorvelClass form;
  form.setupUi(&named);
  EXPECT_EQ(named.objectName(), QStringLiteral("kept"));
  EXPECT_EQ(named.size(), QSize(383, 302));
  EXPECT_EQ(named.windowTitle(), QStringLiteral("Korvel"));

  const struct {
    const char* name;
    QRect geometry;
  } places[] = {
      {"widget_title", {0, 0, 367, 38}},          {"pushButton_record", {0, 0, 245, 70}},
      {"pushButton_upload_dir", {307, 0, 60, 70}}, {"widget_bottom", {0, 108, 367, 142}},
      {"lineEdit_sc_end", {45, 0, 50, 21}},       {"widget_begin", {68, 10, 93, 24}},
      {"widget_stop", {163, 10, 93, 24}},         {"widget_pause", {258, 10, 93, 24}},
      {"comboBox_type", {240, 100, 111, 22}},     {"widget_info", {0, 250, 367, 36}},
      {"pushButton_upload", {305, 7, 21, 21}},
  };
  for (const auto& p : places) EXPECT_EQ(child<QWidget>(window, p.name)->geometry(), p.geometry) << p.name;

  EXPECT_EQ(child<QLabel>(window, "label")->text(), QStringLiteral("快捷键"));
  EXPECT_EQ(child<QLineEdit>(window, "lineEdit_sc_pause")->text(), QStringLiteral("F10"));
  EXPECT_EQ(child<QPushButton>(window, "pushButton_upload_dir")->toolTip(), QStringLiteral("上传到Palvo"));
  EXPECT_EQ(child<QLineEdit>(window, "lineEdit_path")->focusPolicy(), Qt::NoFocus);
  EXPECT_NE(child<QLineEdit>(window, "lineEdit_sc_begin")->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(child<QPushButton>(window, "pushButton_record")->text().isEmpty());
}

TEST(MainForm, ThirteenWidgetSignalsReachTheWindowsSlots) {
  qt_test_app();
  Korvel window;
  const struct {
    const char* sender;
    const char* signal;
  } wires[] = {
      {"pushButton_open_dir", SIGNAL(clicked())}, {"pushButton_record", SIGNAL(clicked())},
      {"pushButton_path", SIGNAL(clicked())},     {"pushButton_min", SIGNAL(clicked())},
      {"pushButton_close", SIGNAL(clicked())},    {"pushButton_feedback", SIGNAL(clicked())},
      {"comboBox_mic", SIGNAL(currentIndexChanged(int))}, {"pushButton_info_close", SIGNAL(clicked())},
      {"pushButton_info_play", SIGNAL(clicked())}, {"pushButton_configsound", SIGNAL(clicked())},
      {"pushButton_help", SIGNAL(clicked())},     {"pushButton_upload_dir", SIGNAL(clicked())},
      {"pushButton_upload", SIGNAL(clicked())},
  };
  // Each connection was made once; connecting the same pair again uniquely must fail.
  for (const auto& w : wires) {
    QObject* sender = window.findChild<QObject*>(QString::fromLatin1(w.sender));
    ASSERT_NE(sender, nullptr) << w.sender;
    const char* slot = nullptr;
    static const std::pair<const char*, const char*> kSlots[] = {
        {"pushButton_open_dir", SLOT(slot_open_dir())}, {"pushButton_record", SLOT(slot_capture())},
        {"pushButton_path", SLOT(slot_select_folder())}, {"pushButton_min", SLOT(slot_min())},
        {"pushButton_close", SLOT(slot_close())},       {"pushButton_feedback", SLOT(slot_feedback())},
        {"comboBox_mic", SLOT(slot_change_sound_setting(int))}, {"pushButton_info_close", SLOT(slot_info_close())},
        {"pushButton_info_play", SLOT(slot_info_play())}, {"pushButton_configsound", SLOT(slot_config_sound())},
        {"pushButton_help", SLOT(slot_help())},         {"pushButton_upload_dir", SLOT(slot_upload_file_dir())},
        {"pushButton_upload", SLOT(slot_upload_file())},
    };
    for (const auto& s : kSlots)
      if (qstrcmp(s.first, w.sender) == 0) slot = s.second;
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(QObject::connect(sender, w.signal, &window, slot, Qt::UniqueConnection)) << w.sender;
  }
  // the sound-help button is wired to nothing
  auto* setsound = child<QPushButton>(window, "pushButton_setsound");
  EXPECT_FALSE(QObject::disconnect(setsound, SIGNAL(clicked()), nullptr, nullptr));
}

// Pixels of `area` that differ from `background`.
int ink(const QImage& area, QColor background) {
  int count = 0;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x)
      if (area.pixelColor(x, y) != background) ++count;
  return count;
}

TEST(MainForm, OnScreenTheTitleIsWhiteThePanelDarkAndChineseTextHasGlyphs) {
  qt_test_app();
  ASSERT_FALSE(QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty())
      << "no font with Chinese glyphs is installed";
  Korvel window;
  window.move(40, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint panel = window.mapToGlobal(QPoint(8, 8));
  ASSERT_TRUE(wait_until([&] { return palvo::test::screen_pixel(panel.x() + 200, panel.y() + 5) == QColor(Qt::white); }));

  const QImage shot = grab_screen(QRect(panel, QSize(367, 286)));
  const QColor dark(45, 45, 45);
  EXPECT_EQ(shot.pixelColor(200, 5), QColor(255, 255, 255));   // title strip
  EXPECT_EQ(shot.pixelColor(360, 30), QColor(255, 255, 255));
  EXPECT_EQ(shot.pixelColor(10, 130), dark);                    // settings panel
  EXPECT_EQ(shot.pixelColor(360, 240), dark);
  EXPECT_EQ(shot.pixelColor(3, 41), QColor(246, 246, 246));    // first cell of the record button's strip
  EXPECT_EQ(shot.pixelColor(109, 139), QColor(36, 36, 36));     // the begin hotkey box

  // "快捷键" at (20, 10) of the panel, and the same text drawn by a font without Chinese glyphs
  const QRect caption(20, 108 + 10, 41, 20);
  const QImage drawn = shot.copy(caption);
  EXPECT_GT(ink(drawn, dark), 20);
  QImage missing(caption.size(), QImage::Format_RGB32);
  missing.fill(dark);
  {
    QPainter painter(&missing);
    QFont latin_only(QStringLiteral("DejaVu Sans"));
    latin_only.setPixelSize(QFontInfo(child<QLabel>(window, "label")->font()).pixelSize());
    latin_only.setStyleStrategy(QFont::NoFontMerging);
    painter.setFont(latin_only);
    painter.setPen(QColor(149, 149, 149));
    painter.drawText(missing.rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("快捷键"));
  }
  EXPECT_NE(drawn, missing);
}

// Qt's messages while it lives.
class QtMessages {
 public:
  QtMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_ << message;
    });
  }
  ~QtMessages() { qInstallMessageHandler(previous_); }
  QStringList seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  static inline std::mutex mutex_;
  static inline QStringList seen_;
  QtMessageHandler previous_ = nullptr;
};

// Every style sheet of the main window, its selection layer and the feedback window says what
// it means: Qt's parser has nothing to complain about.
TEST(MainForm, EveryStyleSheetParses) {
  qt_test_app();
  QtMessages messages;
  {
    Korvel window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FeedbackDlg dialog(&window);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
  for (const QString& message : messages.seen())
    EXPECT_FALSE(message.contains(QStringLiteral("QCssParser"))) << message.toStdString();
}

// A folder too long for its field shows both its ends around "…" and the whole path as its tool
// tip, while the field holds (and the settings and the start use) the whole path.
TEST(MainForm, ALongFolderShowsItsEndsAndAllOfItInTheToolTip) {
  qt_test_app();
  Korvel window;
  window.move(40, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* field = child<MiddleElidedLineEdit>(window, "lineEdit_path");
  ASSERT_NE(field, nullptr);
  const QString path = QStringLiteral("/home/someone/视频/a folder with a long name/another one/capture/");
  field->setText(path);
  const QRect area = line_edit_text_area(*field);
  const QString shown = field->shown_text();
  EXPECT_EQ(field->text(), path);
  EXPECT_EQ(field->toolTip(), path);
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/capture/"))) << shown.toStdString();
  EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), area.width());

  // As drawn, the text begins where the field's text begins: nothing cut at its start.
  const auto [first, last] = ink_columns(field->grab(area).toImage());
  EXPECT_LE(first, 2);
  EXPECT_GE(last - first + 3, field->fontMetrics().horizontalAdvance(shown));
  EXPECT_LT(last, area.width());

  // Room enough, or a short path: the whole text and no tool tip.
  field->resize(1000, field->height());
  EXPECT_EQ(field->shown_text(), path);
  EXPECT_TRUE(field->toolTip().isEmpty());
  field->resize(223, field->height());
  EXPECT_EQ(field->toolTip(), path);
  field->setText(QStringLiteral("/srv/v/"));
  EXPECT_EQ(field->shown_text(), QStringLiteral("/srv/v/"));
  EXPECT_TRUE(field->toolTip().isEmpty());
}

// The tool tip shown now, once it is on screen.
QWidget* shown_tool_tip() {
  QWidget* tip = nullptr;
  wait_until([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
    return tip != nullptr;
  });
  return tip;
}

// Tool tips over the green bar and the dark panel keep the look of a tool tip: dark text on pale
// yellow inside a dark border, not the colours of the panel under them.
TEST(MainForm, ToolTipsOverColouredPanelsLookLikeToolTips) {
  qt_test_app();
  Korvel window;
  window.show();
  child<QWidget>(window, "widget_info")->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (const char* name : {"pushButton_info_play", "pushButton_upload", "pushButton_info_close", "label_info",
                           "lineEdit_path", "pushButton_feedback"}) {
    SCOPED_TRACE(name);
    QWidget* widget = child<QWidget>(window, name);
    QToolTip::showText(widget->mapToGlobal(widget->rect().center()), QStringLiteral("提示 tip"), widget);
    QWidget* tip = shown_tool_tip();
    ASSERT_NE(tip, nullptr);
    const QImage picture = tip->grab().toImage();
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(255, 255, 220));
    EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() - 2), QColor(255, 255, 220));
    EXPECT_LT(picture.pixelColor(0, picture.height() / 2).lightness(), 60) << "a dark border";
    QToolTip::hideText();
    ASSERT_TRUE(wait_until([&] { return !tip->isVisible(); }));
  }
}

// The hotkey field that takes the next key stands out from the other two.
TEST(MainForm, TheFocusedHotkeyFieldShowsIt) {
  qt_test_app();
  Korvel window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* begin = child<QLineEdit>(window, "lineEdit_sc_begin");
  auto* end = child<QLineEdit>(window, "lineEdit_sc_end");
  begin->setFocus();
  ASSERT_TRUE(wait_until([&] { return begin->hasFocus(); }));
  // The blue line under the focused field, on screen and within the box that clips the field.
  auto blue_pixels = [](QLineEdit* field) {
    const QRect box = field->parentWidget()->rect().translated(-field->pos());
    const QRect seen = QRect(QPoint(), field->size()).intersected(box);
    const QImage bottom = grab_screen(QRect(field->mapToGlobal(QPoint(0, seen.height() - 2)), QSize(seen.width(), 2)));
    int count = 0;
    for (int y = 0; y < bottom.height(); ++y)
      for (int x = 0; x < bottom.width(); ++x) count += bottom.pixelColor(x, y) == QColor(63, 167, 255);
    return count;
  };
  ASSERT_TRUE(wait_until([&] { return blue_pixels(begin) > 0; }));
  EXPECT_GE(blue_pixels(begin), 2 * 40);
  EXPECT_EQ(blue_pixels(end), 0);
  end->setFocus();
  EXPECT_TRUE(wait_until([&] { return blue_pixels(begin) == 0 && blue_pixels(end) > 0; }));
}

}  // namespace
