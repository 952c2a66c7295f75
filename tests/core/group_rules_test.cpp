// Group choices and the status transition table, with who may reopen a finished group.
#include "core/group_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::core {
namespace {

using enum GroupStatus;

TEST(GroupChoices, ParseExactlyTheStoredTexts) {
  EXPECT_EQ(parse_group_status("open"), open);
  EXPECT_EQ(parse_group_status("cancelled"), cancelled);
  for (std::string_view bad : {"Open", " open", "open ", "archived", ""}) EXPECT_FALSE(parse_group_status(bad)) << bad;
  EXPECT_EQ(parse_pricing_type("monthly"), PricingType::monthly);
  for (std::string_view bad : {"Fixed", " fixed", "FIXED"}) EXPECT_FALSE(parse_pricing_type(bad)) << bad;
  EXPECT_EQ(parse_session_status("held"), SessionStatus::held);
  EXPECT_EQ(group_status_label(completed), "منتهية");
}

TEST(StatusChange, TheTransitionTable) {
  const std::string not_opened = "لا يمكن إنهاء مجموعة لم تُفتح بعد.";
  const std::string back_to_planned = "لا يمكن إرجاع مجموعة مفتوحة إلى مخطّطة.";
  const std::string only_reopen = "المجموعة منتهية؛ يمكن للمدير إعادة فتحها فقط.";
  const std::string final_state = "المجموعة ملغاة ولا يمكن تغيير حالتها.";
  const struct {
    GroupStatus from, to;
    std::optional<std::string> refusal;  // none: allowed
  } cases[] = {
      {planned, planned, "المجموعة مخطّطة أصلاً."},
      {planned, open, std::nullopt},
      {planned, completed, not_opened},
      {planned, cancelled, std::nullopt},
      {open, planned, back_to_planned},
      {open, open, "المجموعة مفتوحة أصلاً."},
      {open, completed, std::nullopt},
      {open, cancelled, std::nullopt},
      {completed, planned, only_reopen},
      {completed, open, std::nullopt},  // a manager with a reason
      {completed, completed, "المجموعة منتهية أصلاً."},
      {completed, cancelled, only_reopen},
      {cancelled, planned, final_state},
      {cancelled, open, final_state},
      {cancelled, completed, final_state},
      {cancelled, cancelled, "المجموعة ملغاة أصلاً."},
  };
  for (const auto& c : cases) {
    auto checked = check_status_change(c.from, c.to, Role::manager, "سبب");
    const std::string label = std::string(group_status_text(c.from)) + " -> " + std::string(group_status_text(c.to));
    if (!c.refusal) {
      EXPECT_TRUE(checked) << label;
      continue;
    }
    ASSERT_FALSE(checked) << label;
    EXPECT_EQ(checked.error().kind, StatusChangeRefusal::Kind::rule) << label;
    EXPECT_EQ(checked.error().message, *c.refusal) << label;
  }
}

TEST(StatusChange, ReopeningNeedsAManagerFirstThenAReason) {
  auto refused = check_status_change(completed, open, Role::admin, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, StatusChangeRefusal::Kind::not_a_manager);
  EXPECT_EQ(refused.error().message, "إعادة فتح مجموعة منتهية تحتاج حساب المدير.");

  for (const std::optional<std::string>& reason : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
    refused = check_status_change(completed, open, Role::manager, reason);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, StatusChangeRefusal::Kind::missing_reason);
    EXPECT_EQ(refused.error().message, "اكتب سبب إعادة فتح المجموعة.");
  }
  // Any other allowed change needs neither.
  EXPECT_TRUE(check_status_change(open, completed, Role::receptionist, std::nullopt));
}

}  // namespace
}  // namespace zuvo::core
