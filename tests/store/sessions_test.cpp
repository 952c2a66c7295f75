// Class sessions on a real database: generation to the horizon, regeneration from today after a
// schedule change, and the start-up catch-up with its single transaction (or none).
#include "store/class_groups/sessions.h"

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

constexpr std::int64_t kMarch10At1000 = 1'773'136'800'000;  // 2026-03-10T10:00:00Z, 12:00 on the centre's clock

core::WeeklySlot slot(std::uint8_t weekday, std::string_view start, std::string_view end, const std::string& room) {
  return core::WeeklySlot{room, "", *core::parse_time_of_day(start), *core::parse_time_of_day(end), weekday};
}

class Sessions : public ::testing::Test {
 protected:
  test::TestStore db;
  Connection& conn = db.store.conn;
  test::GroupRows rows{conn};
  test::PinnedClock clock{kMarch10At1000};
  std::string course = rows.course("برمجة");
  std::string room = rows.room("القاعة 1");

  std::string open_group(std::string start_date, std::string status = "open",
                         std::optional<std::string> end_date = std::nullopt) {
    return rows.group({.course_id = course, .status = status, .start_date = start_date, .end_date = end_date});
  }
  // "date start status" of every session of the group, by date and start.
  std::vector<std::string> sessions_of(const std::string& group_id) {
    return db.texts("SELECT date || ' ' || start_time || ' ' || status FROM session WHERE group_id = '" + group_id +
                    "' ORDER BY date, start_time");
  }
  std::int64_t count_sessions(const std::string& group_id) {
    return conn.query_int("SELECT count(*) FROM session WHERE group_id = ?1", {group_id}).value();
  }
};

TEST_F(Sessions, GenerateAddsOnlyMissingMeetingsAndJournalsEach) {
  const std::string group = open_group("2026-03-01");
  // A held meeting on Wednesday at 16:00 blocks a new one, whatever its room or end.
  rows.session(group, "2026-03-04", "16:00", "16:30", std::nullopt, "held");
  const std::vector<core::WeeklySlot> slots = {slot(0, "10:00", "12:00", room), slot(3, "16:00", "17:30", room)};

  auto tx = begin_write(db.store);
  ASSERT_TRUE(tx);
  EXPECT_EQ(generate_sessions(*tx, group, day("2026-03-01"), day("2026-03-08"), slots).value(), 2u);
  EXPECT_EQ(generate_sessions(*tx, group, day("2026-03-01"), day("2026-03-08"), slots).value(), 0u);
  const std::string stamp = tx->now_text();
  ASSERT_TRUE(commit_write(std::move(*tx)));

  EXPECT_EQ(sessions_of(group), (std::vector<std::string>{"2026-03-01 10:00 scheduled", "2026-03-04 16:00 held",
                                                          "2026-03-08 10:00 scheduled"}));
  auto row = conn.query_one(
      "SELECT end_time, room_id, minutes, created_at FROM session WHERE group_id = ?1 AND date = '2026-03-01'", {group},
      [](Row& r) { return r.text(0) + "|" + r.text(1) + "|" + std::to_string(r.i64(2)) + "|" + r.text(3); });
  EXPECT_EQ(row.value().value(), "12:00|" + room + "|120|" + stamp);
  EXPECT_EQ(db.texts("SELECT fields FROM change_journal WHERE entity = 'session' ORDER BY seq"),
            (std::vector<std::string>{R"({"date":"2026-03-01","group_id":")" + group + R"(","start":"10:00"})",
                                      R"({"date":"2026-03-08","group_id":")" + group + R"(","start":"10:00"})"}));
}

TEST_F(Sessions, GenerationStartsAtTheStartDateOnlyWhileThereIsNoSession) {
  const std::string group = open_group("2025-01-01");
  EXPECT_EQ(generation_start_date(conn, group, day("2025-01-01"), day("2026-03-10")).value(), day("2025-01-01"));
  rows.session(group, "2025-01-05", "10:00", "11:00", std::nullopt, "cancelled");
  EXPECT_EQ(generation_start_date(conn, group, day("2025-01-01"), day("2026-03-10")).value(), day("2026-03-10"));
}

TEST_F(Sessions, RegenerateReplacesScheduledSessionsFromTodayOnly) {
  const std::string group = open_group("2026-01-04");
  const std::string past = rows.session(group, "2026-03-01", "10:00", "11:00", room);
  rows.session(group, "2026-03-10", "08:00", "09:00", room);  // today, begun already: still replaced
  rows.session(group, "2026-03-10", "10:00", "11:00", room);
  rows.session(group, "2026-03-12", "10:00", "11:00", room, "held");
  rows.session(group, "2026-03-13", "10:00", "11:00", room, "cancelled");
  rows.session(group, "2026-03-17", "09:00", "10:00", room);
  // New slots: Tuesday and Thursday at 10:00 (2026-03-10 is a Tuesday).
  const std::vector<core::WeeklySlot> slots = {slot(2, "10:00", "11:00", room), slot(4, "10:00", "11:00", room)};

  auto tx = begin_write(db.store);
  ASSERT_TRUE(tx);
  // To the horizon 2026-06-02: 13 Tuesdays and 12 Thursdays, less the held Thursday.
  EXPECT_EQ(regenerate_sessions(*tx, group, day("2026-01-04"), std::nullopt, slots, day("2026-03-10")).value(), 24u);
  ASSERT_TRUE(commit_write(std::move(*tx)));

  const auto all = sessions_of(group);
  ASSERT_EQ(all.size(), 27u);
  EXPECT_EQ(
      std::vector<std::string>(all.begin(), all.begin() + 5),
      (std::vector<std::string>{"2026-03-01 10:00 scheduled", "2026-03-10 10:00 scheduled", "2026-03-12 10:00 held",
                                "2026-03-13 10:00 cancelled", "2026-03-17 10:00 scheduled"}));
  EXPECT_EQ(all.back(), "2026-06-02 10:00 scheduled");
  EXPECT_EQ(db.count("SELECT count(*) FROM session WHERE id = '" + past + "'"), 1);
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal WHERE entity = 'session' AND op = 'delete'"), 3);
}

TEST_F(Sessions, CatchUpBringsEveryMeetingGroupToItsHorizonInOneTransaction) {
  const core::CalendarDate today = day("2026-03-10");
  // New and open, started in the past: its past Mondays come too.
  const std::string fresh = open_group("2026-03-02");
  rows.slot(fresh, 1, "10:00", "11:00", room);
  // Already has sessions: only from today on; the Mondays it missed stay empty.
  const std::string running = open_group("2026-01-05");
  rows.slot(running, 1, "10:00", "11:00", room);
  rows.session(running, "2026-01-05", "10:00", "11:00", room, "held");
  // Planned for later: from its start to 84 days after it.
  const std::string planned = open_group("2026-04-01", "planned");
  rows.slot(planned, 3, "18:00", "19:00", room);
  // Left alone: finished, ended with sessions, an unreadable start.
  const std::string completed = open_group("2026-03-02", "completed");
  rows.slot(completed, 1, "12:00", "13:00", room);
  const std::string ended = open_group("2026-01-05", "open", "2026-02-28");
  rows.slot(ended, 1, "14:00", "15:00", room);
  rows.session(ended, "2026-01-05", "14:00", "15:00", room);
  const std::string unreadable = open_group("2026-02-30");
  rows.slot(unreadable, 1, "16:00", "17:00", room);
  const std::int64_t activity_rows = db.count("SELECT count(*) FROM activity_log");

  ASSERT_TRUE(catch_up_sessions(db.store, today));

  const auto fresh_sessions = sessions_of(fresh);
  ASSERT_EQ(fresh_sessions.size(), 14u);
  EXPECT_EQ(fresh_sessions.front(), "2026-03-02 10:00 scheduled");
  EXPECT_EQ(fresh_sessions.back(), "2026-06-01 10:00 scheduled");
  const auto running_sessions = sessions_of(running);
  ASSERT_EQ(running_sessions.size(), 13u);
  EXPECT_EQ(running_sessions[1], "2026-03-16 10:00 scheduled");
  const auto planned_sessions = sessions_of(planned);
  EXPECT_EQ(planned_sessions.front(), "2026-04-01 18:00 scheduled");
  EXPECT_EQ(planned_sessions.back(), "2026-06-24 18:00 scheduled");
  EXPECT_EQ(count_sessions(completed), 0);
  EXPECT_EQ(count_sessions(ended), 1);
  EXPECT_EQ(count_sessions(unreadable), 0);

  EXPECT_EQ(db.count("SELECT count(*) FROM activity_log"), activity_rows);
  EXPECT_EQ(db.count("SELECT count(DISTINCT tx_id) FROM change_journal WHERE entity = 'session'"), 1);
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal WHERE entity = 'session' AND user_id IS NOT NULL"), 0);
}

TEST_F(Sessions, CatchUpOpensNoTransactionWhenNothingIsDue) {
  // Tuesday slots: its sessions reach the horizon itself (2026-06-02, a Tuesday).
  const std::string group = open_group("2026-03-02");
  rows.slot(group, 2, "10:00", "11:00", room);
  // A transaction already open on the connection makes any BEGIN fail: work due cannot start...
  ASSERT_TRUE(conn.exec("BEGIN"));
  EXPECT_FALSE(catch_up_sessions(db.store, day("2026-03-10")));
  ASSERT_TRUE(conn.exec("ROLLBACK"));
  ASSERT_TRUE(catch_up_sessions(db.store, day("2026-03-10")));
  const std::int64_t journal = db.count("SELECT count(*) FROM change_journal");

  // ...while a second start, with every group at its horizon, never begins one.
  ASSERT_TRUE(conn.exec("BEGIN"));
  EXPECT_TRUE(catch_up_sessions(db.store, day("2026-03-10")));
  ASSERT_TRUE(conn.exec("ROLLBACK"));
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal"), journal);
}

TEST_F(Sessions, CatchUpKeepsNothingWhenOneGroupFails) {
  const std::string good = open_group("2026-03-02");
  rows.slot(good, 1, "10:00", "11:00", room);
  // A slot whose room row is gone: its session cannot be inserted.
  const std::string broken = open_group("2026-03-02");
  ASSERT_TRUE(conn.exec("PRAGMA foreign_keys = OFF"));
  rows.slot(broken, 2, "10:00", "11:00", "no-such-room");
  ASSERT_TRUE(conn.exec("PRAGMA foreign_keys = ON"));

  const std::int64_t journal = db.count("SELECT count(*) FROM change_journal");
  EXPECT_FALSE(catch_up_sessions(db.store, day("2026-03-10")));
  EXPECT_EQ(db.count("SELECT count(*) FROM session"), 0);
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal"), journal);
  EXPECT_FALSE(conn.in_transaction());
}

}  // namespace
}  // namespace zuvo::store
