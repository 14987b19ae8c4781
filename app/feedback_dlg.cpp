#include "app/feedback_dlg.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QThreadPool>

#include <algorithm>

#include "app/elided_text.h"
#include "app/frameless_window.h"
#include "app/skin_style.h"
#include "framework/identity/peer_block.h"
#include "framework/system/guarded_thread.h"
#include "framework/text/text_convert.h"
#include "webapi/core/feedback_operation.h"
#include "webapi/openapi.h"

namespace {

constexpr int kTitleHeight = 37;
constexpr QSize kTipIconSize(16, 16);
// Between two things side by side on the bottom row.
constexpr int kGap = 6;
// Result code of a request whose layer failed before it could answer.
constexpr int kRequestFailed = -1;

}  // namespace

std::string feedback_question_id(qx::common::PeerBlock& block, const QDateTime& now) {
  std::string id(2 * qx::utils::PeerId::kSize, '0');
  if (block.open(qx::common::peer_read | qx::common::peer_write | qx::common::peer_create) >= 0 &&
      block.view() != nullptr) {
    id = qx::utils::to_hex(block.view() + qx::common::peer_layout::kPeerId, qx::utils::PeerId::kSize);
  }
  return id + "-" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
}

QByteArray feedback_json(const std::string& question_id, const QString& description, const QString& contact) {
  QJsonObject message;
  message.insert(QStringLiteral("questionid"), QString::fromStdString(question_id));
  message.insert(QStringLiteral("versioninfo"), QStringLiteral("1.0.6.8188"));
  message.insert(QStringLiteral("issuetype"), QStringLiteral("H-8"));
  message.insert(QStringLiteral("summary"), QStringLiteral("Vistrel"));
  message.insert(QStringLiteral("description"), description);
  message.insert(QStringLiteral("userphone"), contact);
  return QJsonDocument(message).toJson();
}

struct FeedbackDlg::Imp {
  WindowDrag drag;
  ShadowMargin* shadow_margin = nullptr;  // the window's child
};

FeedbackDlg::FeedbackDlg(QWidget* parent) : QWidget(parent), imp_(std::make_shared<Imp>()) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  imp_->shadow_margin = new ShadowMargin(*this);
  setAttribute(Qt::WA_DeleteOnClose);
  ui.setupUi(this);
  init_ui();
}

FeedbackDlg::~FeedbackDlg() = default;

void FeedbackDlg::init_ui() {
  ui.label_logo->setPixmap(QPixmap(skin_path(QStringLiteral("问题反馈LOGO.png"))));
  // The form's tip picture is not among the resources: the style's warning sign stands in.
  const QPixmap warning = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(kTipIconSize);
  for (QLabel* icon : {ui.label_tip_icon1, ui.label_tip_icon2}) icon->setPixmap(warning);
  for (QWidget* hidden : {static_cast<QWidget*>(ui.label_tip_icon1), static_cast<QWidget*>(ui.label_tip_text1),
                          static_cast<QWidget*>(ui.label_tip_icon2), static_cast<QWidget*>(ui.label_tip_text2),
                          static_cast<QWidget*>(ui.label_fail)}) {
    hidden->hide();
  }
  // A tip lies over its input: it goes as soon as the input holds something.
  connect(ui.textEdit_feedback, &QTextEdit::textChanged, this, [this] {
    if (!ui.textEdit_feedback->toPlainText().trimmed().isEmpty())
      show_tip(ui.label_tip_icon1, ui.label_tip_text1, false);
  });
  connect(ui.lineEdit_contact, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!text.trimmed().isEmpty()) show_tip(ui.label_tip_icon2, ui.label_tip_text2, false);
  });
  ui.lineEdit_qq->setReadOnly(true);
  fit_group_number();
  place_over_parent();
}

void FeedbackDlg::show_tip(QLabel* icon, QLabel* text, bool shown) {
  icon->setVisible(shown);
  text->setVisible(shown);
}

// The bottom row holds the group's number (a deployment setting), the failure text and the two
// buttons; the form's widths cut the number's line at 13-pixel text. The line starts at the
// inputs' left edge and takes the width its text needs; the failure text, as wide as its text,
// follows it; whatever the row cannot hold is cut from the number's end, never its start.
void FeedbackDlg::fit_group_number() {
  QLineEdit& group = *ui.lineEdit_qq;
  QLabel& fail = *ui.label_fail;
  group.ensurePolished();
  fail.ensurePolished();
  // QLineEdit scrolls a text that comes closer than one pixel to the right of its text area.
  const int needed = group.fontMetrics().horizontalAdvance(group.text()) + 1 + group.width() -
                     line_edit_text_area(group).width();
  const int fail_width = std::min(fail.width(), fail.fontMetrics().horizontalAdvance(fail.text()));
  const int left = ui.textEdit_feedback->x();
  const int widest = ui.pushButton_ok->x() - kGap - fail_width - kGap - left;
  group.setGeometry(left, group.y(), std::min(std::max(group.width(), needed), widest), group.height());
  fail.setGeometry(std::max(fail.x(), group.geometry().right() + 1 + kGap), fail.y(), fail_width, fail.height());
  group.setCursorPosition(0);
}

// Over the middle of the window it was opened from, inside that window's screen.
void FeedbackDlg::place_over_parent() {
  const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  if (owner == nullptr) return;
  QRect place(QPoint(), size());
  place.moveCenter(owner->geometry().center());
  if (const QScreen* screen = owner->screen()) {
    const QRect room = screen->availableGeometry();
    place.moveLeft(std::max(room.left(), std::min(place.left(), room.right() + 1 - place.width())));
    place.moveTop(std::max(room.top(), std::min(place.top(), room.bottom() + 1 - place.height())));
  }
  move(place.topLeft());
}

void FeedbackDlg::slot_close() { close(); }

void FeedbackDlg::slot_commit() {
  ui.label_fail->hide();
  const QString description = ui.textEdit_feedback->toPlainText().trimmed();
  show_tip(ui.label_tip_icon1, ui.label_tip_text1, description.isEmpty());
  if (description.isEmpty()) return;
  const QString contact = ui.lineEdit_contact->text().trimmed();
  if (contact.isEmpty()) {
    ui.label_tip_icon2->raise();
    ui.label_tip_text2->raise();
  }
  show_tip(ui.label_tip_icon2, ui.label_tip_text2, contact.isEmpty());
  if (contact.isEmpty()) return;

  const std::string data = feedback_json(feedback_question_id(qx::common::PeerBlock::instance(),
                                                              QDateTime::currentDateTime()),
                                         description, contact)
                               .toStdString();
  // The request may take many seconds with its retries: it runs on a worker, and its result
  // comes back through the event loop to this window if the window still exists.
  ui.pushButton_ok->setEnabled(false);
  QPointer<FeedbackDlg> self(this);
  QThreadPool::globalInstance()->start([self, data] {
    const auto answer = [self](int code) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, code] {
            if (self) self->finish_commit(code);
          },
          Qt::QueuedConnection);
    };
    // A fault is traced and the window hears of a failed request.
    qx::utils::run_guarded(
        "FeedbackCommit",
        [&] {
          qx::utils::PalvoOpenApi api;
          oa_feedback_receive record;
          api.openapi_feedback_receive(data, &record, nullptr);
          answer(record.header.code);
        },
        [&](const char*) { answer(kRequestFailed); });
  });
}

void FeedbackDlg::finish_commit(int code) {
  ui.pushButton_ok->setEnabled(true);
  if (code != 0) {
    ui.label_fail->show();
    return;
  }
  close();
}

void FeedbackDlg::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillRect(imp_->shadow_margin->inside(), Qt::white);
  imp_->shadow_margin->paint(painter);
  QWidget::paintEvent(event);
}

void FeedbackDlg::mousePressEvent(QMouseEvent* event) {
  imp_->drag.press(*this, *event, event->pos().y() <= kTitleHeight);
  QWidget::mousePressEvent(event);
}

void FeedbackDlg::mouseMoveEvent(QMouseEvent* event) {
  imp_->drag.follow(*this, *event);
  QWidget::mouseMoveEvent(event);
}

void FeedbackDlg::mouseReleaseEvent(QMouseEvent* event) {
  imp_->drag.end();
  QWidget::mouseReleaseEvent(event);
}
