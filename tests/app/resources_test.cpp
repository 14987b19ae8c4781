// The compiled-in skin and the meta-objects of the window classes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QMetaMethod>
#include <QMetaObject>

#include "app/controlbar.h"
#include "app/cut_screen_dlg.h"
#include "app/korvel.h"
#include "app/magnifierdlg.h"
#include "app/shortcut_line_edit.h"
#include "app/sound_combo_box.h"
#include "tests/app/qt_test_app.h"

namespace {

struct SkinPicture {
  const char* name;
  int width;
  int height;
  int cells;  // 1 single picture; 3 three cells, across when `across`
  bool across;
};

const SkinPicture kSkin[] = {
    {"停止.png", 48, 144, 3, false},      {"LOGO.png", 119, 19, 1, false},
    {"最小化.png", 36, 12, 3, true},      {"继续录制.png", 48, 144, 3, false},
    {"帮助.png", 36, 14, 3, true},        {"info_删除.png", 21, 63, 3, false},
    {"右下角2.png", 16, 16, 1, false},    {"暂停.png", 48, 144, 3, false},
    {"提交按钮.png", 86, 90, 3, false},   {"问题反馈LOGO.png", 121, 19, 1, false},
    {"三角.png", 10, 8, 1, false},        {"上传2.png", 60, 210, 3, false},
    {"关闭.png", 36, 12, 3, true},        {"取消按钮.png", 86, 90, 3, false},
    {"右下角.png", 16, 16, 1, false},     {"选取录制.png", 245, 210, 3, false},
    {"确定选区.png", 48, 144, 3, false},  {"打开文件夹.png", 60, 210, 3, false},
    {"反馈问题.png", 57, 16, 3, true},    {"取消录制.png", 48, 144, 3, false},
    {"上传.png", 21, 63, 3, false},       {"info_播放.png", 21, 63, 3, false},
};

QImage cell(const QImage& strip, const SkinPicture& pic, int index) {
  if (pic.cells == 1) return strip;
  if (pic.across) return strip.copy(index * pic.width / 3, 0, pic.width / 3, pic.height);
  return strip.copy(0, index * pic.height / 3, pic.width, pic.height / 3);
}

// Which pixels of a picture are ink, at least half covered: on a clear ground by their opacity,
// on a coloured one by how far they are from the ground's colour, against the farthest pixel.
struct InkMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> on;
  bool at(int x, int y) const { return on[static_cast<size_t>(y * width + x)] != 0; }
  int count() const { return static_cast<int>(std::count(on.begin(), on.end(), 1)); }
};

InkMask ink_of(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const QColor ground = image.pixelColor(0, 0);
  const bool clear = ground.alpha() < 128;
  auto distance = [&](const QColor& c) {
    return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
           std::abs(c.blue() - ground.blue());
  };
  int farthest = 1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) farthest = std::max(farthest, distance(image.pixelColor(x, y)));
  InkMask mask{image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      mask.on.push_back(clear ? c.alpha() > 127 : 2 * distance(c) > farthest);
    }
  return mask;
}

// The word as Qt writes it, cut to its ink.
InkMask written(const QString& word, const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  const QFontMetrics metrics(font);
  QImage image(metrics.horizontalAdvance(word) + 8, metrics.height() + 8, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(4, 4 + metrics.ascent(), word);
  }
  const InkMask all = ink_of(image);
  int left = all.width, top = all.height, right = -1, bottom = -1;
  for (int y = 0; y < all.height; ++y)
    for (int x = 0; x < all.width; ++x)
      if (all.at(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  InkMask cut{std::max(0, right - left + 1), std::max(0, bottom - top + 1), {}};
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) cut.on.push_back(all.at(x, y) ? 1 : 0);
  return cut;
}

// How well the word, written at some size and place, matches the picture's ink in the columns it
// spans (all rows of them): the best overlap of the two over their union, 1 for the same pixels.
// Ink of the picture in those columns that the word does not cover counts against it, so a small
// word inside a large shape does not match.
double best_overlap(const InkMask& picture, const QString& word, const QStringList& families) {
  std::vector<int> column_ink(static_cast<size_t>(picture.width), 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) column_ink[static_cast<size_t>(x)] += picture.at(x, y);
  double best = 0;
  for (const QString& family : families) {
    for (int pixels = 6; pixels <= picture.height; ++pixels) {
      const InkMask text = written(word, family, pixels);
      if (text.width == 0 || text.width > picture.width || text.height > picture.height) continue;
      const int text_ink = text.count();
      for (int left = 0; left + text.width <= picture.width; ++left) {
        int picture_ink = 0;
        for (int x = 0; x < text.width; ++x) picture_ink += column_ink[static_cast<size_t>(left + x)];
        // The overlap can be no better than the smaller ink count over the larger.
        if (std::min(picture_ink, text_ink) <= best * std::max(picture_ink, text_ink)) continue;
        for (int top = 0; top + text.height <= picture.height; ++top) {
          int both = 0;
          for (int y = 0; y < text.height; ++y)
            for (int x = 0; x < text.width; ++x) both += picture.at(left + x, top + y) && text.at(x, y);
          best = std::max(best, static_cast<double>(both) / (picture_ink + text_ink - both));
        }
      }
    }
  }
  return best;
}

TEST(Skin, EveryUsedPictureLoadsWithItsSizeAndDistinctCells) {
  palvo::test::qt_test_app();
  for (const SkinPicture& pic : kSkin) {
    const QString path = QStringLiteral(":/Korvel/skin/") + QString::fromUtf8(pic.name);
    SCOPED_TRACE(pic.name);
    QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), pic.width);
    EXPECT_EQ(image.height(), pic.height);
    for (int i = 0; i < pic.cells; ++i) EXPECT_GT(ink_of(cell(image, pic, i)).count(), 0) << "cell " << i << " is blank";
    if (pic.cells == 3) {
      EXPECT_NE(cell(image, pic, 0), cell(image, pic, 1));
      EXPECT_NE(cell(image, pic, 1), cell(image, pic, 2));
      EXPECT_NE(cell(image, pic, 0), cell(image, pic, 2));
    }
  }
}

// Pictures named by a word show that word as readable text (not a row of blocks, not the empty
// boxes of a font without its characters).
TEST(Skin, PicturesNamedByAWordShowItAsText) {
  palvo::test::qt_test_app();
  const QFontDatabase fonts;
  const QStringList families = fonts.families(QFontDatabase::SimplifiedChinese);
  ASSERT_FALSE(families.isEmpty()) << "no font with Chinese characters is installed";
  const struct {
    const char* name;
    const char* word;
    int cell_height;  // the first cell of the strip
  } cases[] = {
      {"LOGO.png", "Vistrel", 19},      {"问题反馈LOGO.png", "问题反馈", 19}, {"提交按钮.png", "提交", 30},
      {"取消按钮.png", "取消", 30},     {"选取录制.png", "选取录制", 70},     {"开始录制.png", "开始录制", 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage picture(QStringLiteral(":/Korvel/skin/") + QString::fromUtf8(c.name));
    ASSERT_FALSE(picture.isNull());
    const InkMask ink = ink_of(picture.copy(0, 0, picture.width(), c.cell_height));
    EXPECT_GT(best_overlap(ink, QString::fromUtf8(c.word), families), 0.85);
    // The control: another word of the same length does not match.
    const QString other = QString::fromUtf8(c.word)[0].unicode() < 128 ? QStringLiteral("Mxwqzkj")
                                                                       : QString(QString::fromUtf8(c.word).size(), QChar(0x56DE));
    EXPECT_LT(best_overlap(ink, other, families), 0.65);
  }
}

// Rows of the mask that hold ink, from the first to the last.
int ink_height(const InkMask& mask) {
  int top = -1, bottom = -1;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (mask.at(x, y)) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  return top < 0 ? 0 : bottom - top + 1;
}

// The feedback window's buttons say their word as large as the window's other texts.
TEST(Skin, TheDialogButtonsWordsAreAsLargeAsTheDialogsText) {
  palvo::test::qt_test_app();
  const QFontInfo text_font(QApplication::font());
  for (const auto& [picture_name, word] : {std::pair{"提交按钮.png", "提交"}, std::pair{"取消按钮.png", "取消"}}) {
    SCOPED_TRACE(picture_name);
    const QImage picture(QStringLiteral(":/Korvel/skin/") + QString::fromUtf8(picture_name));
    ASSERT_FALSE(picture.isNull());
    const int drawn = ink_height(ink_of(picture.copy(0, 0, picture.width(), 30)));
    const int as_text = written(QString::fromUtf8(word), text_font.family(), text_font.pixelSize()).height;
    EXPECT_NEAR(drawn, as_text, 2);
  }
}

TEST(Skin, QtConfigurationIsTheExactText) {
  palvo::test::qt_test_app();
  QFile conf(QStringLiteral(":/qt/etc/qt.conf"));
  ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
  const QByteArray bytes = conf.readAll();
  EXPECT_EQ(bytes.size(), 45);
  EXPECT_EQ(bytes, QByteArray("[platforms]\r\nWindowsArguments= dpiawareness=0"));
}

TEST(MetaObjects, ClassNamesCastsAndOwnMethodCounts) {
  palvo::test::qt_test_app();
  Korvel window;
  controlbar bar;
  CutScreenDlg frame;
  magnifierdlg magnifier;
  ShortCutLineEdit field;
  SoundComboBox sounds;
  const struct {
    QObject* object;
    const char* name;
    int own_methods;
  } cases[] = {
      {&window, "Korvel", 36}, {&bar, "controlbar", 6},     {&frame, "CutScreenDlg", 1},
      {&magnifier, "magnifierdlg", 0}, {&field, "ShortCutLineEdit", 0}, {&sounds, "SoundComboBox", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QMetaObject* meta = c.object->metaObject();
    EXPECT_STREQ(meta->className(), c.name);
    EXPECT_EQ(c.object->qt_metacast(c.name), static_cast<void*>(c.object));
    EXPECT_EQ(c.object->qt_metacast(nullptr), nullptr);
    EXPECT_EQ(meta->methodCount() - meta->methodOffset(), c.own_methods);
  }
  EXPECT_EQ(qobject_cast<Korvel*>(&window), &window);
}

TEST(MetaObjects, MainWindowSignalsAndSlotsInOrder) {
  palvo::test::qt_test_app();
  Korvel window;
  const char* const expected[] = {
      "sig_begin_capture()", "sig_cancel_select()", "sig_stop_capture()", "sig_pause_capture()",
      "sig_create_capture()", "sig_continue_capture()", "sig_shortcut_change(QString&)",
      "sig_controlbar_stop_capture()", "sig_show_error_widget(QString,int)", "sig_show_error_widget(QString)",
      "sig_cutscreen_move()", "slot_end_capture()", "slot_select_area()", "slot_begin_area_capture()",
      "slot_open_dir()", "slot_select_folder()", "slot_capture()", "slot_confirm_select_area()",
      "slot_cancel_select_area()", "slot_pause_capture()", "slot_stop_capture()", "slot_continue_capture()",
      "slot_help()", "slot_min()", "slot_close()", "slot_feedback()", "slot_info_play()", "slot_info_close()",
      "trayiconActivated(QSystemTrayIcon::ActivationReason)", "slot_change_sound_setting(int)",
      "slot_refresh_shortcut(QString&)", "slot_config_sound()", "slot_upload_file()", "slot_upload_file_dir()",
      "upload_zeb(std::string)", "slot_move_screendlg(QPoint)",
  };
  const QMetaObject* meta = window.metaObject();
  const int offset = meta->methodOffset();
  for (int i = 0; i < 36; ++i) {
    const QMetaMethod method = meta->method(offset + i);
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(method.methodSignature(), QByteArray(expected[i]));
    EXPECT_EQ(method.methodType(), i <= 10 ? QMetaMethod::Signal : QMetaMethod::Slot);
    if (i > 10) {
      EXPECT_EQ(method.access(), QMetaMethod::Private);
    }
  }
  EXPECT_EQ(meta->indexOfSignal("sig_show_error_widget(QString)") - offset, 9);
}

TEST(MetaObjects, ControlBarAndFrameMethods) {
  palvo::test::qt_test_app();
  Korvel window;
  controlbar bar;
  CutScreenDlg frame;
  const struct {
    QObject* object;
    int index;
    const char* signature;
    QMetaMethod::MethodType type;
    QMetaMethod::Access access;
  } cases[] = {
      {&bar, 0, "sig_refresh_time(QString)", QMetaMethod::Signal, QMetaMethod::Public},
      {&bar, 1, "slot_select()", QMetaMethod::Slot, QMetaMethod::Public},
      {&bar, 2, "slot_stop()", QMetaMethod::Slot, QMetaMethod::Public},
      {&bar, 3, "slot_cancel()", QMetaMethod::Slot, QMetaMethod::Private},
      {&bar, 4, "slot_pause()", QMetaMethod::Slot, QMetaMethod::Private},
      {&bar, 5, "slot_continue()", QMetaMethod::Slot, QMetaMethod::Private},
      {&frame, 0, "signal_move(QPoint)", QMetaMethod::Signal, QMetaMethod::Public},
  };
  for (const auto& c : cases) {
    const QMetaObject* meta = c.object->metaObject();
    const QMetaMethod method = meta->method(meta->methodOffset() + c.index);
    EXPECT_EQ(method.methodSignature(), QByteArray(c.signature));
    EXPECT_EQ(method.methodType(), c.type) << c.signature;
    EXPECT_EQ(method.access(), c.access) << c.signature;
  }
}

TEST(MetaObjects, ErrorSignalWithTheMessageAloneCarriesCodeZero) {
  palvo::test::qt_test_app();
  Korvel window;
  QString got_message;
  int got_code = -1;
  QObject::connect(&window, &Korvel::sig_show_error_widget, [&](const QString& message, int code) {
    got_message = message;
    got_code = code;
  });
  QString message = QStringLiteral("录制错误,编码器初始化失败");
  emit window.sig_show_error_widget(message);
  EXPECT_EQ(got_message, message);
  EXPECT_EQ(got_code, 0);
}

}  // namespace
