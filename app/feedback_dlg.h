#pragma once
// The feedback window: the user describes a problem and leaves a contact; OK sends both to the
// web API's feedback operation. The request runs on a worker thread, so the window stays
// responsive; success closes the window, failure shows "反馈失败" and keeps the inputs.

#include <QByteArray>
#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

#include "app/feedback_dlg_form.h"

namespace qx::common {
class PeerBlock;
}

// 40 upper-case hex digits of the peer id in `block` (opened with flags 7), "-", then `now` as
// "yyyyMMddHHmmss". A block that cannot be opened gives 40 "0" digits.
std::string feedback_question_id(qx::common::PeerBlock& block, const QDateTime& now);

// The JSON text sent: the six members, indented, ordered by key.
QByteArray feedback_json(const std::string& question_id, const QString& description, const QString& contact);

class FeedbackDlg : public QWidget {
  Q_OBJECT

 public:
  explicit FeedbackDlg(QWidget* parent = nullptr);
  ~FeedbackDlg() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void slot_commit();
  void slot_close();

 private:
  struct Imp;

  void init_ui();
  static void show_tip(QLabel* icon, QLabel* text, bool shown);
  void fit_group_number();
  void place_over_parent();
  // On the GUI thread, when the request has finished with its result code.
  void finish_commit(int code);

  Ui_FeedbackDlg ui;
  std::shared_ptr<Imp> imp_;
};
