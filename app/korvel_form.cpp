#include "app/korvel_form.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPalette>

#include "app/frameless_window.h"
#include "app/skin_style.h"

namespace {

template <typename W>
W* make(QWidget* parent, const char* name, int x, int y, int w, int h) {
  W* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(QRect(x, y, w, h));
  return widget;
}

QPushButton* image_button(QWidget* parent, const char* name, QRect geometry, const QString& picture,
                          StripCells cells, int cell, bool flat_without_focus = true,
                          bool transparent = true) {
  auto* button = make<QPushButton>(parent, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
  if (flat_without_focus) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
  }
  button->setStyleSheet(image_button_style(button->objectName(), picture, cells, cell, transparent));
  return button;
}

QString text_button_style(const QString& name, const char* background) {
  const QString look = QStringLiteral("{border:1px solid #2a2a2a; padding:0; color: rgb(184, 184, 184); "
                                      "background-color: %1;}\n").arg(QLatin1String(background));
  const QString selector = QStringLiteral("QPushButton#") + name;
  return selector + look + selector + QStringLiteral(":hover") + look + selector + QStringLiteral(":pressed") + look;
}

QString combo_box_style(const QString& name, bool borderless_arrow) {
  const QString s = QStringLiteral("QComboBox#") + name;
  QString sheet;
  sheet += s + QStringLiteral("{border:1px solid rgb(42, 42, 42); color:#b2b2b2; "
                              "background-color: rgb(58, 58, 58); padding-left:8px;}\n");
  sheet += s + QStringLiteral("::down-arrow{image: url(") + skin_path(QStringLiteral("三角.png")) +
           (borderless_arrow ? QStringLiteral("); border:0px;}\n") : QStringLiteral(");}\n"));
  sheet += s + QStringLiteral("::drop-down{padding-top:8px; padding-bottom:7px; padding-left:4px; "
                              "padding-right:8px; border:none;}\n");
  sheet += s + QStringLiteral(":hover{background-color: rgb(70, 70, 70);}\n");
  sheet += s + QStringLiteral(" QAbstractItemView{border:1px solid rgb(42, 42, 42);}\n");
  sheet += s + QStringLiteral(" QAbstractItemView::item{padding-left:8px; height:24px; color:#aeaeae; "
                              "background-color:#272727;}\n");
  sheet += s + QStringLiteral(" QAbstractItemView::item:hover{color:#aeaeae; background-color:#161616;}\n");
  sheet += s + QStringLiteral(" QAbstractItemView::item:selected{background-color:#161616;}");
  return sheet;
}

QLabel* caption(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* label = make<QLabel>(parent, name, x, y, w, h);
  label->setStyleSheet(QStringLiteral("color: rgb(149, 149, 149);"));
  return label;
}

// One hotkey box: its caption, the field and the one-pixel divider between them.
void hotkey_box(QWidget* parent, int x, const char* names[4], QWidget*& box, QLabel*& label, ShortCutLineEdit*& field,
                QLabel*& line) {
  box = make<QWidget>(parent, names[0], x, 10, 93, 24);
  box->setStyleSheet(QStringLiteral("background-color: rgb(36, 36, 36);"));
  label = make<QLabel>(box, names[1], 10, 0, 31, 21);
  label->setStyleSheet(QStringLiteral("color: rgb(184, 184, 184);"));
  field = make<ShortCutLineEdit>(box, names[2], 45, 0, 50, 21);
  // The field that takes the next key stands out: lighter, with a blue line under it.
  field->setStyleSheet(QStringLiteral("QLineEdit{color: rgb(184, 184, 184); border:0px;}\n"
                                      "QLineEdit:focus{color: rgb(255, 255, 255); background-color: rgb(58, 58, 58); "
                                      "border-bottom: 2px solid rgb(63, 167, 255);}"));
  line = make<QLabel>(box, names[3], 40, 5, 1, 16);
  line->setStyleSheet(QStringLiteral("background-color: rgb(64, 64, 64);"));
}

QPushButton* text_button(QWidget* parent, const char* name, QRect geometry, const char* background, bool flat) {
  auto* button = make<QPushButton>(parent, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
  if (flat) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
  }
  button->setStyleSheet(text_button_style(button->objectName(), background));
  return button;
}

QFrame* divider(QWidget* parent, const char* name, int x) {
  auto* frame = make<QFrame>(parent, name, x, 0, 1, 70);
  frame->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 180);"));
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Raised);
  return frame;
}

QPalette type_box_palette() {
  QPalette palette;
  const QBrush text(QColor(178, 178, 178), Qt::SolidPattern);
  const QBrush fill(QColor(58, 58, 58), Qt::SolidPattern);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      palette.setBrush(group, role, text);
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
      palette.setBrush(group, role, fill);
  }
  return palette;
}

}  // namespace

void Ui_KorvelClass::setupUi(QMainWindow* KorvelClass) {
  if (KorvelClass->objectName().isEmpty()) KorvelClass->setObjectName(QStringLiteral("KorvelClass"));
  KorvelClass->resize(383, 302);

  centralWidget = new QWidget(KorvelClass);
  centralWidget->setObjectName(QStringLiteral("centralWidget"));
  horizontalLayout = new QHBoxLayout(centralWidget);
  horizontalLayout->setSpacing(0);
  horizontalLayout->setContentsMargins(ShadowMargin::kDepth, ShadowMargin::kDepth, ShadowMargin::kDepth,
                                       ShadowMargin::kDepth);
  horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
  widget = new QWidget(centralWidget);
  widget->setObjectName(QStringLiteral("widget"));
  widget->setMinimumSize(QSize(367, 286));
  widget->setMaximumSize(QSize(367, 286));

  widget_title = make<QWidget>(widget, "widget_title", 0, 0, 367, 38);
  widget_title->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
  widget_title->setMinimumHeight(38);
  widget_title->setMaximumHeight(38);
  widget_title->setStyleSheet(QStringLiteral("QWidget#widget_title {background-color: rgb(255, 255, 255);}"));
  pushButton_feedback = image_button(widget_title, "pushButton_feedback", QRect(282, 12, 19, 16),
                                     QStringLiteral("反馈问题.png"), StripCells::Across, 19);
  pushButton_feedback->setFlat(false);
  pushButton_min = image_button(widget_title, "pushButton_min", QRect(315, 14, 12, 12),
                                QStringLiteral("最小化.png"), StripCells::Across, 12);
  pushButton_min->setFlat(false);
  pushButton_close = image_button(widget_title, "pushButton_close", QRect(340, 14, 12, 12),
                                  QStringLiteral("关闭.png"), StripCells::Across, 12);
  pushButton_close->setFlat(false);
  label_logo = make<QLabel>(widget_title, "label_logo", 10, 12, 119, 19);
  pushButton_help = image_button(widget_title, "pushButton_help", QRect(254, 13, 12, 14),
                                 QStringLiteral("帮助.png"), StripCells::Across, 12);

  widget_body = make<QWidget>(widget, "widget_body", 0, 38, 367, 70);
  widget_body->setMinimumHeight(70);
  widget_body->setMaximumHeight(70);
  widget_body->setStyleSheet(QString());
  pushButton_record = image_button(widget_body, "pushButton_record", QRect(0, 0, 245, 70),
                                   QStringLiteral("选取录制.png"), StripCells::Down, 70);
  pushButton_open_dir = image_button(widget_body, "pushButton_open_dir", QRect(246, 0, 60, 70),
                                     QStringLiteral("打开文件夹.png"), StripCells::Down, 70, true, false);
  frame = divider(widget_body, "frame", 245);
  pushButton_upload_dir = image_button(widget_body, "pushButton_upload_dir", QRect(307, 0, 60, 70),
                                       QStringLiteral("上传2.png"), StripCells::Down, 70, false, false);
  frame_2 = divider(widget_body, "frame_2", 306);

  widget_bottom = make<QWidget>(widget, "widget_bottom", 0, 108, 367, 142);
  widget_bottom->setMinimumHeight(142);
  widget_bottom->setMaximumHeight(142);
  widget_bottom->setStyleSheet(QStringLiteral("background-color: rgb(45, 45, 45);"));
  label = caption(widget_bottom, "label", 20, 10, 41, 20);
  label_2 = caption(widget_bottom, "label_2", 30, 40, 31, 20);
  comboBox_mic = make<QComboBox>(widget_bottom, "comboBox_mic", 68, 70, 222, 24);
  comboBox_mic->setStyleSheet(combo_box_style(comboBox_mic->objectName(), true));
  label_3 = caption(widget_bottom, "label_3", 30, 70, 31, 20);
  pushButton_setsound = text_button(widget_bottom, "pushButton_setsound", QRect(267, 70, 84, 24),
                                    "rgb(58, 58, 58)", false);
  pushButton_path = text_button(widget_bottom, "pushButton_path", QRect(291, 40, 60, 24), "rgb(58, 58, 58)", true);
  label_4 = caption(widget_bottom, "label_4", 30, 100, 31, 20);
  comboBox_quality = make<QComboBox>(widget_bottom, "comboBox_quality", 68, 100, 95, 24);
  comboBox_quality->setStyleSheet(combo_box_style(comboBox_quality->objectName(), false));
  lineEdit_path = make<MiddleElidedLineEdit>(widget_bottom, "lineEdit_path", 68, 40, 223, 24);
  lineEdit_path->setFocusPolicy(Qt::NoFocus);
  // The field shows a long path cut in its middle, with the whole path as its tool tip.
  lineEdit_path->setStyleSheet(QStringLiteral("QLineEdit#lineEdit_path{border:0px; color: #b8b8b8; "
                                              "background-color: rgb(36, 36, 36); padding-left:8px;}") +
                               tool_tip_rule());
  const char* stop[] = {"widget_stop", "label_finish", "lineEdit_sc_end", "label_finish_line"};
  hotkey_box(widget_bottom, 163, stop, widget_stop, label_finish, lineEdit_sc_end, label_finish_line);
  const char* pause[] = {"widget_pause", "label_pause", "lineEdit_sc_pause", "label_pause_line"};
  hotkey_box(widget_bottom, 258, pause, widget_pause, label_pause, lineEdit_sc_pause, label_pause_line);
  const char* begin[] = {"widget_begin", "label_start", "lineEdit_sc_begin", "label_start_line"};
  hotkey_box(widget_bottom, 68, begin, widget_begin, label_start, lineEdit_sc_begin, label_start_line);
  pushButton_configsound = text_button(widget_bottom, "pushButton_configsound", QRect(291, 70, 60, 24),
                                       "rgb(70, 70, 70)", true);
  label_5 = caption(widget_bottom, "label_5", 180, 102, 54, 20);
  comboBox_type = make<QComboBox>(widget_bottom, "comboBox_type", 240, 100, 111, 22);
  comboBox_type->setPalette(type_box_palette());
  comboBox_type->setStyleSheet(combo_box_style(comboBox_type->objectName(), false));

  widget_info = make<QWidget>(widget, "widget_info", 0, 250, 367, 36);
  widget_info->setStyleSheet(QStringLiteral("background-color: rgba(56, 198, 0, 230);"));
  // As wide as the bar allows before its first button, which a saved file's name needs; what is
  // still too long gives way in its middle (the whole text is then the tool tip).
  label_info = make<MiddleElidedLabel>(widget_info, "label_info", 15, 9, 255, 16);
  label_info->setStyleSheet(QStringLiteral("QLabel#label_info{color: rgb(255, 255, 255); font: 9pt \"新宋体\"; "
                                           "background-color: transparent;}") +
                            tool_tip_rule());
  pushButton_info_play = image_button(widget_info, "pushButton_info_play", QRect(276, 7, 21, 21),
                                      QStringLiteral("info_播放.png"), StripCells::Down, 21);
  pushButton_info_close = image_button(widget_info, "pushButton_info_close", QRect(334, 7, 21, 21),
                                       QStringLiteral("info_删除.png"), StripCells::Down, 21);
  pushButton_upload = image_button(widget_info, "pushButton_upload", QRect(305, 7, 21, 21),
                                   QStringLiteral("上传.png"), StripCells::Down, 21, false);
  // The bar's colour would reach their tool tips.
  for (QPushButton* button : {pushButton_info_play, pushButton_info_close, pushButton_upload})
    button->setStyleSheet(button->styleSheet() + tool_tip_rule());

  horizontalLayout->addWidget(widget);
  KorvelClass->setCentralWidget(centralWidget);

  retranslateUi(KorvelClass);

  struct Wire {
    QObject* sender;
    const char* signal;
    const char* slot;
  };
  const Wire wires[] = {
      {pushButton_open_dir, SIGNAL(clicked()), SLOT(slot_open_dir())},
      {pushButton_record, SIGNAL(clicked()), SLOT(slot_capture())},
      {pushButton_path, SIGNAL(clicked()), SLOT(slot_select_folder())},
      {pushButton_min, SIGNAL(clicked()), SLOT(slot_min())},
      {pushButton_close, SIGNAL(clicked()), SLOT(slot_close())},
      {pushButton_feedback, SIGNAL(clicked()), SLOT(slot_feedback())},
      {comboBox_mic, SIGNAL(currentIndexChanged(int)), SLOT(slot_change_sound_setting(int))},
      {pushButton_info_close, SIGNAL(clicked()), SLOT(slot_info_close())},
      {pushButton_info_play, SIGNAL(clicked()), SLOT(slot_info_play())},
      {pushButton_configsound, SIGNAL(clicked()), SLOT(slot_config_sound())},
      {pushButton_help, SIGNAL(clicked()), SLOT(slot_help())},
      {pushButton_upload_dir, SIGNAL(clicked()), SLOT(slot_upload_file_dir())},
      {pushButton_upload, SIGNAL(clicked()), SLOT(slot_upload_file())},
  };
  for (const Wire& wire : wires) QObject::connect(wire.sender, wire.signal, KorvelClass, wire.slot);

  QMetaObject::connectSlotsByName(KorvelClass);
}

void Ui_KorvelClass::retranslateUi(QMainWindow* KorvelClass) {
  auto tr = [](const char* text) { return QCoreApplication::translate("KorvelClass", text, nullptr); };
  KorvelClass->setWindowTitle(tr("Korvel"));
  pushButton_feedback->setToolTip(tr("反馈"));
  pushButton_min->setToolTip(tr("最小化"));
  pushButton_close->setToolTip(tr("关闭"));
  pushButton_help->setToolTip(tr("帮助"));
  pushButton_open_dir->setToolTip(tr("打开文件目录"));
  pushButton_upload_dir->setToolTip(tr("上传到Palvo"));
  label->setText(tr("快捷键"));
  label_2->setText(tr("位置"));
  label_3->setText(tr("声音"));
  pushButton_setsound->setText(tr("如何录音？"));
  pushButton_path->setText(tr("修改"));
  label_4->setText(tr("画质"));
  label_finish->setText(tr("停止"));
  lineEdit_sc_end->setText(tr("F11"));
  label_pause->setText(tr("暂停"));
  lineEdit_sc_pause->setText(tr("F10"));
  label_start->setText(tr("开始"));
  lineEdit_sc_begin->setText(tr("F9"));
  pushButton_configsound->setText(tr("设置"));
  label_5->setText(tr("输出格式"));
  label_info->setText(tr("已保存"));
  pushButton_info_play->setToolTip(tr("播放"));
  pushButton_info_close->setToolTip(tr("关闭提示框"));
  pushButton_upload->setToolTip(tr("上传到Palvo"));
  for (QPushButton* b : {pushButton_feedback, pushButton_min, pushButton_close, pushButton_help, pushButton_record,
                         pushButton_open_dir, pushButton_upload_dir, pushButton_info_play, pushButton_info_close,
                         pushButton_upload})
    b->setText(QString());
  for (QLabel* l : {label_logo, label_finish_line, label_pause_line, label_start_line}) l->setText(QString());
}
