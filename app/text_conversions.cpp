#include "app/text_conversions.h"

namespace {

QString up_to_first_zero(const QString& text) {
  const int zero = text.indexOf(QChar(u'\0'));
  return zero < 0 ? text : text.left(zero);
}

}  // namespace

std::string to_local8bit_string(const QString& text) { return up_to_first_zero(text).toUtf8().toStdString(); }

std::wstring to_wide_string(const QString& text) { return up_to_first_zero(text).toStdWString(); }
