// The weekly schedule rules: the slot check's order and messages, slot keys, clash detection and
// the clash messages.
#include "core/scheduling.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core {
namespace {

// The times are dereferenced unchecked, so only well-formed HH:MM texts may be passed. The room
// defaults to r1.
WeeklySlot slot(std::uint8_t weekday, std::string_view start, std::string_view end, std::string room_id = "r1",
                std::string room_name = "القاعة 1") {
  return WeeklySlot{std::move(room_id), std::move(room_name), *parse_time_of_day(start), *parse_time_of_day(end),
                    weekday};
}

// Each group built here has instructor t1, starts 2026-01-01, is open unless told otherwise, and
// has no id unless one is given. Its end date is left at its default.
GroupSchedule group(std::string name, std::vector<WeeklySlot> slots, std::optional<std::string> id = std::nullopt,
                    GroupStatus status = GroupStatus::open) {
  GroupSchedule schedule;
  schedule.name = std::move(name);
  schedule.instructor_id = "t1";
  schedule.instructor_name = "أحمد";
  schedule.slots = std::move(slots);
  schedule.id = std::move(id);
  schedule.start_date = *make_date(2026, 1, 1);
  schedule.status = status;
  return schedule;
}

// The cases are ordered by which check fails first. Weekday 9 fails even though its times and room
// are bad too. So the weekday (0..6) is checked first, then the start time, then the end time,
// then that end comes strictly after start, and the room last. A room of only spaces counts as
// empty, and bad times are quoted exactly as sent.
TEST(ValidateSlot, ChecksInOrderWithTheirMessages) {
  const struct {
    std::int64_t weekday;
    std::string_view start, end, room;
    std::string_view message;
  } cases[] = {
      {9, "x", "y", "", "اختر يوم الأسبوع للموعد."},  // the weekday comes first
      {-1, "10:00", "12:00", "r1", "اختر يوم الأسبوع للموعد."},
      {0, "10.00", "y", "", "وقت البداية «10.00» غير صحيح. اكتبه بالشكل 16:00."},
      {0, " 9:5 ", "y", "", "وقت البداية « 9:5 » غير صحيح. اكتبه بالشكل 16:00."},  // quoted as sent
      {1, "10:00", "25:00", "", "وقت النهاية «25:00» غير صحيح. اكتبه بالشكل 18:00."},
      {2, "10:00", "10:00", "", "وقت النهاية يجب أن يكون بعد وقت البداية يوم الثلاثاء."},
      {2, "11:00", "10:00", "r1", "وقت النهاية يجب أن يكون بعد وقت البداية يوم الثلاثاء."},
      {6, "10:00", "11:00", "  ", "اختر القاعة لموعد يوم السبت."},
  };
  for (const auto& c : cases) {
    // The weekday is passed as int64, so -1 and 9 reach the range check instead of being narrowed
    // to uint8 first.
    auto checked = validate_slot(c.weekday, c.start, c.end, c.room, "");
    ASSERT_FALSE(checked) << c.message;
    EXPECT_EQ(checked.error(), c.message);
  }
}

TEST(ValidateSlot, AGoodSlotKeepsTheRoomAsSentAndItsName) {
  // Times are trimmed before parsing: " 9:05" gives 9*60+5 = 545 and "10:30 " gives 630. The room
  // id is kept untrimmed, and the room name stays the empty one passed in.
  auto checked = validate_slot(3, " 9:05", "10:30 ", " r9", "");
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(checked->weekday, 3);
  EXPECT_EQ(checked->start, 545);
  EXPECT_EQ(checked->end, 630);
  EXPECT_EQ(checked->room_id, " r9");  // a room no row has passes the slot check, with no name
  EXPECT_EQ(checked->room_name, "");
}

// Keys are sorted, so the order of the slots does not matter. Changing only one slot's room still
// gives a different key list.
TEST(SlotKeys, TheSameSlotsInAnotherOrderAreTheSameSchedule) {
  const std::vector<WeeklySlot> a = {slot(1, "16:00", "18:00", "r1"), slot(0, "10:00", "12:00", "r2")};
  const std::vector<WeeklySlot> b = {slot(0, "10:00", "12:00", "r2"), slot(1, "16:00", "18:00", "r1")};
  EXPECT_EQ(sorted_slot_keys(a), sorted_slot_keys(b));
  EXPECT_NE(sorted_slot_keys(a), sorted_slot_keys({slot(0, "10:00", "12:00", "r2"), slot(1, "16:00", "18:00", "r3")}));
  // A room id that is a prefix of another sorts first.
  const auto keys = sorted_slot_keys({slot(0, "10:00", "12:00", "r10"), slot(0, "10:00", "12:00", "r1")});
  EXPECT_EQ(keys[0].room_id, "r1");
}

TEST(DetectConflicts, SlotsOfTheSameGroup) {
  // Touching slots do not clash; overlapping ones report the later-starting slot.
  EXPECT_TRUE(detect_conflicts(group("G", {slot(0, "10:00", "12:00"), slot(0, "12:00", "14:00")}), {}).empty());
  // The overlap of 11:00–13:00 and 10:00–12:00 reports the 11:00 slot: start 11*60 = 660 and end
  // 13*60 = 780. A self clash has no other group id, and it names the group itself.
  const auto found = detect_conflicts(group("G", {slot(0, "11:00", "13:00"), slot(0, "10:00", "12:00")}), {});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, ConflictKind::self);
  EXPECT_EQ(found[0].start, 660);  // 11:00, the later start, though it comes first in the list
  EXPECT_EQ(found[0].end, 780);
  EXPECT_FALSE(found[0].other_group_id);
  EXPECT_EQ(found[0].other_group_name, "G");
  EXPECT_EQ(found[0].instructor_name, "أحمد");
  // Equal starts report the later one in the list.
  const auto equal = detect_conflicts(group("G", {slot(2, "10:00", "11:00", "a"), slot(2, "10:00", "12:00", "b")}), {});
  ASSERT_EQ(equal.size(), 1u);
  EXPECT_EQ(equal[0].end, 720);
}

TEST(DetectConflicts, OtherGroupsRoomThenInstructorWithTheOtherGroupsTimes) {
  const GroupSchedule proposed = group("new", {slot(1, "10:00", "12:00", "r1", "القاعة 1")});
  // Both groups use room r1 and, through the helper, instructor t1, so the overlap counts twice:
  // once for the room and once for the instructor. Each clash carries the other group's times,
  // room name and instructor name, not the proposed group's.
  GroupSchedule other = group("other", {slot(1, "11:00", "13:00", "r1", "Lab 1")}, "g2");
  other.instructor_name = "سالم";
  const auto found = detect_conflicts(proposed, {other});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].kind, ConflictKind::room);
  EXPECT_EQ(found[1].kind, ConflictKind::instructor);
  for (const auto& conflict : found) {
    EXPECT_EQ(conflict.start, 660);
    EXPECT_EQ(conflict.end, 780);
    EXPECT_EQ(conflict.other_group_id, "g2");
    EXPECT_EQ(conflict.other_group_name, "other");
    EXPECT_EQ(conflict.room_name, "Lab 1");
    EXPECT_EQ(conflict.instructor_name, "سالم");
  }
}

TEST(DetectConflicts, WhichOtherGroupsAreCompared) {
  // The proposed group is g1, open-ended from 2026-01-01. other_with gives the other group
  // instructor t2, so only a shared room can clash, and each case changes one thing.
  const GroupSchedule proposed = group("new", {slot(1, "10:00", "12:00")}, "g1");
  auto other_with = [](auto change) {
    GroupSchedule other = group("other", {slot(1, "10:00", "12:00")}, "g2");
    other.instructor_id = "t2";
    change(other);
    return other;
  };
  const struct {
    std::string_view what;
    GroupSchedule other;
    size_t conflicts;
  } cases[] = {
      {"open, same room", other_with([](GroupSchedule&) {}), 1},
      {"itself", other_with([](GroupSchedule& g) { g.id = "g1"; }), 0},
      {"completed", other_with([](GroupSchedule& g) { g.status = GroupStatus::completed; }), 0},
      {"cancelled", other_with([](GroupSchedule& g) { g.status = GroupStatus::cancelled; }), 0},
      {"planned", other_with([](GroupSchedule& g) { g.status = GroupStatus::planned; }), 1},
      {"ended the day before", other_with([](GroupSchedule& g) {
         // The other group ends 2025-12-31, the day before the proposed start, so their date spans
         // do not meet. The next case, ending 2026-01-01, does meet, because the end day is
         // included.
         g.start_date = *make_date(2025, 9, 1);
         g.end_date = *make_date(2025, 12, 31);
       }),
       0},
      {"ends on the start day", other_with([](GroupSchedule& g) {
         g.start_date = *make_date(2025, 9, 1);
         g.end_date = *make_date(2026, 1, 1);
       }),
       1},
      {"starts years later, both open-ended",
       other_with([](GroupSchedule& g) { g.start_date = *make_date(2031, 1, 1); }), 1},
      {"another room, another instructor", other_with([](GroupSchedule& g) { g.slots[0].room_id = "r2"; }), 0},
      {"another day", other_with([](GroupSchedule& g) { g.slots[0].weekday = 2; }), 0},
      {"touching", other_with([](GroupSchedule& g) { g.slots[0] = slot(1, "12:00", "13:00"); }), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_conflicts(proposed, {c.other}).size(), c.conflicts) << c.what;

  // With an end of 2026-06-30, the proposed group no longer meets a group starting 2026-07-01,
  // though their slots are identical.
  GroupSchedule later = proposed;
  later.end_date = *make_date(2026, 6, 30);
  EXPECT_TRUE(
      detect_conflicts(later, {other_with([](GroupSchedule& g) { g.start_date = *make_date(2026, 7, 1); })}).empty());
}

TEST(DetectConflicts, AFinishedGroupOnlyChecksItsOwnSlots) {
  for (GroupStatus status : {GroupStatus::completed, GroupStatus::cancelled}) {
    // A completed or cancelled proposed group still reports its own overlap of 10:00–12:00 with
    // 11:00–12:00. The other group has an identical slot, room and instructor, yet it is not
    // compared.
    const GroupSchedule proposed = group("mine", {slot(1, "10:00", "12:00"), slot(1, "11:00", "12:00")}, "g1", status);
    const auto found = detect_conflicts(proposed, {group("other", {slot(1, "10:00", "12:00")}, "g2")});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, ConflictKind::self);
  }
}

TEST(DetectConflicts, NoInstructorMeansNoInstructorClashAndNothingIsMerged) {
  // Both instructor ids are empty. Equal empty strings must not count as one instructor, so no
  // instructor clash is found.
  GroupSchedule proposed = group("new", {slot(1, "10:00", "12:00", "r9"), slot(1, "10:00", "12:00", "r9")});
  proposed.instructor_id = "";
  GroupSchedule other = group("other", {slot(1, "10:00", "12:00", "r9")}, "g2");
  other.instructor_id = "";
  const auto found = detect_conflicts(proposed, {other});
  // The twin slots clash with each other once, then each clashes with the other group's room.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].kind, ConflictKind::self);
  EXPECT_EQ(found[1].kind, ConflictKind::room);
  EXPECT_EQ(found[2].kind, ConflictKind::room);
}

TEST(ConflictMessage, TheThreeTemplatesWithAnEnDashAndTheRoomLabel) {
  // The fields in order are kind, weekday, start, end, other group id, other group name, room name
  // and instructor name. Weekday 0 gives Sunday's name. In 12-hour form, 660 prints as 11:00 ص and
  // 780 as 1:00 م, joined by an en dash.
  GroupConflict conflict{ConflictKind::self, 0, 660, 780, std::nullopt, "G", "القاعة 1", "أحمد"};
  EXPECT_EQ(conflict_message(conflict, false), "موعدان لهذه المجموعة يتداخلان يوم الأحد 11:00\u201313:00.");
  EXPECT_EQ(conflict_message(conflict, true), "موعدان لهذه المجموعة يتداخلان يوم الأحد 11:00 ص\u20131:00 م.");

  conflict = GroupConflict{ConflictKind::instructor, 1, 960, 1080, "g2", "برمجة — المسائية", "Lab 1", "سالم"};
  EXPECT_EQ(conflict_message(conflict, false),
            "المدرّب سالم يدرّس يوم الاثنين 16:00\u201318:00 لمجموعة «برمجة — المسائية».");

  // Here "Lab 1" is quoted in «». The two Arabic room names that begin with القاعة or قاعة are
  // written bare.
  conflict.kind = ConflictKind::room;
  EXPECT_EQ(conflict_message(conflict, false),
            "القاعة «Lab 1» محجوزة يوم الاثنين 16:00\u201318:00 لمجموعة «برمجة — المسائية».");
  conflict.room_name = "القاعة 3";
  EXPECT_EQ(conflict_message(conflict, false),
            "القاعة 3 محجوزة يوم الاثنين 16:00\u201318:00 لمجموعة «برمجة — المسائية».");
  conflict.room_name = "قاعة الحاسوب";
  EXPECT_EQ(conflict_message(conflict, true),
            "قاعة الحاسوب محجوزة يوم الاثنين 4:00 م\u20136:00 م لمجموعة «برمجة — المسائية».");
}

}  // namespace
}  // namespace zuvo::core
