// The compiled-in skin and the meta-objects of the window classes.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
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
  if (pic.across) return strip.copy(index * pic.width / 3, 0, pic.width / 3, pic.height);
  return strip.copy(0, index * pic.height / 3, pic.width, pic.height / 3);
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
    if (pic.cells == 3) {
      EXPECT_NE(cell(image, pic, 0), cell(image, pic, 1));
      EXPECT_NE(cell(image, pic, 1), cell(image, pic, 2));
      EXPECT_NE(cell(image, pic, 0), cell(image, pic, 2));
    }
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
