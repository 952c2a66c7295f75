// The fixed vocabulary of access: the 40 permission keys in 9 groups with their Arabic labels,
// hints and flags, the four built-in roles with their default grants, and the rules that turn a
// role and its per-account overrides into the account's effective permission set.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core {

enum class Role { manager, admin, accountant, receptionist };

inline constexpr Role kAllRoles[] = {Role::manager, Role::admin, Role::accountant, Role::receptionist};

// "manager", "admin", "accountant", "receptionist": the stored and transmitted form.
std::string_view role_key(Role role);
// The role's key as a fixed choice: exactly one of the four keys.
inline std::string_view enum_text(Role role) { return role_key(role); }
bool parse_enum(std::string_view text, Role& out);
// The role's Arabic label ("مدير النظام", ...) and description.
std::string_view role_label(Role role);
std::string_view role_description(Role role);

struct PermissionEntry {
  std::string_view key;
  std::string_view label;
  std::optional<std::string_view> hint;
  bool needs_approval = false;     // a holder who is not a manager needs a manager's approval
  bool manager_only = false;       // no other role has it and no override can give it
  std::uint8_t role_defaults = 0;  // bit per non-manager role granting it by default
};

struct PermissionGroup {
  std::string_view key;
  std::string_view label;
  std::span<const PermissionEntry> permissions;
};

struct RoleInfo {
  Role role;
  std::string_view label;
  std::string_view description;
  std::vector<std::string_view> grants;  // catalogue order
};

struct PermissionCatalog {
  std::span<const PermissionGroup> groups;  // the constant table itself
  std::vector<RoleInfo> roles;              // in Role order
};

// Keys ordered by byte-wise comparison, each at most once.
using PermissionSet = std::set<std::string, std::less<>>;
// Per-account overrides: key text -> granted (true) or withdrawn (false).
using PermissionOverrides = std::map<std::string, bool, std::less<>>;

struct EffectivePermissions {
  PermissionSet permissions;
  Role role;
};

// The 9 groups in catalogue order.
std::span<const PermissionGroup> permission_groups();
// The entry whose key equals `key` exactly; null for any other text.
const PermissionEntry* permission_entry(std::string_view key);
// The entry of a key the program itself names; a key missing from the catalogue is a defect of
// the program (throws std::logic_error), never a refusal for the user.
const PermissionEntry& required_permission_entry(std::string_view key);

// Every key for a manager, else the role's fixed list; catalogue order.
std::vector<std::string_view> role_default_grants(Role role);
// The role's defaults changed by the overrides (unknown and manager-only keys skipped); a manager
// holds every key whatever the overrides say.
EffectivePermissions effective_permissions(Role role, const PermissionOverrides& overrides);
// Overrides worth storing for `role`: unknown, manager-only and redundant members dropped; none
// at all for a manager.
PermissionOverrides clean_overrides(Role role, const PermissionOverrides& overrides);
// The held keys in catalogue order (group by group, entry by entry).
std::vector<std::string_view> in_catalog_order(const PermissionSet& held);

PermissionCatalog build_permission_catalog();

// The keys the program's checks name.
namespace perm {
inline constexpr std::string_view students_view = "students.view";
inline constexpr std::string_view students_create = "students.create";
inline constexpr std::string_view students_edit = "students.edit";
inline constexpr std::string_view students_archive = "students.archive";
inline constexpr std::string_view students_import = "students.import";
inline constexpr std::string_view enroll_create = "enroll.create";
inline constexpr std::string_view enroll_discount = "enroll.discount";
inline constexpr std::string_view enroll_change = "enroll.change";
inline constexpr std::string_view payments_take = "payments.take";
inline constexpr std::string_view receipts_view = "receipts.view";
inline constexpr std::string_view receipts_reprint = "receipts.reprint";
inline constexpr std::string_view receipts_void = "receipts.void";
inline constexpr std::string_view credit_refund = "credit.refund";
inline constexpr std::string_view catalog_view = "catalog.view";
inline constexpr std::string_view courses_manage = "courses.manage";
inline constexpr std::string_view groups_manage = "groups.manage";
inline constexpr std::string_view rooms_manage = "rooms.manage";
inline constexpr std::string_view people_view = "people.view";
inline constexpr std::string_view people_manage = "people.manage";
inline constexpr std::string_view pay_view = "pay.view";
inline constexpr std::string_view pay_payout = "pay.payout";
inline constexpr std::string_view pay_adjust = "pay.adjust";
inline constexpr std::string_view expenses_view = "expenses.view";
inline constexpr std::string_view expenses_create = "expenses.create";
inline constexpr std::string_view expenses_reverse = "expenses.reverse";
inline constexpr std::string_view accounts_view = "accounts.view";
inline constexpr std::string_view accounts_manage = "accounts.manage";
inline constexpr std::string_view transfers_create = "transfers.create";
inline constexpr std::string_view cash_close = "cash.close";
inline constexpr std::string_view period_lock = "period.lock";
inline constexpr std::string_view period_reopen = "period.reopen";
inline constexpr std::string_view opening_set = "opening.set";
inline constexpr std::string_view reports_daily = "reports.daily";
inline constexpr std::string_view reports_financial = "reports.financial";
inline constexpr std::string_view reports_staff = "reports.staff";
inline constexpr std::string_view reports_export = "reports.export";
inline constexpr std::string_view settings_center = "settings.center";
inline constexpr std::string_view settings_modules = "settings.modules";
inline constexpr std::string_view users_manage = "users.manage";
inline constexpr std::string_view log_view = "log.view";
}  // namespace perm

}  // namespace zuvo::core
