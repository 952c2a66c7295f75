// A student's open dues, oldest first: what payments and advance credit are spread over.
#pragma once

#include <string_view>
#include <vector>

#include "core/dues.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The student's open instalments with what each still owes, by due date and then id.
StoreResult<std::vector<core::OpenDue>> open_installments(Connection& conn, std::string_view student_id);

}  // namespace zuvo::store
