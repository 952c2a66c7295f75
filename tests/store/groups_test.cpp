// Reading groups: the group view and list, the stored facts a save checks against, the proposed
// schedule built strictly or leniently, and the live conflict check.
#include "store/class_groups/groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/class_groups/schedule.h"
#include "store/connection.h"
#include "store/store.h"
#include "tests/support/group_rows.h"
#include "tests/support/money.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

// Fresh database per test with one course, one room and one instructor. Members are built in
// declaration order, so db must come first.
class Groups : public ::testing::Test {
 protected:
  test::TestStore db;
  Connection& conn = db.store.conn;
  test::GroupRows rows{conn};
  std::string course = rows.course("برمجة");
  std::string room = rows.room("القاعة 1");
  std::string teacher = rows.instructor("سالم");

  // Builds the input through the shared evening-group helper, using the fixture's course and
  // instructor and the given slots.
  GroupIn input(std::vector<SlotIn> slots) { return test::evening_group(course, teacher, std::move(slots)); }
};

TEST_F(Groups, DetailOfAGroupWithoutEndDateInstructorOrOwnRule) {
  // The stored pay rule is the word null padded with spaces, which reads as no rule of the group's
  // own.
  const std::string group = rows.group({.course_id = course, .pay_rule = " null "});
  rows.slot(group, 1, "07:00", "08:00", room);
  // A slot with no room reads back with an empty room id.
  rows.slot(group, 0, "10:00", "11:00", std::nullopt);
  // Slots are written out of order. The view lists them by weekday, then by start time, so the
  // Monday 07:00 slot comes last.
  rows.slot(group, 0, "08:00", "09:00", room);
  for (const char* status : {"active", "frozen", "withdrawn", "moved", "stopped", "completed"}) {
    rows.enrollment(group, status);
  }

  auto view = group_detail(conn, group);
  ASSERT_TRUE(view) << view.error().display();
  EXPECT_EQ(view->course_name, "برمجة");
  EXPECT_EQ(view->name, "المسائية");
  EXPECT_FALSE(view->end_date);
  EXPECT_EQ(view->instructor_id, "");
  EXPECT_EQ(view->instructor_name, "");
  EXPECT_FALSE(view->pay_rule);
  // Two of six, consistent with only active and frozen enrollments counting. The stored-facts test
  // shows withdrawn ones left out.
  EXPECT_EQ(view->enrolled, 2);
  EXPECT_EQ(view->price, 100000);
  EXPECT_EQ(view->waiting, 0);
  ASSERT_EQ(view->slots.size(), 3u);
  EXPECT_EQ(view->slots[0].start, "08:00");
  EXPECT_EQ(view->slots[1].start, "10:00");
  EXPECT_EQ(view->slots[1].room_id, "");
  EXPECT_EQ(view->slots[2].weekday, 1);
  EXPECT_EQ(view->slots[2].end, "08:00");

  // An unknown id is an error here, not an empty result.
  EXPECT_FALSE(group_detail(conn, "no-such-group"));
}

TEST_F(Groups, OwnRuleTextIsNoneForNullBlankOrTheWordNull) {
  EXPECT_FALSE(own_pay_rule_text(std::nullopt));
  EXPECT_FALSE(own_pay_rule_text("   "));
  // Trimming covers the newline too, so this still reads as the word null.
  EXPECT_FALSE(own_pay_rule_text(" null\n"));
  // Any other text comes back as it was given.
  EXPECT_EQ(own_pay_rule_text(R"({"kind":"x"})"), R"({"kind":"x"})");
}

TEST_F(Groups, ListByExactStatusLatestStartFirst) {
  // Groups default to open here. Only c is planned.
  rows.group({.course_id = course, .name = "a", .start_date = "2026-01-01"});
  rows.group({.course_id = course, .name = "b", .start_date = "2026-03-01"});
  rows.group({.course_id = course, .name = "c", .status = "planned", .start_date = "2026-06-01"});
  auto names = [&](std::optional<std::string> status) {
    std::vector<std::string> out;
    // value() throws if the read fails, so an unknown status must give an empty list, not an
    // error.
    const auto groups = list_groups(conn, status);
    for (const GroupView& view : groups.value()) out.push_back(view.name);
    return out;
  };
  EXPECT_EQ(names("open"), (std::vector<std::string>{"b", "a"}));
  // With no filter every status is listed, still with the latest start date first.
  EXPECT_EQ(names(std::nullopt), (std::vector<std::string>{"c", "b", "a"}));
  // The filter is case-sensitive, so Open matches nothing.
  EXPECT_TRUE(names("Open").empty());
  EXPECT_TRUE(names("archived").empty());
}

TEST_F(Groups, StoredFactsOfAGroup) {
  const std::string group = rows.group({.course_id = course, .end_date = "2026-02-30"});
  rows.slot(group, 1, "16:00", "18:00", room);
  rows.slot(group, 0, "10:00", "12:00", room);
  for (const char* status : {"active", "active", "frozen", "withdrawn", "withdrawn", "withdrawn", "withdrawn"}) {
    rows.enrollment(group, status);
  }
  // The result has two layers: the outer one is the read's success, and the inner one says whether
  // the group exists.
  auto facts = check_group_input(conn, group);
  ASSERT_TRUE(facts) << facts.error().display();
  ASSERT_TRUE(*facts);
  EXPECT_EQ((*facts)->instructor_id, "");
  // Counts the two active rows and the frozen one. enrollment_count counts all seven, withdrawn
  // included.
  EXPECT_EQ((*facts)->enrolled, 3);
  EXPECT_EQ((*facts)->enrollment_count, 7);
  EXPECT_FALSE((*facts)->end_date);  // 30 February reads as open-ended
  // One room id per slot, with repeats kept.
  EXPECT_EQ((*facts)->room_ids, (std::vector<std::string>{room, room}));
  ASSERT_EQ((*facts)->slot_keys.size(), 2u);
  // Keys are ordered by weekday, so the Sunday slot written second comes first.
  EXPECT_EQ((*facts)->slot_keys[0].weekday, 0);

  // An unknown group is a successful read of nothing, not an error.
  EXPECT_FALSE(check_group_input(conn, "no-such-group").value());

  const struct {
    const char* column;
    const char* value;
    const char* message;
  } broken[] = {
      {"status", "archived", "حالة المجموعة غير معروفة."},
      {"start_date", "2026-1-1", "تاريخ بداية المجموعة غير صحيح."},
  };
  // Each broken case spoils one column of its own new group. The refusal names no field.
  for (const auto& b : broken) {
    const std::string bad = rows.group({.course_id = course});
    // The schema's own checks are bypassed to reach rows an older program may have left.
    ASSERT_TRUE(conn.exec("PRAGMA ignore_check_constraints = ON"));
    rows.exec(std::string("UPDATE class_group SET ") + b.column + " = ?2 WHERE id = ?1", {bad, b.value});
    ASSERT_TRUE(conn.exec("PRAGMA ignore_check_constraints = OFF"));
    auto refused = check_group_input(conn, bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), b.message);
    EXPECT_FALSE(refused.error().field());
  }
}

TEST_F(Groups, StrictBuildRefusesTheFirstBadSlotThenTheDatesLenientPassesThemOver) {
  // Three slots: the second has weekday 9 and an unreadable start, and the third ends before it
  // starts. The start date also has month 13.
  GroupIn in = input({{0, "10:00", "12:00", room}, {9, "x", "12:00", room}, {1, "10:00", "09:00", room}});
  in.start_date = "2026-13-01";
  auto strict = build_group_schedule(conn, in, core::GroupStatus::planned, ScheduleBuild::strict);
  ASSERT_FALSE(strict);
  // The weekday error on the second slot comes before its bad time, the third slot and the bad
  // start date.
  EXPECT_EQ(strict.error().text(), "اختر يوم الأسبوع للموعد.");
  EXPECT_EQ(strict.error().field(), "slots");

  // Keeping only the valid Sunday slot lets the date checks be reached.
  in.slots.resize(1);
  strict = build_group_schedule(conn, in, core::GroupStatus::planned, ScheduleBuild::strict);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().field(), "start_date");
  // Outer spaces are trimmed, so this start date passes and the end date is checked next.
  in.start_date = " 2026-03-01 ";
  in.end_date = "2026-02-30";
  strict = build_group_schedule(conn, in, core::GroupStatus::planned, ScheduleBuild::strict);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().text(), "تاريخ نهاية المجموعة غير صحيح.");
  EXPECT_EQ(strict.error().field(), "end_date");
  in.end_date = "  ";  // blank: open-ended
  strict = build_group_schedule(conn, in, core::GroupStatus::planned, ScheduleBuild::strict);
  ASSERT_TRUE(strict) << strict.error().display();
  // The display name joins the course name and the group name.
  EXPECT_EQ(strict->name, "برمجة — المسائية");
  EXPECT_EQ(strict->instructor_name, "سالم");
  EXPECT_EQ(strict->slots[0].room_name, "القاعة 1");
  EXPECT_FALSE(strict->end_date);

  // The lenient build drops the unreadable slot but keeps the one whose room is unknown, giving it
  // an empty room name.
  GroupIn loose = input({{9, "x", "12:00", room}, {2, "10:00", "11:00", "not-a-room"}});
  loose.course_id = "no-such-course";
  loose.start_date = "soon";
  loose.end_date = "later";
  auto lenient = build_group_schedule(conn, loose, core::GroupStatus::planned, ScheduleBuild::lenient);
  ASSERT_TRUE(lenient) << lenient.error().display();
  EXPECT_EQ(lenient->name, "المسائية");  // no course: the trimmed name alone
  ASSERT_EQ(lenient->slots.size(), 1u);
  EXPECT_EQ(lenient->slots[0].room_name, "");
  // An unreadable start date becomes 1970-01-01 instead of being refused.
  EXPECT_EQ(lenient->start_date, test::day("1970-01-01"));
  // An unreadable end date becomes none.
  EXPECT_FALSE(lenient->end_date);
}

TEST_F(Groups, LiveConflictsIgnoreTheEditedGroupsOwnSlotsAndKeepItsStoredStatus) {
  const std::string mine = rows.group({.course_id = course, .instructor_id = teacher});
  rows.slot(mine, 0, "10:00", "12:00", room);
  const std::string other = rows.group({.course_id = course, .name = "الصباحية"});
  rows.slot(other, 0, "11:00", "13:00", room);

  // Same time and room as the stored slot of `mine`, which does not conflict with itself.
  GroupIn edit = input({{0, "10:00", "12:00", room}});
  edit.id = mine;
  auto found = find_group_conflicts(conn, edit);
  ASSERT_TRUE(found) << found.error().display();
  ASSERT_EQ(found->size(), 1u);
  // Only a room conflict: the other group shares 11:00 to 12:00 in the same room and has no
  // instructor.
  EXPECT_EQ((*found)[0].kind, core::ConflictKind::room);
  EXPECT_EQ((*found)[0].other_group_name, "برمجة — الصباحية");

  // Once the stored status is completed, the same edit finds nothing, even though edit.status
  // never changed.
  rows.exec("UPDATE class_group SET status = 'completed' WHERE id = ?1", {mine});
  EXPECT_TRUE(find_group_conflicts(conn, edit).value().empty());

  // A group not found counts as planned; the status sent plays no part.
  edit.id = "no-such-group";
  edit.status = "cancelled";
  EXPECT_EQ(find_group_conflicts(conn, edit).value().size(), 1u);
}

TEST_F(Groups, ActiveSchedulesSkipUnreadableRowsAndGroupsWithoutTheirCourse) {
  // Its end date is not a date, yet the group is listed with no end date.
  const std::string good = rows.group({.course_id = course, .end_date = "someday"});
  rows.slot(good, 0, "10:00", "12:00", room);
  rows.slot(good, 1, "25:00", "26:00", room);  // not a time: left out
  const std::string bad_start = rows.group({.course_id = course, .start_date = "2026-02-30"});
  const std::string orphan = rows.group({.course_id = course});
  // Foreign-key checks are off just long enough to point this group at a course that does not
  // exist.
  ASSERT_TRUE(conn.exec("PRAGMA foreign_keys = OFF"));
  rows.exec("UPDATE class_group SET course_id = 'gone' WHERE id = ?1", {orphan});
  ASSERT_TRUE(conn.exec("PRAGMA foreign_keys = ON"));
  rows.group({.course_id = course, .status = "completed"});

  auto schedules = active_group_schedules(conn);
  ASSERT_TRUE(schedules) << schedules.error().display();
  ASSERT_EQ(schedules->size(), 1u);
  EXPECT_EQ((*schedules)[0].id, good);
  EXPECT_FALSE((*schedules)[0].end_date);
  EXPECT_EQ((*schedules)[0].slots.size(), 1u);
}

}  // namespace
}  // namespace zuvo::store
