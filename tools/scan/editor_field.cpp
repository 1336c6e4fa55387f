/*
 * Writes a planned start as shell text, or the reason there is none, and lays these out as an
 * output column. Add passes lines straight to ready until the first start that takes all files;
 * from then on it keeps every line in held_, whatever its kind, because that first line cannot be
 * completed yet. Finish must follow the last Add, or the held lines are never output.
 */
#include "tools/scan/editor_field.h"

#include "platform/programs/start_failure.h"
#include "text/control_picture.h"

namespace ravelko {
namespace {

bool IsPlain(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         std::string_view("_@%+=:,./-").find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

std::string ShellQuoted(std::string_view word) {
  bool plain = !word.empty();
  for (const char c : word) plain = plain && IsPlain(static_cast<unsigned char>(c));
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) {
    // Nothing can be escaped inside single quotes, so they are closed, an escaped quote is added
    // and they are opened again: it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return ShownText(quoted + "'");
}

std::string CommandField(const StartCommand& command) {
  std::string field;
  for (const auto& [name, value] : command.environment) field += name + "=" + ShellQuoted(value) + " ";
  for (const std::string& word : command.argv) field += ShellQuoted(word) + " ";
  if (!field.empty()) field.pop_back();
  return field;
}

std::string PassedOverText(const PlannedStart& planned) {
  switch (planned.step) {
    case PlanStep::kStart:
      return {};
    case PlanStep::kNotSendTextName:
      return "not a send-text name after the cut";
    case PlanStep::kSameAsBefore:
      return "same as the path before";
    case PlanStep::kNoSuchFile:
      return "no such file";
    case PlanStep::kCannotStart:
      return StartFailureText(planned.plan.failure, planned.plan.error);
  }
  return {};
}

std::string EditorField(const PlannedStart& planned) {
  if (planned.step != PlanStep::kStart) return "- " + PassedOverText(planned);
  return CommandField(planned.plan.command);
}

void EditorFieldColumn::Add(std::string_view fields, const PlannedStart& planned, std::string& ready) {
  const bool joined = planned.step == PlanStep::kStart && planned.plan.takesAllFiles;
  if (joined) together_.push_back(planned.plan);
  if (together_.empty()) {
    ready.append(fields).append(1, '\t').append(EditorField(planned)).append(1, '\n');
    return;
  }
  held_.append(fields).append(1, '\t');
  // Only the first joined start leaves its field empty and notes the offset. Later text is only
  // appended, so the offset holds until Finish.
  if (joined && together_.size() == 1)
    joinedAt_ = held_.size();
  else
    held_.append(joined ? std::string(kSameStartAsAbove) : EditorField(planned));
  held_.append(1, '\n');
}

void EditorFieldColumn::Finish(std::string& ready) {
  if (together_.empty()) return;
  held_.insert(joinedAt_, CommandField(JoinStarts(together_).command));
  ready += held_;
  // With both emptied, a second Finish adds nothing and Add can pass lines straight through again.
  held_.clear();
  together_.clear();
}

}  // namespace ravelko
