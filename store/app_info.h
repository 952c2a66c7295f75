// What the application-information command reads from the database: whether any staff account
// exists, and the centre's name from its profile or, failing that, from the preferences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The number of staff accounts, whatever their role or status.
StoreResult<std::int64_t> staff_user_count(Connection& conn);

// The first centre profile's name that is not blank (SQL trim); none when there is no such row.
StoreResult<std::optional<std::string>> center_profile_name(Connection& conn);

// The stored JSON text of the preference `center_name`; none when it is not set.
StoreResult<std::optional<std::string>> center_name_pref(Connection& conn);

}  // namespace zuvo::store
