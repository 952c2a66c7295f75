// The staff store's text rules: reading stored roles and override texts, writing overrides, and
// the Arabic description of permission changes used in the activity summaries.
#include <gtest/gtest.h>

#include "store/staff/staff.h"

namespace zuvo::store {
namespace {

// Only the three exact lowercase texts map to their own roles. Any other text falls back to
// receptionist, including a different case, a leading space, the empty text and an unknown name,
// and "receptionist" itself takes that same fallback.
TEST(StaffRules, ReadsStoredRolesExactly) {
  EXPECT_EQ(parse_role("manager"), core::Role::manager);
  EXPECT_EQ(parse_role("admin"), core::Role::admin);
  EXPECT_EQ(parse_role("accountant"), core::Role::accountant);
  for (std::string_view other : {"receptionist", "Manager", " manager", "", "owner"}) {
    EXPECT_EQ(parse_role(other), core::Role::receptionist) << other;
  }
}

TEST(StaffRules, ReadsOnlyAnObjectOfBooleansAsOverrides) {
  using O = core::PermissionOverrides;
  struct Case {
    std::string_view stored;
    O expected;
  };
  const Case cases[] = {
      {"{}", {}},
      {" \n{ \"pay.view\" : true ,\"students.edit\":false }\t", {{"pay.view", true}, {"students.edit", false}}},
      {R"({"a":true,"a":false})", {{"a", false}}},  // the last of a repeated key wins
      {R"({"\u0070ay.view":true})", {{"pay.view", true}}},
      {"", {}},
      {"[]", {}},
      {R"({"pay.view":1})", {}},
      {R"({"pay.view":"true"})", {}},
      {R"({"pay.view":true} x)", {}},
      {R"({"pay.view":true,})", {}},
      {R"({"pay.view":true)", {}},
      {"null", {}},
  };
  // The stored text is streamed with each failure so the failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(parse_permission_overrides(c.stored), c.expected) << c.stored;
}

// Keys are written in ascending order whatever order they were given in, with no spaces, and an
// empty map is "{}".
TEST(StaffRules, WritesOverridesCompactInKeyOrder) {
  EXPECT_EQ(permission_overrides_text({}), "{}");
  EXPECT_EQ(permission_overrides_text({{"students.edit", false}, {"pay.view", true}}),
            R"({"pay.view":true,"students.edit":false})");
  const core::PermissionOverrides odd = {{"a\"b\\c", true}};
  // A key holding a quote and a backslash must come back unchanged through write then read, so the
  // writer escapes both.
  EXPECT_EQ(parse_permission_overrides(permission_overrides_text(odd)), odd);
}

// The first list is the old set and the second the new one. Gains get "+" and come first, losses
// get the U+2212 minus, and items are joined by the Arabic comma. A known key is shown by its
// label, an unknown key by its raw text, and an unchanged set gives "".
TEST(StaffRules, DescribesGainedThenLostPermissionsWithTheMinusSign) {
  EXPECT_EQ(describe_permission_changes({"students.view", "catalog.view"}, {"catalog.view", "reports.financial"}),
            "+الإيرادات والمصروفات والأرباح والأرصدة، \u2212عرض الطلاب وملفاتهم");
  EXPECT_EQ(describe_permission_changes({"catalog.view"}, {"catalog.view"}), "");
  EXPECT_EQ(describe_permission_changes({}, {"no.such"}), "+no.such");
}

}  // namespace
}  // namespace zuvo::store
