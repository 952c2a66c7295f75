// Answering a call with a whole outcome, as a test drives the call record by hand: a value (keys
// in ascending byte order) or a record kept in its own member order, or the encoded CommandError.
#pragma once

#include <expected>

#include "app/dispatch/call.h"
#include "app/dispatch/json.h"
#include "tests/support/record_tree.h"

namespace zuvo::test {

inline void send_command_result(app::CallRecord& call, const std::expected<app::Json, app::CommandError>& outcome) {
  if (!outcome) return app::send_error(call, outcome.error());
  call.resolve(app::to_json_text(*outcome));
}
inline void send_own_record(app::CallRecord& call, const std::expected<app::OrderedJson, app::CommandError>& outcome) {
  if (!outcome) return app::send_error(call, outcome.error());
  call.resolve(ordered_json_text(*outcome));
}

}  // namespace zuvo::test
