// The permission catalogue's fixed shape, the role defaults, and the effective-set and cleaning
// rules that decide what every account may do.
#include "core/permissions.h"

#include <gtest/gtest.h>

#include <set>

namespace zuvo::core {
namespace {

// The hint texts every needs-approval entry and every manager-only entry must carry.
constexpr std::string_view kApprovalHint = "يحتاج موافقة المدير دائماً.";
constexpr std::string_view kManagerHint = "لمدير النظام فقط.";

// Gathers the catalogue keys for which pick returns true. Taking a function pointer means only
// capture-free lambdas can be passed.
std::set<std::string_view> keys_where(bool (*pick)(const PermissionEntry&)) {
  std::set<std::string_view> out;
  for (const PermissionGroup& group : permission_groups()) {
    for (const PermissionEntry& entry : group.permissions) {
      if (pick(entry)) out.insert(entry.key);
    }
  }
  return out;
}

TEST(PermissionCatalog, HasNineGroupsOfFortyUniqueKeysWithTheirFlagsAndHints) {
  std::vector<std::string_view> group_keys;
  std::vector<std::size_t> sizes;
  std::set<std::string_view> keys;
  std::size_t total = 0;
  for (const PermissionGroup& group : permission_groups()) {
    group_keys.push_back(group.key);
    sizes.push_back(group.permissions.size());
    for (const PermissionEntry& entry : group.permissions) {
      keys.insert(entry.key);
      ++total;
      // No entry is both needs-approval and manager-only, each flag fixes the hint, and plain
      // entries carry none.
      EXPECT_FALSE(entry.needs_approval && entry.manager_only) << entry.key;
      if (entry.needs_approval) {
        EXPECT_EQ(entry.hint, kApprovalHint) << entry.key;
      } else if (entry.manager_only) {
        EXPECT_EQ(entry.hint, kManagerHint) << entry.key;
      } else {
        EXPECT_FALSE(entry.hint.has_value()) << entry.key;
      }
    }
  }
  EXPECT_EQ(group_keys, (std::vector<std::string_view>{"students", "enroll", "payments", "catalog", "people", "finance",
                                                       "reports", "settings", "log"}));
  // 5+3+5+4+5+10+4+3+1 = 40, and 40 distinct keys in the set prove no key repeats across groups.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 3, 5, 4, 5, 10, 4, 3, 1}));
  EXPECT_EQ(total, 40u);
  EXPECT_EQ(keys.size(), 40u);
  EXPECT_EQ(keys_where([](const PermissionEntry& e) { return e.needs_approval; }),
            (std::set<std::string_view>{"enroll.discount", "receipts.void", "credit.refund", "expenses.reverse",
                                        "period.reopen"}));
  EXPECT_EQ(keys_where([](const PermissionEntry& e) { return e.manager_only; }),
            (std::set<std::string_view>{"opening.set", "users.manage"}));
}

TEST(PermissionCatalog, LooksKeysUpExactly) {
  ASSERT_NE(permission_entry("users.manage"), nullptr);
  EXPECT_EQ(permission_entry("users.manage")->label, "المستخدمون والصلاحيات");
  EXPECT_EQ(permission_entry("log.view")->label, "عرض سجل النشاط");
  // Lookup is exact: other case, surrounding spaces, a prefix or a longer key all give nullptr.
  for (std::string_view other : {"Users.manage", " users.manage", "users.manage ", "users", "", "users.manage.x"}) {
    EXPECT_EQ(permission_entry(other), nullptr) << other;
  }
  // The required form throws logic_error for an unknown key instead of returning nullptr.
  EXPECT_THROW(required_permission_entry("students.fly"), std::logic_error);
}

TEST(RoleDefaults, FollowTheRoleTableInCatalogOrder) {
  EXPECT_EQ(role_default_grants(Role::manager).size(), 40u);
  EXPECT_EQ(role_default_grants(Role::admin).size(), 19u);
  EXPECT_EQ(role_default_grants(Role::accountant).size(), 24u);
  EXPECT_EQ(role_default_grants(Role::receptionist),
            (std::vector<std::string_view>{"students.view", "students.create", "students.edit", "enroll.create",
                                           "enroll.discount", "payments.take", "receipts.view", "receipts.reprint",
                                           "catalog.view", "reports.daily"}));
  // No non-manager role gets a manager-only, settings.* or log.* key by default.
  for (Role role : {Role::admin, Role::accountant, Role::receptionist}) {
    for (std::string_view key : role_default_grants(role)) {
      const PermissionEntry* entry = permission_entry(key);
      EXPECT_FALSE(entry->manager_only) << key;
      EXPECT_FALSE(key.starts_with("settings.") || key.starts_with("log.")) << key;
    }
  }
  // Catalogue order, not alphabetical: receipts.void comes before credit.refund.
  auto accountant = role_default_grants(Role::accountant);
  // Position of a key in the accountant's default list, used to check catalogue order.
  auto at = [&](std::string_view key) {
    return std::find(accountant.begin(), accountant.end(), key) - accountant.begin();
  };
  EXPECT_LT(at("receipts.void"), at("credit.refund"));
  EXPECT_EQ(accountant.back(), "reports.export");
}

// True overrides add a key and false ones remove it. The receptionist swap keeps the size at 10.
// Manager-only, unknown and miscased keys are skipped, and a manager keeps all 40 regardless.
TEST(EffectivePermissions, ApplyOverridesButNeverGiveManagerOnlyKeys) {
  struct Case {
    const char* name;
    Role role;
    PermissionOverrides overrides;
    std::size_t size;
    std::vector<std::string_view> held;
    std::vector<std::string_view> lacking;
  };
  const Case cases[] = {
      {"admin as the role says", Role::admin, {}, 19, {"students.import", "reports.export"}, {"pay.view"}},
      {"receptionist swaps a key",
       Role::receptionist,
       {{"students.view", false}, {"reports.financial", true}},
       10,
       {"reports.financial"},
       {"students.view"}},
      {"manager-only keys stay out",
       Role::accountant,
       {{"users.manage", true}, {"opening.set", true}},
       24,
       {},
       {"users.manage", "opening.set"}},
      {"unknown or miscased keys are skipped",
       Role::receptionist,
       {{"Students.View", false}, {"students.fly", true}},
       10,
       {"students.view"},
       {}},
      {"a manager ignores overrides",
       Role::manager,
       {{"students.view", false}, {"log.view", false}},
       40,
       {"students.view", "log.view", "users.manage"},
       {}},
      {"redundant overrides change nothing",
       Role::receptionist,
       {{"students.view", true}, {"pay.view", false}},
       10,
       {"students.view"},
       {"pay.view"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectivePermissions got = effective_permissions(c.role, c.overrides);
    EXPECT_EQ(got.role, c.role);
    EXPECT_EQ(got.permissions.size(), c.size);
    for (auto key : c.held) EXPECT_TRUE(got.permissions.contains(key)) << key;
    for (auto key : c.lacking) EXPECT_FALSE(got.permissions.contains(key)) << key;
  }
}

TEST(CleanOverrides, KeepsOnlyWhatDiffersFromTheRole) {
  const PermissionOverrides sent = {{"students.view", true}, {"pay.view", true},       {"users.manage", true},
                                    {"no.such.key", true},   {"students.edit", false}, {"log.view", false}};
  // For admin, students.view true is already held and log.view false is already lacking, so both
  // drop out. users.manage and no.such.key are discarded, and only pay.view and students.edit
  // remain.
  EXPECT_EQ(clean_overrides(Role::admin, sent), (PermissionOverrides{{"pay.view", true}, {"students.edit", false}}));
  // A manager's overrides are always discarded, so nothing is kept.
  EXPECT_TRUE(clean_overrides(Role::manager, sent).empty());
  // What is redundant depends on the role being saved: the accountant already holds pay.view and
  // students.view and lacks students.edit and log.view.
  EXPECT_TRUE(clean_overrides(Role::accountant, sent).empty());
}

TEST(PermissionCatalog, ListsRolesInOrderWithTheirGrants) {
  PermissionCatalog catalog = build_permission_catalog();
  ASSERT_EQ(catalog.roles.size(), 4u);
  std::vector<std::size_t> sizes;
  for (const RoleInfo& info : catalog.roles) sizes.push_back(info.grants.size());
  // The sizes give the role order manager, admin, accountant, receptionist, matching
  // role_default_grants.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{40, 19, 24, 10}));
  EXPECT_EQ(catalog.roles[0].role, Role::manager);
  EXPECT_EQ(catalog.roles[0].label, "مدير النظام");
  EXPECT_EQ(catalog.roles[3].label, "استقبال");
  // The catalogue's groups share the storage of permission_groups() rather than a copy.
  EXPECT_EQ(catalog.groups.data(), permission_groups().data());
}

TEST(PermissionSet, ListsHeldKeysInCatalogOrder) {
  PermissionSet held = {"reports.daily", "catalog.view", "students.view", "enroll.discount"};
  // Held keys come back in catalogue position, not alphabetical order.
  EXPECT_EQ(in_catalog_order(held),
            (std::vector<std::string_view>{"students.view", "enroll.discount", "catalog.view", "reports.daily"}));
}

}  // namespace
}  // namespace zuvo::core
