// Group status changes through the dispatcher: the transition table with its refusals and codes,
// reopening (a manager with a reason), the sessions an ending group gives up after the cut-off of
// the centre's clock, and the monthly charges raised before a group ends.
#include <gtest/gtest.h>

#include "tests/app/class_groups_fixture.h"

namespace zuvo::test {
namespace {

using GroupStatusCommands = ClassGroupCenter;

// 2026-03-10T12:30:00Z: 14:30 on the centre's clock.
constexpr std::int64_t kTuesday1430 = kTuesdayNoon + 9'000'000;

// Four groups, one per status, are the starting points. Every move in the table is refused as
// "validation" with its own message, even though a reason is given. A status is matched exactly,
// so "Open" and " open" are unknown rather than folded or trimmed.
TEST_F(GroupStatusCommands, TheTransitionTableWithItsRefusals) {
  const std::string planned = open_group("أ", "2026-03-01", "planned");
  const std::string open = open_group("ب", "2026-03-01", "open");
  const std::string completed = open_group("ج", "2026-03-01", "completed");
  const std::string cancelled = open_group("د", "2026-03-01", "cancelled");
  struct Case {
    std::string id;
    const char* to;
    const char* message;
  };
  const Case refused[] = {
      {planned, "planned", "المجموعة مخطّطة أصلاً."},
      {planned, "completed", "لا يمكن إنهاء مجموعة لم تُفتح بعد."},
      {open, "open", "المجموعة مفتوحة أصلاً."},
      {open, "planned", "لا يمكن إرجاع مجموعة مفتوحة إلى مخطّطة."},
      {completed, "planned", "المجموعة منتهية؛ يمكن للمدير إعادة فتحها فقط."},
      {completed, "cancelled", "المجموعة منتهية؛ يمكن للمدير إعادة فتحها فقط."},
      {completed, "completed", "المجموعة منتهية أصلاً."},
      {cancelled, "open", "المجموعة ملغاة ولا يمكن تغيير حالتها."},
      {cancelled, "cancelled", "المجموعة ملغاة أصلاً."},
      {open, "Open", "الحالة غير معروفة."},
      {open, " open", "الحالة غير معروفة."},
      {"no-such-group", "open", "لم يُعثر على المجموعة."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.to) + " " + c.message);
    expect_refusal(set_status(c.id, c.to, "سبب"), "validation", c.message);
  }
  // None of the refusals above leaves a row in the change journal for any group.
  EXPECT_EQ(app.count("SELECT count(*) FROM change_journal WHERE entity = 'class_group'"), 0);

  // Reopening: the permission alone is not enough, and a manager must say why.
  expect_refusal(set_status(completed, "open", "عاد المدرّب"), "forbidden",
                 "إعادة فتح مجموعة منتهية تحتاج حساب المدير.");
  // Once the manager is signed in, the permission check passes and the reason check is what
  // remains; its refusal names "reason" as the field.
  sign_in_as(app, boss);
  expect_refusal(set_status(completed, "open"), "validation", "اكتب سبب إعادة فتح المجموعة.", "reason");
  // A reason of spaces alone counts as missing.
  expect_refusal(set_status(completed, "open", "   "), "validation", "اكتب سبب إعادة فتح المجموعة.", "reason");
  // Surrounding spaces are dropped: the log summary below shows the reason as "عاد المدرّب".
  Reply reopened = set_status(completed, "open", " عاد المدرّب ");
  ASSERT_TRUE(reopened.ok) << reopened;
  EXPECT_EQ(reopened.json["status"], "open");
  EXPECT_EQ(reopened.json["id"], completed);
  EXPECT_EQ(app.texts("SELECT summary_ar FROM activity_log WHERE action = 'group.status'"),
            std::vector<std::string>{"المجموعة برمجة — ج: منتهية ← مفتوحة — عاد المدرّب"});

  // Back on the admin account these moves succeed without a reason. The pairs run in order, so the
  // group opened first is the one cancelled third.
  sign_in_as(app, admin);
  // The planned group opened first is then cancelled.
  for (const auto& [id, to] :
       {std::pair{planned, "open"}, std::pair{open, "completed"}, std::pair{planned, "cancelled"}}) {
    Reply changed = set_status(id, to);
    ASSERT_TRUE(changed.ok) << changed;
    EXPECT_EQ(changed.json["status"], to);
  }
  // In insertion order the rows are the planned, open, completed and cancelled groups. They now
  // read cancelled, completed (open → completed), open (reopened) and cancelled (untouched).
  EXPECT_EQ(app.texts("SELECT status FROM class_group ORDER BY rowid"),
            (std::vector<std::string>{"cancelled", "completed", "open", "cancelled"}));
}

// A Monday slot from 2026-03-02 gives fourteen weekly sessions up to 2026-06-01, which is thirteen
// weeks or 91 days later. Sessions dated before the centre's clock are generated too.
TEST_F(GroupStatusCommands, OpeningAPlannedGroupGeneratesItsSessionsPastDaysIncluded) {
  const std::string group = open_group("أ", "2026-03-02", "planned");
  rows([&](GroupRows& r) { r.slot(group, 1, "10:00", "11:00", hall); });
  ASSERT_TRUE(set_status(group, "open").ok);
  const auto sessions = sessions_of(group);
  ASSERT_EQ(sessions.size(), 14u);
  EXPECT_EQ(sessions.front(), "2026-03-02 10:00 scheduled");
  EXPECT_EQ(sessions.back(), "2026-06-01 10:00 scheduled");
}

TEST_F(GroupStatusCommands, AnEndingGroupGivesUpItsScheduledSessionsAfterTheCutOffOnly) {
  // At 14:30 on Tuesday 2026-03-10, sessions starting at or before this instant stay as they are.
  // Only scheduled sessions after it are affected.
  app.set_now_ms(kTuesday1430);
  struct Case {
    const char* to;
    std::vector<std::string> after;
  };
  // Completing drops the two scheduled sessions after the cut-off (16:00 today and 2026-03-17),
  // while cancelling keeps them, marked cancelled. In both cases held and already cancelled
  // sessions stay as they are.
  const Case cases[] = {
      {"completed",
       {"2026-03-09 16:00 scheduled", "2026-03-10 10:00 scheduled", "2026-03-10 14:30 scheduled",
        "2026-03-11 10:00 held", "2026-03-12 10:00 cancelled"}},
      {"cancelled",
       {"2026-03-09 16:00 scheduled", "2026-03-10 10:00 scheduled", "2026-03-10 14:30 scheduled",
        "2026-03-10 16:00 cancelled", "2026-03-11 10:00 held", "2026-03-12 10:00 cancelled",
        "2026-03-17 10:00 cancelled"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // Each case opens its own group, so the two endings never see each other's sessions.
    const std::string group = open_group("أ", "2026-03-01");
    rows([&](GroupRows& r) {
      r.session(group, "2026-03-09", "16:00", "17:00", hall);
      r.session(group, "2026-03-10", "10:00", "11:00", hall);
      r.session(group, "2026-03-10", "14:30", "15:30", hall);  // begun at the very minute: kept
      r.session(group, "2026-03-10", "16:00", "17:00", hall);
      r.session(group, "2026-03-11", "10:00", "11:00", hall, "held");
      r.session(group, "2026-03-12", "10:00", "11:00", hall, "cancelled");
      r.session(group, "2026-03-17", "10:00", "11:00", hall);
    });
    Reply ended = set_status(group, c.to, "انتهى الفصل");
    ASSERT_TRUE(ended.ok) << ended;
    EXPECT_EQ(sessions_of(group), c.after);
    // There is one journal entry per ending, and its fields have their keys in the order from,
    // reason, to.
    EXPECT_EQ(app.texts("SELECT fields FROM change_journal WHERE entity = 'class_group' AND entity_id = ?1", {group}),
              std::vector<std::string>{R"({"from":"open","reason":"انتهى الفصل","to":")" + std::string(c.to) + "\"}"});
  }
}

// A monthly group and enrollment start on 2026-01-01 with no charge yet. Completing the group
// first raises one charge each for January, February and March.
TEST_F(GroupStatusCommands, EndingAMonthlyGroupRaisesItsDueMonthlyChargesFirst) {
  const std::string group = rows([&](GroupRows& r) {
    return r.group({.course_id = course, .start_date = "2026-01-01", .pricing_type = "monthly"});
  });
  const std::string enrollment =
      rows([&](GroupRows& r) { return r.enrollment(group, "active", "monthly", "2026-01-01"); });
  ASSERT_EQ(app.count("SELECT count(*) FROM charge"), 0);
  Reply completed = set_status(group, "completed");
  ASSERT_TRUE(completed.ok) << completed;
  EXPECT_EQ(app.texts("SELECT period_month FROM charge WHERE enrollment_id = ?1 ORDER BY period_month", {enrollment}),
            (std::vector<std::string>{"2026-01", "2026-02", "2026-03"}));
  // The charges were raised by the signed-in user, in transactions of their own before the change.
  EXPECT_EQ(app.count("SELECT count(*) FROM change_journal WHERE entity = 'charge' AND user_id = ?1", {admin}), 3);
  // Every charge's journal sequence number is below the group's first one, so the charges were
  // journaled before the status change.
  EXPECT_LT(app.count("SELECT max(seq) FROM change_journal WHERE entity = 'charge'"),
            app.count("SELECT min(seq) FROM change_journal WHERE entity = 'class_group'"));
}

}  // namespace
}  // namespace zuvo::test
