// The record of a manager's approval: one append-only `approval` row written in a transaction of
// its own before the approved action's own transaction begins.
#pragma once

#include <string>
#include <string_view>

#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

inline constexpr std::string_view kApprovalReasonRequired = "اكتب سبب الموافقة.";

// Writes the row and gives its id; a reason that is blank once trimmed is a Domain refusal before
// any database work.
StoreResult<std::string> record_approval(Store& store, const std::string& requested_by, const std::string& approved_by,
                                         std::string_view action_key, std::string_view reason);

}  // namespace zuvo::store
