// The weekly timetable as rules: checking one weekly slot, the sorted slot keys that say whether
// two slot lists are the same schedule, and the detection of clashes (two slots of one group, an
// instructor in two places, a room booked twice) with their Arabic messages. Pure functions.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/group_rules.h"
#include "core/time_of_day.h"

namespace zuvo::core {

// One checked weekly slot: it ends after it starts and names a room.
struct WeeklySlot {
  std::string room_id;    // as given, never blank
  std::string room_name;  // the empty text when no such room exists
  MinuteOfDay start = 0;
  MinuteOfDay end = 0;
  std::uint8_t weekday = 0;  // 0 = Sunday ... 6 = Saturday
};

// Checks, in order: the weekday is 0..6, the start and the end are times, the start is before the
// end, the room id is not blank. The refusal is the Arabic message naming the weekday or the bad
// text as given.
std::expected<WeeklySlot, std::string> validate_slot(std::int64_t weekday, std::string_view start, std::string_view end,
                                                     std::string_view room_id, std::string_view room_name);

// What identifies a slot when deciding whether a schedule changed.
struct SlotKey {
  std::uint8_t weekday = 0;
  MinuteOfDay start = 0;
  MinuteOfDay end = 0;
  std::string room_id;
  // Weekday, start, end, then the room id byte by byte.
  friend auto operator<=>(const SlotKey&, const SlotKey&) = default;
};

// The keys of the slots, sorted; two slot lists are the same schedule when these are equal.
std::vector<SlotKey> sorted_slot_keys(const std::vector<WeeklySlot>& slots);

// One group as the clash detection sees it.
struct GroupSchedule {
  std::string name;             // "course — group"
  std::string instructor_id;    // the empty text when none
  std::string instructor_name;  // the empty text when none or not found
  std::vector<WeeklySlot> slots;
  std::optional<std::string> id;  // none for a group not saved yet
  CalendarDate start_date;
  std::optional<CalendarDate> end_date;  // none: open-ended
  GroupStatus status = GroupStatus::planned;
};

enum class ConflictKind { self, instructor, room };
std::string_view conflict_kind_text(ConflictKind kind);  // "self", "instructor", "room"

struct GroupConflict {
  ConflictKind kind = ConflictKind::self;
  std::uint8_t weekday = 0;
  // self: the later-starting slot of the pair; room and instructor: the other group's slot.
  MinuteOfDay start = 0;
  MinuteOfDay end = 0;
  std::optional<std::string> other_group_id;  // none for self
  std::string other_group_name;               // for self, the proposed group's own name
  std::string room_name;                      // the room of the reported slot
  std::string instructor_name;                // for self the proposed group's, else the other group's
};

// Every clash of `proposed`: first its own overlapping slots pair by pair; then, unless it is
// completed or cancelled, for each planned or open other group (not itself) whose dates share a
// day with it, each proposed slot against each of that group's slots: a room clash, then an
// instructor clash. Touching slots do not clash; nothing is merged or removed.
std::vector<GroupConflict> detect_conflicts(const GroupSchedule& proposed, const std::vector<GroupSchedule>& others);

// The Arabic sentence of a clash, times as `format_time_of_day` gives them, an en dash between.
std::string conflict_message(const GroupConflict& conflict, bool twelve_hour);

}  // namespace zuvo::core
