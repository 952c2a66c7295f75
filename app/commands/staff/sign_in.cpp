// Signing in and out, who is signed in, and the permission catalogue for the users screen.
#include "app/app_state.h"
#include "app/commands/staff/registry.h"
#include "app/dispatch/json.h"
#include "app/frame/access.h"
#include "core/text.h"

namespace zuvo::app {
namespace {

Result<OrderedJson> log_in(Work& work, const std::string& username, const std::string& password) {
  auto user = sign_in(work.store(), core::trim(username), password);
  if (!user) return std::unexpected(user.error());
  OrderedJson view = build_signed_in_user(*user);
  if (auto set = set_signed_in(work.state(), std::move(*user)); !set) return std::unexpected(set.error());
  return view;
}

Result<OrderedJson> log_out(Work& work) {
  if (auto set = set_signed_in(work.state(), std::nullopt); !set) return std::unexpected(set.error());
  return OrderedJson(nullptr);
}

// The signed-in account, or null when nobody is (or the account was disabled meanwhile).
Result<OrderedJson> who_is_signed_in(Work& work) {
  {
    auto signed_in = work.state().signed_in.lock();
    if (!signed_in) return std::unexpected(poisoned_lock_error());
    if (!**signed_in) return OrderedJson(nullptr);
  }
  auto user = current_user(work.state(), work.store());
  if (user) return build_signed_in_user(*user);
  if (user.error().code == ErrorCode::forbidden) return OrderedJson(nullptr);
  return std::unexpected(user.error());
}

OrderedJson permission_catalog_json(const core::PermissionCatalog& catalog) {
  OrderedJson groups = OrderedJson::array();
  for (const core::PermissionGroup& group : catalog.groups) {
    OrderedJson entries = OrderedJson::array();
    for (const core::PermissionEntry& entry : group.permissions) {
      OrderedJson item = OrderedJson::object();
      item["key"] = entry.key;
      item["label"] = entry.label;
      if (entry.hint) item["hint"] = *entry.hint;
      if (entry.needs_approval) item["needs_approval"] = true;
      if (entry.manager_only) item["manager_only"] = true;
      entries.push_back(std::move(item));
    }
    groups.push_back(OrderedJson{{"key", group.key}, {"label", group.label}, {"permissions", std::move(entries)}});
  }
  OrderedJson roles = OrderedJson::array();
  for (const core::RoleInfo& info : catalog.roles) {
    OrderedJson grants = OrderedJson::array();
    for (std::string_view key : info.grants) grants.push_back(key);
    roles.push_back(OrderedJson{{"role", core::role_key(info.role)},
                                {"label", info.label},
                                {"description", info.description},
                                {"grants", std::move(grants)}});
  }
  return OrderedJson{{"groups", std::move(groups)}, {"roles", std::move(roles)}};
}

Result<OrderedJson> catalog(Work&) { return permission_catalog_json(core::build_permission_catalog()); }

}  // namespace

std::vector<CommandEntry> sign_in_commands() {
  return {
      declare({.name = "auth_login"}, log_in, arg::text("username"), arg::text("password", TextKind::secret)),
      declare({.name = "auth_logout"}, log_out),
      declare({.name = "auth_current"}, who_is_signed_in),
      declare({.name = "permissions_catalog", .check = Check::signed_in()}, catalog),
  };
}

}  // namespace zuvo::app
