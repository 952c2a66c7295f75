// Group status changes on a real database: the refusals, the cut-off between today's begun and
// future sessions when a group ends or is cancelled, and reopening with its billing freezes.
#include "store/class_groups/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/connection.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/group_rows.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

using test::day;

// Pinned instant shared by the clock and `today` below. A session that starts exactly at this
// moment counts as begun: completing and cancelling both leave the 14:30 session scheduled.
constexpr std::int64_t kMarch10At1430 = 1'773'145'800'000;  // 2026-03-10T12:30:00Z, 14:30 on the centre's clock

// Each test gets a fresh database holding one course and one room. Members are initialised in
// declaration order, so db must stay above conn, rows, course and room, each of which uses the one
// before it.
class GroupStatus : public ::testing::Test {
 protected:
  test::TestStore db;
  Connection& conn = db.store.conn;
  test::GroupRows rows{conn};
  // Set to the same moment as `today`, so the clock and the date passed to prepare agree.
  test::PinnedClock clock{kMarch10At1430};
  const core::CalendarDate today = day("2026-03-10");
  std::string course = rows.course("برمجة");
  std::string room = rows.room("القاعة 1");

  // Every group belongs to the fixture's course and by default starts in January, before every
  // session the tests add.
  std::string group(std::string status, std::string start_date = "2026-01-04") {
    return rows.group({.course_id = course, .status = status, .start_date = start_date});
  }
  // Runs the checks alone. The date is the fixed `today`, and the role defaults to manager, which
  // reopening a completed group requires.
  StoreResult<GroupStatusChange> prepare(const std::string& id, std::string_view status,
                                         std::optional<std::string> reason = std::nullopt,
                                         core::Role role = core::Role::manager) {
    return prepare_group_status_change(conn, id, status, reason, role, today);
  }
  // Follows the order the code needs: prepare first, then open a write transaction as u1, apply
  // the prepared change inside it, and commit last. The first failure is returned as it is.
  StoreResult<void> change(const std::string& id, std::string_view status,
                           std::optional<std::string> reason = std::nullopt) {
    auto prepared = prepare(id, status, reason);
    if (!prepared) return std::unexpected(prepared.error());
    auto tx = begin_write(db.store, "u1");
    if (!tx) return std::unexpected(tx.error());
    // An apply error returns before commit_write, so none of its writes are committed.
    if (auto applied = apply_group_status(*tx, *prepared); !applied) return applied;
    return commit_write(std::move(*tx));
  }
  // Gives each session as 'date start status', sorted by date then start time, so a whole schedule
  // compares as one list.
  std::vector<std::string> sessions_of(const std::string& id) {
    return db.texts("SELECT date || ' ' || start_time || ' ' || status FROM session WHERE group_id = '" + id +
                    "' ORDER BY date, start_time");
  }
  // Sessions around today: yesterday, this morning, exactly now, this afternoon, tomorrow, and a
  // held and a cancelled one still to come.
  void sessions_around_today(const std::string& id) {
    rows.session(id, "2026-03-09", "16:00", "17:00", room);
    rows.session(id, "2026-03-10", "09:00", "10:00", room);
    // Starts at the pinned instant itself. Both the completing and the cancelling test keep it
    // scheduled.
    rows.session(id, "2026-03-10", "14:30", "15:30", room);
    rows.session(id, "2026-03-10", "16:00", "17:00", room);
    rows.session(id, "2026-03-11", "10:00", "11:00", room);
    // A held session and an already cancelled one, both after the cut-off. Neither is deleted or
    // rewritten, so only scheduled sessions are touched.
    rows.session(id, "2026-03-12", "10:00", "11:00", room, "held");
    rows.session(id, "2026-03-13", "10:00", "11:00", room, "cancelled");
  }
};

// Each case also breaks a later check, so each message shows which check runs first. The order is:
// an exactly spelled status (case and spaces matter), the group's existence, no change to the same
// status, and no return from open to planned. Reopening a completed group then needs the manager
// role and a non-blank reason, and only the reason refusal names a field.
TEST_F(GroupStatus, RefusalsInOrder) {
  const std::string open = group("open");
  const std::string completed = group("completed");
  const struct {
    std::string id;
    std::string_view status;
    std::optional<std::string> reason;
    core::Role role;
    std::string_view message;
    std::optional<std::string> field;
  } cases[] = {
      {"no-such-group", "Open", std::nullopt, core::Role::manager, "الحالة غير معروفة.", std::nullopt},
      {open, " open", std::nullopt, core::Role::manager, "الحالة غير معروفة.", std::nullopt},
      {"no-such-group", "open", std::nullopt, core::Role::manager, "لم يُعثر على المجموعة.", std::nullopt},
      {open, "open", std::nullopt, core::Role::manager, "المجموعة مفتوحة أصلاً.", std::nullopt},
      {open, "planned", std::nullopt, core::Role::manager, "لا يمكن إرجاع مجموعة مفتوحة إلى مخطّطة.", std::nullopt},
      {completed, "open", "سبب", core::Role::admin, "إعادة فتح مجموعة منتهية تحتاج حساب المدير.", std::nullopt},
      {completed, "open", "   ", core::Role::manager, "اكتب سبب إعادة فتح المجموعة.", "reason"},
  };
  // Only prepare runs, so every refusal happens before a transaction is opened.
  for (const auto& c : cases) {
    auto refused = prepare(c.id, c.status, c.reason, c.role);
    ASSERT_FALSE(refused) << c.message;
    EXPECT_EQ(refused.error().text(), c.message);
    EXPECT_EQ(refused.error().field(), c.field) << c.message;
  }
}

TEST_F(GroupStatus, CompletingDeletesTheScheduledSessionsAfterNowOnly) {
  const std::string id = group("open");
  sessions_around_today(id);
  auto prepared = prepare(id, "completed");
  ASSERT_TRUE(prepared);
  // Completing an open group asks for monthly charges first. The reopening test shows the flag
  // false.
  EXPECT_TRUE(needs_monthly_charges_first(*prepared));
  ASSERT_TRUE(change(id, "completed"));

  // Two of the seven sessions are gone: this afternoon's 16:00 and tomorrow's, both scheduled and
  // later than 14:30 today. Yesterday's, this morning's and the one starting now all stay, as do
  // the held and cancelled ones.
  EXPECT_EQ(sessions_of(id), (std::vector<std::string>{"2026-03-09 16:00 scheduled", "2026-03-10 09:00 scheduled",
                                                       "2026-03-10 14:30 scheduled", "2026-03-12 10:00 held",
                                                       "2026-03-13 10:00 cancelled"}));
  EXPECT_EQ(db.texts("SELECT status FROM class_group WHERE id = '" + id + "'"), std::vector<std::string>{"completed"});
  // Activity rows are filtered out here. The group's update comes first, with a null reason,
  // followed by a single session delete keyed by group_id rather than one row per session.
  EXPECT_EQ(db.texts("SELECT entity || ' ' || op || ' ' || fields FROM change_journal WHERE entity <> 'activity_log' "
                     "ORDER BY seq LIMIT 2"),
            (std::vector<std::string>{R"(class_group update {"from":"open","reason":null,"to":"completed"})",
                                      R"(session delete {"group_id":")" + id + R"("})"}));
  EXPECT_EQ(db.texts("SELECT summary_ar FROM activity_log"),
            std::vector<std::string>{"المجموعة برمجة — المسائية: مفتوحة ← منتهية"});
}

TEST_F(GroupStatus, CancellingMarksTheSameSessionsCancelledAndKeepsTheReason) {
  const std::string id = group("open");
  sessions_around_today(id);
  // The reason's outer spaces are trimmed before it is stored, journalled and shown.
  ASSERT_TRUE(change(id, "cancelled", "  أغلق المركز  "));

  EXPECT_EQ(sessions_of(id), (std::vector<std::string>{"2026-03-09 16:00 scheduled", "2026-03-10 09:00 scheduled",
                                                       "2026-03-10 14:30 scheduled", "2026-03-10 16:00 cancelled",
                                                       "2026-03-11 10:00 cancelled", "2026-03-12 10:00 held",
                                                       "2026-03-13 10:00 cancelled"}));
  // Exactly two updates, for the 16:00 session and tomorrow's. The session on the 13th, already
  // cancelled, is not written again.
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal WHERE entity = 'session' AND op = 'update' AND "
                     "fields = '{\"status\":\"cancelled\"}'"),
            2);
  EXPECT_EQ(db.texts("SELECT fields FROM change_journal WHERE entity = 'class_group'"),
            std::vector<std::string>{R"({"from":"open","reason":"أغلق المركز","to":"cancelled"})"});
  // The trimmed reason follows the two statuses in the activity summary.
  EXPECT_EQ(db.texts("SELECT summary_ar FROM activity_log"),
            std::vector<std::string>{"المجموعة برمجة — المسائية: مفتوحة ← ملغاة — أغلق المركز"});
}

// Reopening freezes each monthly enrollment still on the books. The freeze runs from the month
// after its last charge, or from its start if it was never charged, to the end of the month before
// today.
TEST_F(GroupStatus, ReopeningFreezesMonthlyBillingForTheMonthsItStoodFinished) {
  const std::string id =
      rows.group({.course_id = course, .status = "completed", .start_date = "2025-10-05", .pricing_type = "monthly"});
  rows.slot(id, 3, "10:00", "11:00", room);                        // Wednesdays
  rows.session(id, "2025-10-08", "10:00", "11:00", room, "held");  // it has met before
  // Charged through December 2025, so its freeze runs from 2026-01-01 to 2026-02-28, the last day
  // of the month before today's March.
  const std::string behind = rows.enrollment(id, "active", "monthly", "2025-10-05");
  rows.monthly_charge(behind, "2025-11");
  rows.monthly_charge(behind, "2025-12");
  // Already charged for February, the last month before today, so it gets no freeze.
  const std::string up_to_date = rows.enrollment(id, "frozen", "monthly", "2025-10-05");
  rows.monthly_charge(up_to_date, "2026-02");
  // Stopped, never charged, and started mid-February. Only the date part of its timestamp is used,
  // so its freeze starts 2026-02-05.
  const std::string never_charged = rows.enrollment(id, "stopped", "monthly", "2026-02-05T09:00:00.000Z");
  rows.enrollment(id, "active", "fixed", "2025-10-05");       // not monthly
  rows.enrollment(id, "withdrawn", "monthly", "2025-10-05");  // no longer on the books

  auto prepared = prepare(id, "open", " عودة الطلاب ");
  ASSERT_TRUE(prepared) << prepared.error().display();
  // Reopening does not ask for monthly charges first, unlike completing.
  EXPECT_FALSE(needs_monthly_charges_first(*prepared));
  ASSERT_TRUE(change(id, "open", " عودة الطلاب "));

  EXPECT_EQ(db.texts("SELECT enrollment_id || ' ' || from_date || ' ' || to_date || ' ' || reason "
                     "FROM enrollment_freeze ORDER BY from_date"),
            (std::vector<std::string>{behind + " 2026-01-01 2026-02-28 المجموعة كانت منتهية",
                                      never_charged + " 2026-02-05 2026-02-28 المجموعة كانت منتهية"}));
  // It has sessions already, so the missed Wednesdays stay empty and new ones start after today.
  const auto sessions = sessions_of(id);
  ASSERT_GE(sessions.size(), 2u);
  EXPECT_EQ(sessions[0], "2025-10-08 10:00 held");
  // Today is a Tuesday, so the next Wednesday, 11 March, is the first new session. Nothing is
  // filled in between October and March.
  EXPECT_EQ(sessions[1], "2026-03-11 10:00 scheduled");
  // The last Wednesday on or before 31 May 2026, the same end the planned-group test reaches. That
  // makes twelve Wednesdays counting from 11 March.
  EXPECT_EQ(sessions.back(), "2026-05-27 10:00 scheduled");
  EXPECT_EQ(db.texts("SELECT summary_ar FROM activity_log"),
            std::vector<std::string>{"المجموعة برمجة — المسائية: منتهية ← مفتوحة — عودة الطلاب"});
  // In order: the group, the freezes, then the twelve Wednesdays to the horizon, then the activity.
  std::vector<std::string> written = {"class_group", "enrollment_freeze", "enrollment_freeze"};
  written.insert(written.end(), 12, "session");
  written.push_back("activity_log");
  // Activity rows are included here. The journal follows write order, with one row for each
  // generated session.
  EXPECT_EQ(db.texts("SELECT entity FROM change_journal ORDER BY seq"), written);
}

TEST_F(GroupStatus, OpeningAPlannedGroupWithoutSessionsGeneratesItsPastMeetingsToo) {
  const std::string id = group("planned", "2026-02-01");
  rows.slot(id, 0, "10:00", "11:00", room);  // Sundays
  // With no sessions yet, generation starts at the group's start date instead of after today, so
  // past Sundays are included.
  ASSERT_TRUE(change(id, "open"));
  const auto sessions = sessions_of(id);
  // Every Sunday counts: 4 in February, 5 in March, 4 in April and 5 in May.
  ASSERT_EQ(sessions.size(), 18u);  // 2026-02-01 to 2026-05-31
  EXPECT_EQ(sessions.front(), "2026-02-01 10:00 scheduled");
  EXPECT_EQ(sessions.back(), "2026-05-31 10:00 scheduled");
  // The group has no enrollments, so no freeze is expected.
  EXPECT_EQ(db.count("SELECT count(*) FROM enrollment_freeze"), 0);
}

}  // namespace
}  // namespace zuvo::store
