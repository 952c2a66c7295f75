// CommandError encoding and the conversions of failures into command errors.
#include "app/dispatch/command_error.h"

#include <cstdio>
#include <mutex>

#include "core/money.h"

namespace zuvo::app {

// Each code maps to its own spelling. The return after the switch is reached only for a value
// outside the enum, which falls back to "internal".
std::string_view error_code_text(ErrorCode code) {
  switch (code) {
    case ErrorCode::validation: return "validation";
    case ErrorCode::not_found: return "not_found";
    case ErrorCode::forbidden: return "forbidden";
    case ErrorCode::internal: return "internal";
    case ErrorCode::period_locked: return "period_locked";
    case ErrorCode::approval_invalid: return "approval_invalid";
    case ErrorCode::needs_approval: return "needs_approval";
    case ErrorCode::schedule_conflict: return "schedule_conflict";
    case ErrorCode::invalid: return "invalid";
  }
  return "internal";
}

CommandError validation_error(std::string message_ar, std::optional<std::string> field) {
  return CommandError{ErrorCode::validation, std::move(message_ar), std::move(field)};
}

CommandError not_found_error(std::string message_ar) {
  return CommandError{ErrorCode::not_found, std::move(message_ar), std::nullopt};
}

CommandError forbidden_error(std::string message_ar) {
  return CommandError{ErrorCode::forbidden, std::move(message_ar), std::nullopt};
}

// Keys are written by hand in ascending byte order: code, field, then message_ar. field is left
// out when absent, for example {"code":"not_found","message_ar":"..."}.
JsonText encode_command_error(const CommandError& error) {
  JsonTextWriter out;
  out.begin_object();
  out.key("code");
  out.string(error_code_text(error.code));
  if (error.field) {
    out.key("field");
    out.string(*error.field);
  }
  out.key("message_ar");
  out.string(error.message_ar);
  out.end_object();
  return out.take();
}

void log_line(std::string_view text) {
  // The function-local static gives every caller one shared mutex. The line is built before
  // locking, so the lock covers only the single fwrite and the flush that keep lines whole.
  static std::mutex stream_mutex;
  std::string line = "[zuvo] ";
  line.append(text);
  line.push_back('\n');
  std::lock_guard hold(stream_mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void log_internal_error(std::string_view detail) {
  std::string text = "internal error: ";
  text.append(detail);
  log_line(text);
}

namespace {
// Each internal error carries only the generic text; the detail goes to the log.
CommandError internal_error() {
  return CommandError{ErrorCode::internal, std::string(kInternalErrorText), std::nullopt};
}
}  // namespace

CommandError store_error_to_command_error(const store::StoreError& error) {
  CommandError out = store_error_to_command_error_quiet(error);
  // Only internal results are logged. Domain refusals and money overflow leave no line.
  if (out.code == ErrorCode::internal) log_internal_error(error.display());
  return out;
}

CommandError engine_error_to_command_error(const store::StoreError& error) {
  CommandError out = store_error_to_command_error_quiet(error);
  if (out.code != ErrorCode::internal) return out;
  // For an Sqlite-kind error only the engine's own message is logged; other kinds log their
  // display text.
  log_internal_error(error.kind() == store::StoreError::Kind::Sqlite ? error.engine().message : error.display());
  return out;
}

CommandError store_error_to_command_error_quiet(const store::StoreError& error) {
  // Overflow is checked first, so it becomes a validation refusal rather than an internal error.
  if (error.is_engine_overflow()) return validation_error(std::string(core::kMoneyOverflowText));
  if (error.is_domain()) {
    // The code starts as validation and stays so if no case matches.
    ErrorCode code = ErrorCode::validation;
    switch (error.refusal()) {
      case store::RefusalKind::rule: code = ErrorCode::validation; break;
      case store::RefusalKind::not_found: code = ErrorCode::not_found; break;
      case store::RefusalKind::schedule_conflict: code = ErrorCode::schedule_conflict; break;
      case store::RefusalKind::forbidden: code = ErrorCode::forbidden; break;
      case store::RefusalKind::period_locked: code = ErrorCode::period_locked; break;
    }
    // The domain error's own text and field pass through, so the page can mark the input.
    return CommandError{code, error.text(), error.field()};
  }
  // A full disk is still internal but carries its own text. This quiet form logs nothing; its
  // logging callers add the line.
  if (error.is_disk_full()) return CommandError{ErrorCode::internal, std::string(kDiskFullText), std::nullopt};
  return internal_error();
}

// Goes through internal_error_from_text, so the lock failure is logged.
CommandError poisoned_lock_error() { return internal_error_from_text("poisoned lock: another task failed inside"); }

// Logs the text, then answers with only the generic text.
CommandError internal_error_from_text(std::string_view text) {
  log_internal_error(text);
  return internal_error();
}

}  // namespace zuvo::app
