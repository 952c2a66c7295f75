// CommandError, the error record of a failed command, and the conversions that turn the failures
// a command meets into one, writing exactly one "[zuvo] internal error: " line for every
// unexpected failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch/json_text.h"

#include "store/store_error.h"

namespace zuvo::app {

enum class ErrorCode {
  validation,
  not_found,
  forbidden,
  internal,
  period_locked,
  approval_invalid,
  needs_approval,
  schedule_conflict,
  invalid,  // only the activity-log query's bad dates
};

std::string_view error_code_text(ErrorCode code);

// The generic text of every `internal` error.
inline constexpr std::string_view kInternalErrorText = "حدث خطأ غير متوقع. أعد المحاولة، وإن تكرر تواصل مع الدعم.";
// Any write that found the disk full: nothing of it was kept, and space must be freed first.
inline constexpr std::string_view kDiskFullText = "القرص ممتلئ، فلم يُحفظ شيء. أفرغ مساحة على القرص ثم أعد المحاولة.";

struct CommandError {
  ErrorCode code = ErrorCode::internal;
  std::string message_ar;
  std::optional<std::string> field;  // the input key the page should mark; absent when none
};

// Shorthands for the common refusals.
CommandError validation_error(std::string message_ar, std::optional<std::string> field = std::nullopt);
CommandError not_found_error(std::string message_ar);
CommandError forbidden_error(std::string message_ar);

// {"code", "field"?, "message_ar"}: keys in ascending byte order, `field` only when set.
JsonText encode_command_error(const CommandError& error);

// Domain -> the code of its refusal kind (validation for a broken rule), no line written; the
// engine's "integer overflow" -> validation "money overflow", no line; a full disk -> internal with
// the disk-full text, every other kind -> internal with the generic text, each with its display
// text on one stderr line.
CommandError store_error_to_command_error(const store::StoreError& error);
// The same, but an engine failure's stderr line holds the engine's own text alone (without the
// "database error: " prefix), as the read commands log their statements' failures.
CommandError engine_error_to_command_error(const store::StoreError& error);
// The same without the stderr line, for failures that must leave none (recording a sign-in).
CommandError store_error_to_command_error_quiet(const store::StoreError& error);
// A lock left broken by an abnormal failure.
CommandError poisoned_lock_error();
// Any other unexpected failure, reported as text: logged, answered with the generic text.
CommandError internal_error_from_text(std::string_view text);

// Writes one whole "[zuvo] " line to the standard error stream (lines never interleave).
void log_line(std::string_view text);
// "[zuvo] internal error: {detail}".
void log_internal_error(std::string_view detail);

}  // namespace zuvo::app
