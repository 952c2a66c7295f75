// Answering a call with a whole outcome, as a test drives the call record by hand: a value (keys
// in ascending byte order) or a record kept in its own member order, or the encoded CommandError.
#pragma once

#include <expected>

#include "app/dispatch/call.h"
#include "app/dispatch/json.h"

namespace zuvo::test {

template <class J>
void send_outcome(app::CallRecord& call, const std::expected<J, app::CommandError>& outcome) {
  if (!outcome) return app::send_error(call, outcome.error());
  call.resolve(app::to_json_text(*outcome));
}

inline void send_command_result(app::CallRecord& call, const std::expected<app::Json, app::CommandError>& outcome) {
  send_outcome(call, outcome);
}
inline void send_own_record(app::CallRecord& call, const std::expected<app::OrderedJson, app::CommandError>& outcome) {
  send_outcome(call, outcome);
}

}  // namespace zuvo::test
