#include "app/feedback_dlg_form.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/frameless_window.h"
#include "app/skin_style.h"
#include "framework/settings/service_settings.h"

namespace {

template <typename T>
T* make(QWidget* parent, const char* name, QRect geometry, const char* style) {
  auto* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  widget->setStyleSheet(QString::fromUtf8(style));
  return widget;
}

QPushButton* image_button(QWidget* parent, const char* name, QRect geometry, const QString& picture,
                          StripCells cells, int cell) {
  auto* button = make<QPushButton>(parent, name, geometry, "");
  button->setFlat(true);
  button->setStyleSheet(image_button_style(button->objectName(), picture, cells, cell));
  return button;
}

const char kTipTextStyle[] = "color: rgb(209, 104, 46);\nbackground-color: transparent;";
const char kInputStyleTail[] = "background-color: rgb(47, 47, 47);\ncolor: rgb(224, 224, 224);";

}  // namespace

void Ui_FeedbackDlg::setupUi(QWidget* FeedbackDlg) {
  if (FeedbackDlg->objectName().isEmpty()) FeedbackDlg->setObjectName(QStringLiteral("FeedbackDlg"));
  FeedbackDlg->resize(428, 348);

  verticalLayout = new QVBoxLayout(FeedbackDlg);
  verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(0, 0, 0, 0);
  widget = new QWidget(FeedbackDlg);
  widget->setObjectName(QStringLiteral("widget"));
  widget->setStyleSheet(QString());
  verticalLayout->addWidget(widget);

  verticalLayout_2 = new QVBoxLayout(widget);
  verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
  verticalLayout_2->setSpacing(0);
  // the shadow's room
  verticalLayout_2->setContentsMargins(ShadowMargin::kDepth, ShadowMargin::kDepth, ShadowMargin::kDepth,
                                       ShadowMargin::kDepth);

  widget_title = make<QWidget>(widget, "widget_title", QRect(), "QWidget{background-color: rgb(255, 255, 255);}");
  widget_title->setMinimumSize(QSize(0, 37));
  widget_title->setMaximumSize(QSize(16777215, 37));
  pushButton_close = image_button(widget_title, "pushButton_close", QRect(390, 15, 12, 12),
                                  QStringLiteral("关闭.png"), StripCells::Across, 12);
  label_logo = make<QLabel>(widget_title, "label_logo", QRect(10, 10, 121, 19), "");
  verticalLayout_2->addWidget(widget_title);

  widget_body = make<QWidget>(widget, "widget_body", QRect(), "background-color: rgb(63, 63, 63);");
  verticalLayout_2->addWidget(widget_body);
  label = make<QLabel>(widget_body, "label", QRect(20, 14, 161, 16), "color: rgb(183, 183, 183);");
  label_2 = make<QLabel>(widget_body, "label_2", QRect(20, 170, 301, 16), "color: rgb(183, 183, 183);");
  textEdit_feedback = make<QTextEdit>(widget_body, "textEdit_feedback", QRect(9, 40, 394, 119), "");
  textEdit_feedback->setStyleSheet(
      QStringLiteral("padding-top:10px; padding-left:10px;border:none;") + QString::fromUtf8(kInputStyleTail));
  pushButton_ok = image_button(widget_body, "pushButton_ok", QRect(225, 253, 86, 30),
                               QStringLiteral("提交按钮.png"), StripCells::Down, 30);
  pushButton_ok->setFocusPolicy(Qt::NoFocus);
  // Disabled while a commit is on its way: the pressed cell.
  pushButton_ok->setStyleSheet(pushButton_ok->styleSheet() +
                               QStringLiteral("\nQPushButton#pushButton_ok:disabled{border-image: url(%1) 60 0 0 0 "
                                              "no-repeat;}")
                                   .arg(skin_path(QStringLiteral("提交按钮.png"))));
  pushButton_cancel = image_button(widget_body, "pushButton_cancel", QRect(317, 253, 86, 30),
                                   QStringLiteral("取消按钮.png"), StripCells::Down, 30);
  pushButton_cancel->setFocusPolicy(Qt::NoFocus);
  label_tip_icon1 = make<QLabel>(widget_body, "label_tip_icon1", QRect(290, 130, 16, 16), "background-color: transparent;");
  label_tip_text1 = make<QLabel>(widget_body, "label_tip_text1", QRect(313, 130, 81, 16), kTipTextStyle);
  label_tip_icon2 = make<QLabel>(widget_body, "label_tip_icon2", QRect(287, 215, 16, 16), "background-color: transparent;");
  label_tip_text2 = make<QLabel>(widget_body, "label_tip_text2", QRect(310, 215, 91, 16), kTipTextStyle);
  lineEdit_contact = make<QLineEdit>(widget_body, "lineEdit_contact", QRect(9, 200, 394, 44), "");
  lineEdit_contact->setStyleSheet(QStringLiteral("padding-left:10px;border:none;") + QString::fromUtf8(kInputStyleTail));
  label_fail = make<QLabel>(widget_body, "label_fail", QRect(150, 260, 61, 16), "color: rgb(255, 0, 0);");
  lineEdit_qq = make<QLineEdit>(widget_body, "lineEdit_qq", QRect(16, 260, 121, 20),
                                "color: rgb(183, 183, 183);\nborder:none;");

  retranslateUi(FeedbackDlg);

  QObject::connect(pushButton_close, SIGNAL(clicked()), FeedbackDlg, SLOT(slot_close()));
  QObject::connect(pushButton_ok, SIGNAL(clicked()), FeedbackDlg, SLOT(slot_commit()));
  QObject::connect(pushButton_cancel, SIGNAL(clicked()), FeedbackDlg, SLOT(slot_close()));
  QMetaObject::connectSlotsByName(FeedbackDlg);
}

void Ui_FeedbackDlg::retranslateUi(QWidget* FeedbackDlg) {
  auto tr = [](const char* text) { return QCoreApplication::translate("FeedbackDlg", text, nullptr); };
  FeedbackDlg->setWindowTitle(tr("FeedbackDlg"));
  for (QPushButton* button : {pushButton_close, pushButton_ok, pushButton_cancel}) button->setText(QString());
  label_logo->setText(QString());
  label->setText(tr("遇到了什么问题？"));
  label_2->setText(tr("<html><head/><body><p>请输入 <span style=\" color:#dcc421;\">QQ</span>\\"
                      "<span style=\" color:#dcc421;\">手机</span>\\<span style=\" color:#dcc421;\">邮箱</span>"
                      " 以便与您取得联系</p></body></html>"));
  const QString tip_icon = tr("<html><head/><body><p><img src=\":/Brisa/skin/错误提示.png\"/></p></body></html>");
  label_tip_icon1->setText(tip_icon);
  label_tip_icon2->setText(tip_icon);
  label_tip_text1->setText(tr("内容不能为空"));
  label_tip_text2->setText(tr("请输入联系方式"));
  label_fail->setText(tr("反馈失败"));
  lineEdit_qq->setText(tr("官方QQ群：") +
                       QString::fromStdString(qx::utils::service_setting("support_group", "283716905")));
}
