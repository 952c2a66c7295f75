// The centre's one profile row: reading it with the fallbacks of its settings, saving a partial
// change with its branding snapshot and activity row, and the questions other subsystems ask of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/center_profile.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

inline constexpr std::string_view CENTER_ROW_ID = "center";

// The profile, or none while the row does not exist. Damaged settings or phone texts fall back to
// their defaults; a column of the wrong kind is an engine error.
StoreResult<std::optional<core::CenterProfile>> load_center(Connection& conn);

// Whether the first month of a monthly enrollment is charged by its remaining days. A failure to
// read the profile is returned, never guessed as "no".
StoreResult<bool> load_billing_settings(Connection& conn);

// Whether any staff account exists (the first-run steps run while none does).
StoreResult<bool> staff_accounts_exist(Connection& conn);

// Merges the patch over the stored profile (or the starting one), checks it, and writes it when it
// differs. Returns the saved profile, the rule it breaks, or the store's failure.
using CenterSaveResult = std::expected<core::CenterProfile, std::variant<core::RuleRefusal, StoreError>>;
CenterSaveResult save_center(WriteTx& tx, const core::CenterPatch& patch);

}  // namespace zuvo::store
