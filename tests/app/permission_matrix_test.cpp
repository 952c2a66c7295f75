// The permission matrix: every command of the dispatcher's table, for every role, with no override
// and with an override turning each key the command names the other way, is allowed or refused
// exactly as the permission catalogue says (the role's grants, the override, the key's need for a
// manager's approval, manager-only keys never granted by an override).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/commands/registry.h"
#include "app/dispatch/dispatcher.h"
#include "app/frame/command.h"
#include "core/permissions.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::test {
namespace {

using app::Check;

constexpr core::Role kRoles[] = {core::Role::manager, core::Role::admin, core::Role::accountant,
                                 core::Role::receptionist};

std::string forbidden_text(std::string_view key) {
  return "forbidden " + std::string("ليست لديك صلاحية: ") + std::string(core::required_permission_entry(key).label) +
         ".";
}

// What the catalogue says a call under `check` meets, for an account of `role` holding `held`.
std::string expected_outcome(const Check& check, core::Role role, const core::PermissionSet& held) {
  const bool manager = role == core::Role::manager;
  auto holds = [&](std::string_view key) { return manager || held.contains(key); };
  switch (check.kind) {
    case Check::Kind::anyone:
    case Check::Kind::signed_in: return "allowed";
    case Check::Kind::read: return holds(check.key) ? "allowed" : forbidden_text(check.key);
    case Check::Kind::either: return holds(check.key) || holds(check.other) ? "allowed" : forbidden_text(check.key);
    case Check::Kind::write:
      if (!holds(check.key)) return forbidden_text(check.key);
      return !manager && core::required_permission_entry(check.key).needs_approval ? "needs_approval" : "allowed";
    case Check::Kind::approval:
      // No approval is sent: only a manager goes through alone.
      if (!holds(check.key)) return forbidden_text(check.key);
      return manager ? "allowed" : "needs_approval";
  }
  return "?";
}

std::string outcome_text(const std::expected<void, app::CommandError>& outcome) {
  if (outcome) return "allowed";
  const app::CommandError& error = outcome.error();
  if (error.code == app::ErrorCode::forbidden) return "forbidden " + error.message_ar;
  return std::string(app::error_code_text(error.code));
}

// One account per role and overrides text, made on first use.
class Accounts {
 public:
  explicit Accounts(TestApp& app) : app_(app) {}
  const std::string& of(core::Role role, const std::string& overrides) {
    const std::string key = std::string(core::role_key(role)) + overrides;
    auto found = ids_.find(key);
    if (found != ids_.end()) return found->second;
    const std::string username = "user" + std::to_string(ids_.size());
    return ids_.emplace(key, add_staff(app_, username, role, {.overrides = overrides})).first->second;
  }

 private:
  TestApp& app_;
  std::map<std::string, std::string> ids_;
};

TEST(PermissionMatrix, EveryCommandForEveryRoleWithAndWithoutAnOverride) {
  TestApp app;
  Accounts accounts(app);
  std::size_t cells = 0;
  for (const app::CommandEntry& command : app::built_commands()) {
    const Check& check = command.check;
    for (core::Role role : kRoles) {
      // No override, then each key the check names turned the other way for this role.
      std::vector<core::PermissionOverrides> variants = {{}};
      for (std::string_view key : {check.key, check.other}) {
        if (key.empty() || (check.kind == Check::Kind::approval && key == check.other)) continue;
        const bool granted = core::effective_permissions(role, {}).permissions.contains(key);
        variants.push_back({{std::string(key), !granted}});
      }
      for (const core::PermissionOverrides& overrides : variants) {
        std::string text = "{";
        for (const auto& [key, flag] : overrides) text += "\"" + key + "\":" + (flag ? "true" : "false");
        text += "}";
        SCOPED_TRACE(std::string(command.name) + " as " + std::string(core::role_key(role)) + " " + text);
        sign_in_as(app, accounts.of(role, text));

        const core::PermissionSet held = core::effective_permissions(role, overrides).permissions;
        std::string actual;
        {
          auto db = app.state().db.lock();
          ASSERT_TRUE(db);
          app::Work work(app.state(), &**db, &*db);
          actual = outcome_text(app::run_check(check, work, std::nullopt));
        }
        EXPECT_EQ(actual, expected_outcome(check, role, held));
        ++cells;
      }
    }
  }
  // Every command of the system is in the matrix.
  EXPECT_EQ(app::built_commands().size(), app::all_command_names().size());
  std::printf("permission matrix: %zu cells\n", cells);
}

// A signed-out caller reaches no command that needs an account.
TEST(PermissionMatrix, NobodySignedInIsRefusedByEveryCheckThatNeedsAnAccount) {
  TestApp app;
  for (const app::CommandEntry& command : app::built_commands()) {
    if (command.check.kind == Check::Kind::anyone) continue;
    SCOPED_TRACE(command.name);
    auto db = app.state().db.lock();
    ASSERT_TRUE(db);
    app::Work work(app.state(), &**db, &*db);
    EXPECT_EQ(outcome_text(app::run_check(command.check, work, std::nullopt)), "forbidden سجّل الدخول أولاً.");
  }
}

}  // namespace
}  // namespace zuvo::test
