// Group choices and the status transition table, with who may reopen a finished group.
#include "core/group_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::core {
namespace {

using enum GroupStatus;

// Matching is exact: different case, surrounding spaces and unknown words all give an empty
// optional instead of being normalised.
TEST(GroupChoices, ParseExactlyTheStoredTexts) {
  EXPECT_EQ(parse_group_status("open"), open);
  EXPECT_EQ(parse_group_status("cancelled"), cancelled);
  for (std::string_view bad : {"Open", " open", "open ", "archived", ""}) EXPECT_FALSE(parse_group_status(bad)) << bad;
  EXPECT_EQ(parse_pricing_type("monthly"), PricingType::monthly);
  for (std::string_view bad : {"Fixed", " fixed", "FIXED"}) EXPECT_FALSE(parse_pricing_type(bad)) << bad;
  EXPECT_EQ(parse_session_status("held"), SessionStatus::held);
  // group_status_label gives the Arabic word shown for a status. It is not the stored text that
  // group_status_text returns.
  EXPECT_EQ(group_status_label(completed), "منتهية");
}

// value() throws if a table's date text does not parse, so a mistyped case fails loudly instead of
// testing some other date.
CalendarDate d(std::string_view text) { return parse_date(text).value(); }

// Five years is the limit both ways: a start more than five years before today, or an end more
// than five years after the start. Each is counted forward from the earlier date, so from
// 2028-02-29 the end may be 2033-02-28 but not 2033-03-01. When both fail, the start is reported.
// Far-future starts are never refused. A date equal to its stored value is not checked again, but
// moving the start rechecks the stored end against the new start.
TEST(GroupDates, AStartOrEndBeyondFiveYearsIsRefusedOnItsFieldOnlyWhenNew) {
  const std::string too_old = "تاريخ البداية بعيد جداً في الماضي.";
  const std::string too_far = "تاريخ النهاية بعيد جداً عن تاريخ البداية.";
  // Both dates lie beyond reach, so these cases show stored values passing untouched.
  const GroupDates old_group{d("2016-01-10"), d("2999-12-31")};
  const struct {
    const char* name;
    std::string_view today;
    GroupDates sent;
    std::optional<GroupDates> stored;
    std::optional<RuleRefusal> refusal;  // none: allowed
  } cases[] = {
      {"start five years before today", "2026-03-10", {d("2021-03-10"), {}}, {}, {}},
      {"start a day earlier", "2026-03-10", {d("2021-03-09"), {}}, {}, RuleRefusal{too_old, "start_date"}},
      {"end five years after the start", "2026-03-10", {d("2026-03-01"), d("2031-03-01")}, {}, {}},
      {"end a day later", "2026-03-10", {d("2026-03-01"), d("2031-03-02")}, {}, RuleRefusal{too_far, "end_date"}},
      {"from a leap day: the 28th", "2026-03-10", {d("2028-02-29"), d("2033-02-28")}, {}, {}},
      {"from a leap day: the 1st",
       "2026-03-10",
       {d("2028-02-29"), d("2033-03-01")},
       {},
       RuleRefusal{too_far, "end_date"}},
      // Counted forward from the start: on a leap day the 28th five years back is a day too far.
      {"on a leap day", "2028-02-29", {d("2023-03-01"), {}}, {}, {}},
      {"on a leap day, the 28th", "2028-02-29", {d("2023-02-28"), {}}, {}, RuleRefusal{too_old, "start_date"}},
      {"both: the start first",
       "2026-03-10",
       {d("2016-03-01"), d("2999-12-31")},
       {},
       RuleRefusal{too_old, "start_date"}},
      {"a start far ahead, open-ended", "2026-03-10", {d("2999-01-01"), {}}, {}, {}},
      {"stored dates kept", "2026-03-10", old_group, old_group, {}},
      {"stored start kept, end moved",
       "2026-03-10",
       {old_group.start, d("2021-01-11")},
       old_group,
       RuleRefusal{too_far, "end_date"}},
      {"stored start kept, end cleared", "2026-03-10", {old_group.start, {}}, old_group, {}},
      {"stored end kept, start moved",
       "2026-03-10",
       {d("2026-01-10"), old_group.end},
       old_group,
       RuleRefusal{too_far, "end_date"}},
      {"stored end kept, start moved further back",
       "2026-03-10",
       {d("2015-01-10"), old_group.end},
       old_group,
       RuleRefusal{too_old, "start_date"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto refused = check_date_reach(c.sent, c.stored, d(c.today));
    // ASSERT ends the whole test at the first case where presence differs, so the dereferences
    // below run only when both sides hold a refusal.
    ASSERT_EQ(refused.has_value(), c.refusal.has_value());
    if (!refused) continue;
    EXPECT_EQ(refused->message_ar, c.refusal->message_ar);
    EXPECT_EQ(refused->field, c.refusal->field);
  }
}

// All sixteen from/to pairs of the four statuses are tried, always by a manager with a reason, so
// only rule refusals can appear. Staying in the same status has its own message per status,
// cancelled accepts nothing, and completed may only return to open.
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
    // A manager with a non-blank reason meets both reopen conditions, which lets completed -> open
    // pass here.
    auto checked = check_status_change(c.from, c.to, Role::manager, "سبب");
    const std::string label = std::string(group_status_text(c.from)) + " -> " + std::string(group_status_text(c.to));
    if (!c.refusal) {
      EXPECT_TRUE(checked) << label;
      continue;
    }
    ASSERT_FALSE(checked) << label;
    // Every refusal in this table is of kind rule, never the role or reason kinds tested below.
    EXPECT_EQ(checked.error().kind, StatusChangeRefusal::Kind::rule) << label;
    EXPECT_EQ(checked.error().message, *c.refusal) << label;
  }
}

// The role is checked before the reason: an admin with no reason gets not_a_manager, not
// missing_reason. A reason of only spaces is refused like an absent one.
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
