// Which business days are locked, decided from the append-only history of locks, cash closes
// and reopens. A larger `seq` is a later event across all three kinds of rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"

namespace zuvo::core {

struct LockRow {
  std::int64_t seq = 0;
  CalendarDate through;
  bool is_close = false;  // a cash close of that one day; otherwise a lock of every day through it
};

struct ReopenRow {
  std::int64_t seq = 0;
  CalendarDate date;
};

struct LockState {
  std::vector<LockRow> locks;
  std::vector<ReopenRow> reopens;
};

// A day is locked when it is on or before the latest locked-through date and either it was never
// reopened or a newer row covers it again (a lock through it or later, or a close of that day).
bool is_locked(const LockState& state, const CalendarDate& date);
// The first day on or after `start` that is not locked.
CalendarDate next_unlocked_day(const LockState& state, const CalendarDate& start);

// The date part of a stored or given date text: its first 10 bytes when the text is exactly 10
// bytes long, or longer with its 11th byte starting a character (a timestamp); else the whole text.
std::string_view date_part(std::string_view text);

// DD/MM/YYYY, the year as a plain decimal number (7 March 2025 -> 07/03/2025).
std::string format_date_dmy(const CalendarDate& date);

}  // namespace zuvo::core
