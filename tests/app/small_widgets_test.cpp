// The hotkey field, the list delegate, the text conversions and the label that cuts a long text
// in its middle.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include <string>

#include "app/elided_text.h"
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

TEST(ElideMiddle, HeadAndTailStayWholeAndTheMiddleGivesWay) {
  qt_test_app();
  const QFontMetrics metrics(QApplication::font());
  const QString head = QStringLiteral("已保存  ");
  const QString name = QStringLiteral("Palvo录屏2026-12-15-16-11-19.flv");
  const QString note = QStringLiteral("（录制中声音曾断开）");
  const int whole = metrics.horizontalAdvance(head + name + note);
  const QString ellipsis(QChar(0x2026));
  const struct {
    int width;
    bool cut;
  } cases[] = {{whole, false}, {whole + 50, false}, {whole - 1, true}, {whole / 2 + 20, true}, {10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const QString shown = elide_middle(metrics, c.width, head, name, note);
    if (!c.cut) {
      EXPECT_EQ(shown, head + name + note);
      continue;
    }
    EXPECT_TRUE(shown.startsWith(head)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(note)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
    const QString kept = shown.mid(head.size(), shown.size() - head.size() - note.size());
    EXPECT_TRUE(name.startsWith(kept.section(ellipsis, 0, 0))) << kept.toStdString();
    EXPECT_TRUE(name.endsWith(kept.section(ellipsis, 1))) << kept.toStdString();
    // Cut to fit, unless even the two kept parts do not.
    if (metrics.horizontalAdvance(head + ellipsis + note) <= c.width) {
      EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
    }
  }
}

// The label keeps the parts it was told to keep, treats a text set otherwise as one piece, and
// tells the whole text in its tool tip only while it shows less.
TEST(MiddleElidedLabel, KeepsItsPartsAndTellsTheWholeTextWhileCut) {
  qt_test_app();
  MiddleElidedLabel label;
  label.resize(180, 16);
  const QString head = QStringLiteral("已保存  ");
  const QString name = QStringLiteral("Palvo录屏2026-12-15-16-11-19.flv");
  label.set_text_parts(head, name, QString());
  EXPECT_EQ(label.text(), head + name);
  EXPECT_TRUE(label.shown_text().startsWith(head + QStringLiteral("Palvo")));
  EXPECT_TRUE(label.shown_text().endsWith(QStringLiteral("-19.flv")));
  EXPECT_EQ(label.toolTip(), head + name);

  const QString message = QStringLiteral("检测本机不支持您选择的音频模式，请重新选择");
  label.setText(message);
  (void)label.grab();  // a text set this way is looked at when the label is drawn
  EXPECT_TRUE(label.shown_text().startsWith(QStringLiteral("检测")));
  EXPECT_TRUE(label.shown_text().endsWith(QStringLiteral("重新选择")));
  EXPECT_EQ(label.toolTip(), message);

  label.setText(QStringLiteral("已保存"));
  (void)label.grab();
  EXPECT_EQ(label.shown_text(), QStringLiteral("已保存"));
  EXPECT_TRUE(label.toolTip().isEmpty());
  label.set_text_parts(head, name, QString());
  label.resize(600, 16);
  (void)label.grab();
  EXPECT_EQ(label.shown_text(), head + name);
  EXPECT_TRUE(label.toolTip().isEmpty());
}

}  // namespace
