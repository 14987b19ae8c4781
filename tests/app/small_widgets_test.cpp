// The hotkey field, the list delegate and the text conversions.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include <string>

#include "app/korvel.h"
#include "app/no_focus_delegate.h"
#include "app/shortcut_line_edit.h"
#include "app/text_conversions.h"
#include "tests/app/qt_test_app.h"

namespace {

using palvo::test::qt_test_app;
using palvo::test::wait_until;

struct HotkeyField : testing::Test {
  void SetUp() override {
    qt_test_app();
    window = std::make_unique<Korvel>();
    QObject::connect(window.get(), &Korvel::sig_shortcut_change, [this](QString& key) { keys << key; });
    field = window->findChild<ShortCutLineEdit*>(QStringLiteral("lineEdit_sc_begin"));
    ASSERT_NE(field, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    field->setFocus();
  }
  std::unique_ptr<Korvel> window;
  ShortCutLineEdit* field = nullptr;
  QStringList keys;
};

TEST_F(HotkeyField, AKeyBecomesItsNameAndLeavesTheTextAlone) {
  EXPECT_EQ(field->text(), QStringLiteral("F9"));
  QTest::keyClick(field, Qt::Key_F11);
  EXPECT_EQ(keys, QStringList{QStringLiteral("F11")});
  EXPECT_EQ(field->text(), QStringLiteral("F9"));
  QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(keys.last(), QStringLiteral("K"));
}

TEST_F(HotkeyField, TypingNeverInserts) {
  QTest::keyClicks(field, QStringLiteral("abc"));
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), QStringLiteral("F9"));
  EXPECT_EQ(keys, (QStringList{"A", "B", "C", "Backspace"}));
}

TEST_F(HotkeyField, NeitherThePrimarySelectionNorADropNorAnInputMethodInserts) {
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted"), QClipboard::Selection);
  ASSERT_TRUE(wait_until([] { return QGuiApplication::clipboard()->text(QClipboard::Selection) == "pasted"; }));
  QTest::mouseClick(field, Qt::MiddleButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(field->text(), QStringLiteral("F9"));

  EXPECT_FALSE(field->acceptDrops());
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("输入"));
  QApplication::sendEvent(field, &commit);
  EXPECT_EQ(field->text(), QStringLiteral("F9"));

  // the main window still sets the text
  field->setText(QStringLiteral("F12"));
  EXPECT_EQ(field->text(), QStringLiteral("F12"));
  EXPECT_TRUE(keys.isEmpty());
}

TEST(NoFocusDelegate, AFocusedItemLooksLikeAnUnfocusedOne) {
  qt_test_app();
  QStandardItemModel model;
  model.appendRow(new QStandardItem(QStringLiteral("高画质")));
  QListView view;
  view.setModel(&model);
  view.resize(120, 60);
  NoFocusDelegate delegate;
  auto render = [&](QStyle::State state) {
    QImage image(120, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(0, 0, 120, 24);
    option.state = state;
    option.showDecorationSelected = true;
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
  };
  const QStyle::State base = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active;
  EXPECT_EQ(render(base | QStyle::State_HasFocus), render(base));
  EXPECT_NE(render(base), render(QStyle::State_Enabled));  // the picture does depend on the state
}

TEST(TextConversions, Table) {
  const QString long_text = QString(300, QChar(u'字'));
  const struct {
    QString text;
    std::string narrow;
    std::wstring wide;
  } cases[] = {
      {QStringLiteral("F11"), "F11", L"F11"},
      {QStringLiteral("/tmp/录像"), "/tmp/\xE5\xBD\x95\xE5\x83\x8F", L"/tmp/录像"},
      {QString::fromUtf8("a\xF0\x9F\x8E\xA5z"), "a\xF0\x9F\x8E\xA5z", std::wstring{L'a', wchar_t(0x1F3A5), L'z'}},
      {QString::fromUtf16(u"ab\0cd", 5), "ab", L"ab"},
      {QString(), "", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_local8bit_string(c.text), c.narrow);
    EXPECT_EQ(to_wide_string(c.text), c.wide);
  }
  // long texts convert whole: nothing is cut, least of all in the middle of a character
  const std::string narrow = to_local8bit_string(long_text);
  EXPECT_EQ(narrow.size(), 900u);
  EXPECT_EQ(QString::fromStdString(narrow), long_text);
  EXPECT_EQ(to_wide_string(long_text), std::wstring(300, L'字'));
}

}  // namespace
