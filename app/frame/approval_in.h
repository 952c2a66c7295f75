// The optional command argument `approval`: a manager's credentials given on the spot, read like
// any other record. The frame keeps it for the check; app/frame/access.h judges it.
#pragma once

#include <string>

#include "app/frame/record.h"

namespace zuvo::app {

struct ApprovalIn {
  std::string manager_username;  // trimmed, then looked up as at sign-in
  std::string manager_password;  // as typed
  std::string reason;            // trimmed before it is judged and stored
};
template <>
struct RecordOf<ApprovalIn> {
  static constexpr auto description =
      record<ApprovalIn>({"ApprovalIn"}, field("manager_username", &ApprovalIn::manager_username),
                         field("manager_password", &ApprovalIn::manager_password).secret(),
                         field("reason", &ApprovalIn::reason).multiline());
};

}  // namespace zuvo::app
