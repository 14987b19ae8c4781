// The feedback window against the loopback HTTPS web-API service, TLS verification on.

#include "app/feedback_dlg.h"

#include <unistd.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/elided_text.h"
#include "framework/identity/peer_block.h"
#include "framework/text/text_convert.h"
#include "tests/app/fake_programs.h"
#include "tests/app/qt_test_app.h"
#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"

namespace {

using palvo::test::HttpTestServer;
using palvo::test::Reply;
using palvo::test::ServicesFile;
using palvo::test::ink_columns;
using palvo::test::wait_until;

const char kPath[] = "/v2/feedback/receive.json";

// The "data" field of the posted form, decoded.
std::string posted_data(const std::string& body) {
  const size_t at = body.find("data=");
  if (at == std::string::npos) return std::string();
  const size_t end = body.find('&', at);
  return qx::utils::url_decode(body.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5), true);
}

class FeedbackDlgTest : public ::testing::Test {
 protected:
  FeedbackDlgTest()
      : services_({{"webapi_host", "127.0.0.1:" + std::to_string(server_.port())},
                   {"ca_bundle", palvo::test::test_ca_file()}}) {
    palvo::test::qt_test_app();
    dlg_ = new FeedbackDlg();
    dlg_->show();
    ui_ = dlg_->findChild<QWidget*>(QStringLiteral("widget_body"));
  }
  ~FeedbackDlgTest() override { delete dlg_.data(); }

  template <typename T>
  T* child(const char* name) {
    return dlg_->findChild<T*>(QString::fromLatin1(name));
  }
  void fill(const QString& description, const QString& contact) {
    child<QTextEdit>("textEdit_feedback")->setPlainText(description);
    child<QLineEdit>("lineEdit_contact")->setText(contact);
  }
  void press_ok() { child<QPushButton>("pushButton_ok")->click(); }
  bool shown(const char* name) { return child<QWidget>(name)->isVisible(); }

  HttpTestServer server_{HttpTestServer::Scheme::https};
  ServicesFile services_;
  palvo::test::ShortRetryPause pause_;
  QPointer<FeedbackDlg> dlg_;
  QWidget* ui_ = nullptr;
};

TEST_F(FeedbackDlgTest, MissingInputsShowTheirTipAndSendNothing) {
  server_.on(kPath, Reply::json(R"({"result":"ok"})"));
  struct Case {
    QString description, contact;
    bool tip1, tip2;
  };
  for (const Case& c : {Case{"", "", true, false}, Case{" \n\t\n ", "qq 1234", true, false},
                        Case{"it froze", "  ", false, true}}) {
    fill(c.description, c.contact);
    press_ok();
    QTest::qWait(50);
    EXPECT_EQ(shown("label_tip_icon1"), c.tip1);
    EXPECT_EQ(shown("label_tip_text1"), c.tip1);
    EXPECT_EQ(shown("label_tip_icon2"), c.tip2);
    EXPECT_EQ(shown("label_tip_text2"), c.tip2);
    EXPECT_FALSE(shown("label_fail"));
    EXPECT_TRUE(child<QPushButton>("pushButton_ok")->isEnabled());
  }
  // An empty description leaves the contact tip as it was.
  fill("", "");
  press_ok();
  EXPECT_TRUE(shown("label_tip_text1"));
  EXPECT_TRUE(shown("label_tip_text2"));

  palvo::test::save_screenshot(dlg_->grab().toImage(), QStringLiteral("feedback_dialog_tips"));
  const QImage image = dlg_->grab().toImage();
  EXPECT_EQ(image.pixelColor(300, 20), QColor(255, 255, 255));         // title strip
  EXPECT_EQ(image.pixelColor(8 + 3, 8 + 37 + 5), QColor(63, 63, 63));  // body
  // The shadow darkens towards the window.
  EXPECT_GT(image.pixelColor(2, 150).alpha(), 0);
  EXPECT_LT(image.pixelColor(2, 150).alpha(), image.pixelColor(6, 150).alpha());
  EXPECT_LT(image.pixelColor(6, 150).alpha(), 255);
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(FeedbackDlgTest, SuccessSendsTheSixMembersAndCloses) {
  server_.on(kPath, Reply::json(R"({"result":"ok"})"));
  fill(QStringLiteral("  录制没有声音\n第二行 & 50%  "), QStringLiteral(" someone@mail.example "));
  press_ok();
  ASSERT_TRUE(wait_until([&] { return dlg_.isNull(); }, 10000));
  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  const QByteArray data = QByteArray::fromStdString(posted_data(seen[0].body));
  QJsonParseError error{};
  const QJsonObject message = QJsonDocument::fromJson(data, &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << data.toStdString();
  EXPECT_EQ(message.keys(), (QStringList{"description", "issuetype", "questionid", "summary", "userphone",
                                         "versioninfo"}));
  EXPECT_EQ(message.value("description").toString(), QStringLiteral("录制没有声音\n第二行 & 50%"));
  EXPECT_EQ(message.value("userphone").toString(), "someone@mail.example");
  EXPECT_EQ(message.value("summary").toString(), "Vistrel");
  EXPECT_EQ(message.value("issuetype").toString(), "H-8");
  EXPECT_EQ(message.value("versioninfo").toString(), "1.0.6.8188");
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{40}-\\d{14}$").match(message.value("questionid").toString()).hasMatch())
      << message.value("questionid").toString().toStdString();
  EXPECT_TRUE(data.contains("\n    \"description\""));  // the indented form
}

TEST_F(FeedbackDlgTest, FailuresShowTheFailureTextAndKeepTheInputs) {
  palvo::test::ClosedPort closed;
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const std::vector<Case> cases = {
      {"server error", [&] { server_.on(kPath, Reply::text(500, "oops")); }},
      {"not JSON", [&] { server_.on(kPath, Reply::text(200, "<html>maintenance</html>", "text/html")); }},
      {"refused",
       [&] {
         services_.write({{"webapi_host", "127.0.0.1:" + std::to_string(closed.port())},
                          {"ca_bundle", palvo::test::test_ca_file()}});
       }},
  };
  for (const Case& c : cases) {
    c.arrange();
    fill(QStringLiteral("crash on stop"), QStringLiteral("13800000000"));
    press_ok();
    ASSERT_TRUE(wait_until([&] { return shown("label_fail"); }, 20000)) << c.name;
    EXPECT_FALSE(dlg_.isNull());
    EXPECT_TRUE(child<QPushButton>("pushButton_ok")->isEnabled()) << c.name;
    EXPECT_EQ(child<QTextEdit>("textEdit_feedback")->toPlainText(), "crash on stop");
    EXPECT_EQ(child<QLineEdit>("lineEdit_contact")->text(), "13800000000");
  }
  // Committing again hides the failure text at once, and a good reply closes the window.
  services_.write({{"webapi_host", "127.0.0.1:" + std::to_string(server_.port())},
                   {"ca_bundle", palvo::test::test_ca_file()}});
  server_.on(kPath, Reply::stalled(std::chrono::milliseconds(300), Reply::json(R"({"result":"ok"})")));
  press_ok();
  EXPECT_FALSE(shown("label_fail"));
  ASSERT_TRUE(wait_until([&] { return dlg_.isNull(); }, 10000));
}

TEST_F(FeedbackDlgTest, TheWindowStaysResponsiveWhileTheReplyIsSlow) {
  server_.on(kPath, Reply::stalled(std::chrono::milliseconds(1500), Reply::json(R"({"result":"ok"})")));
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(20);
  fill(QStringLiteral("slow"), QStringLiteral("me"));
  press_ok();
  EXPECT_FALSE(child<QPushButton>("pushButton_ok")->isEnabled());
  ASSERT_TRUE(server_.wait_for_requests(1, std::chrono::milliseconds(5000)));
  QTest::qWait(500);
  EXPECT_GE(ticks, 10);  // the event loop ran while the request waited
  EXPECT_FALSE(dlg_.isNull());
  ASSERT_TRUE(wait_until([&] { return dlg_.isNull(); }, 10000));
}

TEST_F(FeedbackDlgTest, ClosingWhileSendingIsSafe) {
  server_.on(kPath, Reply::stalled(std::chrono::milliseconds(800), Reply::json(R"({"result":"ok"})")));
  fill(QStringLiteral("bye"), QStringLiteral("me"));
  press_ok();
  ASSERT_TRUE(server_.wait_for_requests(1, std::chrono::milliseconds(5000)));
  child<QPushButton>("pushButton_cancel")->click();
  ASSERT_TRUE(wait_until([&] { return dlg_.isNull(); }));
  // The late result arrives with no window to show it in.
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
  QTest::qWait(100);
  EXPECT_TRUE(dlg_.isNull());
}

TEST_F(FeedbackDlgTest, OnlyTheTitleStripDragsTheWindow) {
  dlg_->move(100, 100);
  ASSERT_TRUE(wait_until([&] { return dlg_->pos() == QPoint(100, 100); }));
  for (int y : {37, 38}) {
    const QPoint start = dlg_->pos();
    const QPoint local(200, y);
    QMouseEvent press(QEvent::MouseButtonPress, local, dlg_->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(dlg_, &press);
    const QPoint moved = dlg_->mapToGlobal(local) + QPoint(30, 40);
    QMouseEvent move(QEvent::MouseMove, dlg_->mapFromGlobal(moved), moved, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(dlg_, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, dlg_->mapFromGlobal(moved), moved, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dlg_, &release);
    const QPoint expected = y == 37 ? start + QPoint(30, 40) : start;
    EXPECT_TRUE(wait_until([&] { return dlg_->pos() == expected; })) << y;
  }
}

// Every text of the window fits its place; the group's line shows from its first character to
// its last, whatever its number, and leaves room for the failure text and the buttons.
TEST_F(FeedbackDlgTest, EveryTextFitsItsPlace) {
  for (QLabel* label : dlg_->findChildren<QLabel*>()) {
    if (label->text().isEmpty() || Qt::mightBeRichText(label->text())) continue;
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << label->objectName().toStdString();
  }
  const char* numbers[] = {nullptr, "2837169051234567890"};
  for (const char* number : numbers) {
    SCOPED_TRACE(number != nullptr ? number : "default number");
    if (number != nullptr) services_.write({{"support_group", number}});
    FeedbackDlg dialog;
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* group = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_qq"));
    const QWidget* fail = dialog.findChild<QWidget*>(QStringLiteral("label_fail"));
    const QWidget* ok = dialog.findChild<QWidget*>(QStringLiteral("pushButton_ok"));
    EXPECT_FALSE(group->geometry().intersects(fail->geometry()));
    EXPECT_LT(fail->geometry().right(), ok->geometry().left());
    EXPECT_LE(fail->fontMetrics().horizontalAdvance(QStringLiteral("反馈失败")), fail->contentsRect().width());
    const QRect area = line_edit_text_area(*group);
    const int text_width = group->fontMetrics().horizontalAdvance(group->text());
    const bool fits = text_width + 1 <= area.width();
    EXPECT_EQ(fits, number == nullptr);
    // On screen: the text starts where the field's text starts, and all of it shows when it fits.
    const QImage picture = group->grab(area).toImage();
    const auto [first, last] = ink_columns(picture);
    EXPECT_LE(first, 2);
    if (fits) {
      EXPECT_GE(last - first + 3, text_width);
    }
  }
}

// The empty-content tip shows a real warning sign, and each tip goes as soon as its input holds
// something other than blanks.
TEST_F(FeedbackDlgTest, ATipHasARealIconAndGoesOnceItsInputHoldsText) {
  fill("", "");
  press_ok();
  ASSERT_TRUE(shown("label_tip_icon1"));
  for (const char* name : {"label_tip_icon1", "label_tip_icon2"}) {
    auto* icon = child<QLabel>(name);
    EXPECT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull()) << name;
    EXPECT_TRUE(icon->text().isEmpty()) << name;
  }
  // The sign is drawn: many pixels unlike the input's dark background under it.
  auto* icon = child<QLabel>("label_tip_icon1");
  palvo::test::save_screenshot(dlg_->grab().toImage(), QStringLiteral("feedback_dialog_empty_tip"));
  const QImage picture = icon->grab().toImage();
  int drawn = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) drawn += picture.pixelColor(x, y) != QColor(47, 47, 47);
  EXPECT_GT(drawn, picture.width() * picture.height() / 4);

  auto* description = child<QTextEdit>("textEdit_feedback");
  description->setFocus();
  QTest::keyClicks(description, QStringLiteral("  "));
  EXPECT_TRUE(shown("label_tip_icon1")) << "blanks are no content";
  QTest::keyClicks(description, QStringLiteral("x"));
  EXPECT_FALSE(shown("label_tip_icon1"));
  EXPECT_FALSE(shown("label_tip_text1"));

  press_ok();
  ASSERT_TRUE(shown("label_tip_text2"));
  auto* contact = child<QLineEdit>("lineEdit_contact");
  contact->setFocus();
  QTest::keyClicks(contact, QStringLiteral(" "));
  EXPECT_TRUE(shown("label_tip_text2"));
  QTest::keyClicks(contact, QStringLiteral("1"));
  EXPECT_FALSE(shown("label_tip_icon2"));
  EXPECT_FALSE(shown("label_tip_text2"));
  EXPECT_EQ(server_.request_count(), 0u);
}

// The window opens over the middle of the window it belongs to, and inside the screen where that
// window stands near an edge.
TEST(FeedbackDlgPlaceTest, OverTheMiddleOfItsWindowInsideTheScreen) {
  palvo::test::qt_test_app();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint places[] = {{400, 200}, {0, 0}, {screen.right() - 200, screen.bottom() - 150}};
  for (const QPoint& place : places) {
    SCOPED_TRACE(place.x());
    QWidget owner;
    owner.setGeometry(QRect(place, QSize(383, 266)));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    auto* dialog = new FeedbackDlg(&owner);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_TRUE(screen.contains(dialog->geometry())) << dialog->geometry().x() << "," << dialog->geometry().y();
    if (place == QPoint(400, 200)) {
      EXPECT_LE((dialog->geometry().center() - owner.geometry().center()).manhattanLength(), 2);
    }
  }
}

TEST(FeedbackQuestionIdTest, PeerIdAndLocalTime) {
  const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 2));
  qx::common::PeerBlock block("feedback-test-" + std::to_string(::getpid()));
  ASSERT_GE(block.open(7), 0);
  qx::utils::PeerId id;
  for (int i = 0; i < qx::utils::PeerId::kSize; ++i) id.data()[i] = static_cast<uint8_t>(0xA0 + i);
  ASSERT_EQ(block.set_peer_id(id), 0);
  EXPECT_EQ(feedback_question_id(block, when), "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3-20240309070502");
  block.remove_name();

  qx::common::PeerBlock unusable("no/such/block");
  EXPECT_EQ(feedback_question_id(unusable, when), std::string(40, '0') + "-20240309070502");
}

TEST(FeedbackSupportGroupTest, TheGroupNumberIsASetting) {
  palvo::test::qt_test_app();
  auto group_text = [] {
    FeedbackDlg dlg;
    auto* qq = dlg.findChild<QLineEdit*>(QStringLiteral("lineEdit_qq"));
    EXPECT_TRUE(qq->isReadOnly());
    return qq->text();
  };
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^官方QQ群：\\d{5,}$")).match(group_text()).hasMatch());
  ServicesFile services({{"support_group", "123456789"}});
  EXPECT_EQ(group_text(), QStringLiteral("官方QQ群：123456789"));
}

}  // namespace
