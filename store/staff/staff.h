// The staff accounts kept in `staff_user`: reading rows with their effective permissions, the
// stored role and override texts, and creating or updating one account in a journaled write
// transaction with its Arabic activity summary and the rule that one active manager remains.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/permissions.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct StaffUserRow {
  std::string id;
  std::string full_name;
  std::string username;
  core::Role role = core::Role::receptionist;
  std::string status;  // as stored: "active" or "disabled"
  std::optional<std::string> last_login_at;
  std::vector<std::string_view> permissions;  // effective set, catalogue order
  core::PermissionOverrides overrides;        // as stored (parsed)
};

enum class StaffStatus { active, disabled };
std::string_view staff_status_text(StaffStatus status);
inline std::string_view enum_text(StaffStatus status) { return staff_status_text(status); }
// "active" or "disabled" exactly.
bool parse_enum(std::string_view text, StaffStatus& out);

struct StaffUserInput {
  std::optional<std::string> id;        // absent or empty: a new account
  std::string full_name;                // as typed
  std::string username;                 // as typed
  std::optional<std::string> password;  // absent or empty: no new password
  core::Role role = core::Role::receptionist;
  std::optional<StaffStatus> status;                   // absent: active on create, unchanged on update
  std::optional<core::PermissionOverrides> overrides;  // absent: stored ones on update, none on create
};

// "manager", "admin", "accountant" exactly; every other text reads as receptionist.
core::Role parse_role(std::string_view stored);
// A JSON object of booleans (the last of a repeated key wins); anything else gives no overrides.
core::PermissionOverrides parse_permission_overrides(std::string_view stored);
// Compact JSON text, members in ascending key order, "{}" when empty.
std::string permission_overrides_text(const core::PermissionOverrides& overrides);

// One row of "id, full_name, username, role, status, last_login_at, permissions_override".
StoreResult<StaffUserRow> read_staff_user_row(Row& row);
StoreResult<std::optional<StaffUserRow>> load_staff_user(Connection& conn, std::string_view id);
// Active accounts first, then disabled ones, each by full name in byte order.
StoreResult<std::vector<StaffUserRow>> load_staff_users(Connection& conn);
StoreResult<std::int64_t> count_other_active_managers(Connection& conn, std::string_view id);

// "+label" for each gained key, then "−label" (U+2212) for each lost one, joined by "، ".
std::string describe_permission_changes(const std::vector<std::string_view>& old_keys,
                                        const std::vector<std::string_view>& new_keys);

// Creates or updates one account; gives the account's id.
StoreResult<std::string> save_staff_user(WriteTx& tx, const StaffUserInput& input);

// A manager sets a new password for the account `id` and lifts any sign-in lock on it.
StoreResult<void> reset_staff_password(WriteTx& tx, std::string_view id, std::string_view new_password);

inline constexpr std::string_view kStaffNotFound = "لم يُعثر على المستخدم.";

}  // namespace zuvo::store
