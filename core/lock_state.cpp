// The locking rule over the lock history, and the date texts the lock code reads and writes.
#include "core/lock_state.h"

#include <algorithm>
#include <cstdio>

namespace zuvo::core {

// A day after the latest through date of any row, close or lock, is open whatever the reopens say;
// otherwise only the newest reopen of that exact day matters.
bool is_locked(const LockState& state, const CalendarDate& date) {
  if (state.locks.empty()) return false;
  CalendarDate locked_through = state.locks.front().through;
  for (const LockRow& lock : state.locks) locked_through = std::max(locked_through, lock.through);
  if (date > locked_through) return false;

  bool reopened = false;
  std::int64_t last_reopen = 0;
  for (const ReopenRow& reopen : state.reopens) {
    if (reopen.date != date) continue;
    last_reopen = reopened ? std::max(last_reopen, reopen.seq) : reopen.seq;
    reopened = true;
  }
  if (!reopened) return true;
  // Example: a lock through 10 March (seq 1) and a reopen of 5 March (seq 2) leave 5 March open; a
  // close of 5 March (seq 3) locks it again, while a close of 6 March would not.
  return std::ranges::any_of(state.locks, [&](const LockRow& lock) {
    if (lock.seq <= last_reopen) return false;
    return lock.is_close ? lock.through == date : lock.through >= date;
  });
}

CalendarDate next_unlocked_day(const LockState& state, const CalendarDate& start) {
  // The loop ends because every day after the latest through date is unlocked.
  CalendarDate day = start;
  while (is_locked(state, day)) day = add_days(day, 1);
  return day;
}

std::string_view date_part(std::string_view text) {
  if (text.size() == 10) return text;
  // Cutting only where byte 11 is not a UTF-8 continuation byte keeps a multi-byte character
  // whole; "2025-03-07T10:00" gives "2025-03-07".
  if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) != 0x80) return text.substr(0, 10);
  return text;
}

std::string format_date_dmy(const CalendarDate& date) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02u/%02u/%d", static_cast<unsigned>(date.day),
                static_cast<unsigned>(date.month), static_cast<int>(date.year));
  return buffer;
}

}  // namespace zuvo::core
