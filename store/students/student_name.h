// A student's name as billing documents and activity rows quote it.
#pragma once

#include <string>
#include <string_view>

#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The student's full name; a missing student is the engine's no-row error.
StoreResult<std::string> load_student_name(Connection& conn, std::string_view student_id);

}  // namespace zuvo::store
