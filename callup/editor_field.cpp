/*
 * Turns a planned start into one line: a dash and the reason for a failure, otherwise the
 * environment settings and then the arguments, each value and argument quoted where needed.
 */
#include "callup/editor_field.h"

#include "callup/control_picture.h"

namespace ravelko {
namespace {

bool IsPlain(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         std::string_view("_@%+=:,./-").find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

std::string ShellQuoted(std::string_view word) {
  // An empty word has to appear as '' because left bare it would vanish from the command.
  bool plain = !word.empty();
  for (const char c : word) plain = plain && IsPlain(static_cast<unsigned char>(c));
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so they are closed, an escaped quote is added
      // and they are opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else if (IsControlByte(byte)) {
      quoted += ControlPicture(byte).text();
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string EditorField(const StartResult& plan) {
  if (plan.failure != StartFailure::kNone) return "- " + StartFailureText(plan.failure, plan.error);
  std::string field;
  for (const auto& [name, value] : plan.command.environment) field += name + "=" + ShellQuoted(value) + " ";
  for (const std::string& word : plan.command.argv) field += ShellQuoted(word) + " ";
  // Every part above leaves a space behind it; the last one is dropped.
  if (!field.empty()) field.pop_back();
  return field;
}

}  // namespace ravelko
