// Slot checks, slot keys, clash detection and clash messages.
#include "core/scheduling.h"

#include <algorithm>

#include "core/text.h"

namespace zuvo::core {
namespace {

bool overlap(const WeeklySlot& a, const WeeklySlot& b) {
  // Slots are half-open: minutes 960–1080 and 1080–1200 on one weekday give 1080 < 1080, which is
  // false, so they do not clash.
  return a.weekday == b.weekday && a.start < b.end && b.start < a.end;
}

// Both ends inclusive; an absent end reaches indefinitely.
bool dates_share_a_day(const GroupSchedule& a, const GroupSchedule& b) {
  // Each start is compared with the other group's end; an absent end is never passed.
  const bool a_starts_in_time = !b.end_date || a.start_date <= *b.end_date;
  const bool b_starts_in_time = !a.end_date || b.start_date <= *a.end_date;
  return a_starts_in_time && b_starts_in_time;
}

bool is_same_group(const GroupSchedule& proposed, const GroupSchedule& other) {
  // A group with no id matches nothing, not even another unsaved group.
  return proposed.id && other.id && *proposed.id == *other.id;
}

// substr clamps to the text's length, so a text shorter than the prefix just compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The room as the message names it: a name that already says "room" stands alone.
std::string room_label(std::string_view room_name) {
  // Both prefixes are checked, the one with the article and the one without.
  if (starts_with(room_name, "القاعة") || starts_with(room_name, "قاعة")) return std::string(room_name);
  return fill_template("القاعة «{}»", {room_name});
}

void append_self_conflicts(const GroupSchedule& proposed, std::vector<GroupConflict>& out) {
  const auto& slots = proposed.slots;
  for (size_t i = 0; i < slots.size(); ++i) {
    // Starting j after i visits each pair once, so three mutually overlapping slots give three
    // clashes.
    for (size_t j = i + 1; j < slots.size(); ++j) {
      const WeeklySlot& a = slots[i];
      const WeeklySlot& b = slots[j];
      if (!overlap(a, b)) continue;
      // The later-starting slot is reported; with equal starts that is b, the later one in the
      // list.
      const WeeklySlot& reported = a.start <= b.start ? b : a;
      out.push_back(GroupConflict{ConflictKind::self, reported.weekday, reported.start, reported.end, std::nullopt,
                                  proposed.name, reported.room_name, proposed.instructor_name});
    }
  }
}

void append_conflicts_with(const GroupSchedule& proposed, const GroupSchedule& other, std::vector<GroupConflict>& out) {
  // An empty instructor id never matches, so two groups without an instructor never clash by
  // instructor.
  const bool same_instructor = !proposed.instructor_id.empty() && proposed.instructor_id == other.instructor_id;
  for (const WeeklySlot& mine : proposed.slots) {
    for (const WeeklySlot& theirs : other.slots) {
      if (!overlap(mine, theirs)) continue;
      // Times and room come from the other group's slot. The weekday is taken from mine, which
      // equals theirs because overlap requires the same weekday.
      GroupConflict conflict{ConflictKind::room, mine.weekday, theirs.start,     theirs.end,
                             other.id,           other.name,   theirs.room_name, other.instructor_name};
      // Rooms are compared by id. One pair of slots can give both a room clash and an instructor
      // clash, and the room clash comes first.
      if (mine.room_id == theirs.room_id) out.push_back(conflict);
      if (same_instructor) {
        conflict.kind = ConflictKind::instructor;
        out.push_back(conflict);
      }
    }
  }
}

}  // namespace

std::expected<WeeklySlot, std::string> validate_slot(std::int64_t weekday, std::string_view start, std::string_view end,
                                                     std::string_view room_id, std::string_view room_name) {
  // The range is checked before the narrowing cast to uint8_t below.
  if (weekday < 0 || weekday > 6) return std::unexpected(std::string("اختر يوم الأسبوع للموعد."));
  const std::string_view day = weekday_name_ar(weekday);
  const auto start_minute = parse_time_of_day(start);
  if (!start_minute) return std::unexpected(fill_template("وقت البداية «{}» غير صحيح. اكتبه بالشكل 16:00.", {start}));
  const auto end_minute = parse_time_of_day(end);
  if (!end_minute) return std::unexpected(fill_template("وقت النهاية «{}» غير صحيح. اكتبه بالشكل 18:00.", {end}));
  // Equal start and end is refused, so no slot has zero length.
  if (*start_minute >= *end_minute)
    return std::unexpected(fill_template("وقت النهاية يجب أن يكون بعد وقت البداية يوم {}.", {day}));
  // The room id is trimmed only for this blank check; it is stored as given.
  if (trim(room_id).empty()) return std::unexpected(fill_template("اختر القاعة لموعد يوم {}.", {day}));
  return WeeklySlot{std::string(room_id), std::string(room_name), *start_minute, *end_minute,
                    static_cast<std::uint8_t>(weekday)};
}

std::vector<SlotKey> sorted_slot_keys(const std::vector<WeeklySlot>& slots) {
  std::vector<SlotKey> keys;
  keys.reserve(slots.size());
  for (const WeeklySlot& slot : slots) keys.push_back(SlotKey{slot.weekday, slot.start, slot.end, slot.room_id});
  // Sorting makes slot order irrelevant. Duplicates are kept, so lists that differ only in how
  // often a slot repeats still differ.
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string_view conflict_kind_text(ConflictKind kind) {
  switch (kind) {
    case ConflictKind::self: return "self";
    case ConflictKind::instructor: return "instructor";
    case ConflictKind::room: return "room";
  }
  // Reached only for a value outside the three enumerators.
  return "self";
}

std::vector<GroupConflict> detect_conflicts(const GroupSchedule& proposed, const std::vector<GroupSchedule>& others) {
  std::vector<GroupConflict> out;
  append_self_conflicts(proposed, out);
  // Self clashes are gathered before this status check, so even a group that group_still_meets
  // rejects still gets them.
  if (!group_still_meets(proposed.status)) return out;
  for (const GroupSchedule& other : others) {
    // An other group is skipped for its status, for being the proposed group itself, or for dates
    // that share no day.
    if (!group_still_meets(other.status) || is_same_group(proposed, other) || !dates_share_a_day(proposed, other)) {
      continue;
    }
    append_conflicts_with(proposed, other, out);
  }
  return out;
}

std::string conflict_message(const GroupConflict& conflict, bool twelve_hour) {
  const std::string_view day = weekday_name_ar(conflict.weekday);
  const std::string start = format_time_of_day(conflict.start, twelve_hour);
  const std::string end = format_time_of_day(conflict.end, twelve_hour);
  switch (conflict.kind) {
    case ConflictKind::self: return fill_template("موعدان لهذه المجموعة يتداخلان يوم {} {}–{}.", {day, start, end});
    case ConflictKind::instructor:
      return fill_template("المدرّب {} يدرّس يوم {} {}–{} لمجموعة «{}».",
                           {conflict.instructor_name, day, start, end, conflict.other_group_name});
    case ConflictKind::room:
      return fill_template("{} محجوزة يوم {} {}–{} لمجموعة «{}».",
                           {room_label(conflict.room_name), day, start, end, conflict.other_group_name});
  }
  // Reached only for a value outside the three enumerators; it gives the empty text.
  return {};
}

}  // namespace zuvo::core
