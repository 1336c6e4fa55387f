/*
 * Converts between cp932 and QString by way of UTF-8, in two pairs; an edit box's text needs the
 * Kept pair in both directions.
 */
#include "window/qt_text.h"

#include "platform/common/cp932_convert.h"

namespace ravelko {

QString FromCp932(std::string_view text) {
  return QString::fromStdString(cp932::ToUtf8(text));
}

std::string ToCp932(const QString& text) {
  return cp932::FromUtf8(text.toStdString());
}

QString EditTextFromCp932(std::string_view text) {
  return QString::fromStdString(cp932::ToUtf8Kept(text));
}

std::string EditTextToCp932(const QString& text) {
  return cp932::FromUtf8Kept(text.toStdString());
}

}  // namespace ravelko
