// Signing in and out, who is signed in, and the permission catalogue for the users screen.
#include <optional>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/commands/staff/registry.h"
#include "app/frame/access.h"
#include "core/text.h"

namespace zuvo::app {
namespace {

// The catalogue as the users screen reads it, members in this order; a permission's hint and
// flags only where it has them.
struct PermissionView {
  // These views point at the strings of the catalogue they are built from.
  std::string_view key;
  std::string_view label;
  std::optional<std::string_view> hint;
  // Holds true or nothing; a false flag is never stored, so omit_none drops it.
  std::optional<bool> needs_approval;
  std::optional<bool> manager_only;
};

struct PermissionGroupView {
  std::string_view key;
  std::string_view label;
  std::vector<PermissionView> permissions;
};

struct RoleView {
  std::string_view role;
  std::string_view label;
  std::string_view description;
  std::vector<std::string_view> grants;
};

struct CatalogView {
  std::vector<PermissionGroupView> groups;
  std::vector<RoleView> roles;
};

}  // namespace

template <>
struct RecordOf<PermissionView> {
  using R = PermissionView;
  static constexpr auto description = record<R>(
      {"PermissionEntry", RecordForm::object, KeyOrder::declared}, field("key", &R::key), field("label", &R::label),
      field("hint", &R::hint).omit_none(), field("needs_approval", &R::needs_approval).omit_none(),
      field("manager_only", &R::manager_only).omit_none());
};

template <>
struct RecordOf<PermissionGroupView> {
  using R = PermissionGroupView;
  static constexpr auto description =
      record<R>({"PermissionGroup", RecordForm::object, KeyOrder::declared}, field("key", &R::key),
                field("label", &R::label), field("permissions", &R::permissions));
};

template <>
struct RecordOf<RoleView> {
  using R = RoleView;
  static constexpr auto description =
      record<R>({"RoleInfo", RecordForm::object, KeyOrder::declared}, field("role", &R::role),
                field("label", &R::label), field("description", &R::description), field("grants", &R::grants));
};

template <>
struct RecordOf<CatalogView> {
  using R = CatalogView;
  static constexpr auto description = record<R>({"PermissionCatalog", RecordForm::object, KeyOrder::declared},
                                                field("groups", &R::groups), field("roles", &R::roles));
};

namespace {

// Trims only the username. The view is taken before the user is moved into the session. A failure
// to store the session is returned instead of the view.
Result<SignedInView> log_in(Work& work, const std::string& username, const std::string& password) {
  auto user = sign_in(work.store(), core::trim(username), password);
  if (!user) return std::unexpected(user.error());
  SignedInView view = signed_in_view(*user);
  if (auto set = set_signed_in(work.state(), std::move(*user)); !set) return std::unexpected(set.error());
  return view;
}

// Clears the session; this succeeds even when nobody was signed in.
Result<std::nullptr_t> log_out(Work& work) {
  if (auto set = set_signed_in(work.state(), std::nullopt); !set) return std::unexpected(set.error());
  return nullptr;
}

// The signed-in account, or null when nobody is (or the account was disabled meanwhile).
Result<std::optional<SignedInView>> who_is_signed_in(Work& work) {
  {
    // The session lock is scoped so it is released before current_user is called.
    auto signed_in = work.state().signed_in.lock();
    if (!signed_in) return std::unexpected(poisoned_lock_error());
    if (!**signed_in) return std::optional<SignedInView>{};
  }
  auto user = current_user(work.state(), work.store());
  if (user) return std::optional<SignedInView>{signed_in_view(*user)};
  // A forbidden result is answered as nobody signed in. Other errors are returned.
  if (user.error().code == ErrorCode::forbidden) return std::optional<SignedInView>{};
  return std::unexpected(user.error());
}

CatalogView catalog_view(const core::PermissionCatalog& catalog) {
  CatalogView out;
  for (const core::PermissionGroup& group : catalog.groups) {
    PermissionGroupView& view = out.groups.emplace_back(PermissionGroupView{group.key, group.label, {}});
    for (const core::PermissionEntry& entry : group.permissions) {
      // Maps true to true and false to nothing, so only set flags reach the page.
      auto flag = [](bool set) { return set ? std::optional(true) : std::nullopt; };
      view.permissions.push_back(
          PermissionView{entry.key, entry.label, entry.hint, flag(entry.needs_approval), flag(entry.manager_only)});
    }
  }
  for (const core::RoleInfo& info : catalog.roles) {
    // The role is sent as its key text.
    out.roles.push_back(RoleView{core::role_key(info.role), info.label, info.description, info.grants});
  }
  return out;
}

// Ignores the work; the declared Check::signed_in is the only requirement.
Result<CatalogView> catalog(Work&) { return catalog_view(core::build_permission_catalog()); }

}  // namespace

// The first three commands declare no check, so they run without a signed-in user.
std::vector<CommandEntry> sign_in_commands() {
  return {
      declare({.name = "auth_login"}, log_in, arg::text("username"), arg::text("password", TextKind::secret)),
      declare({.name = "auth_logout"}, log_out),
      declare({.name = "auth_current"}, who_is_signed_in),
      declare({.name = "permissions_catalog", .check = Check::signed_in()}, catalog),
  };
}

}  // namespace zuvo::app
