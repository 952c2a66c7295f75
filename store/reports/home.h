// What the home dashboard reads: the money of a business day, the weekly slots of open groups on
// a weekday, the students owing by a cut-off date, one student's instalments, and the payments
// received on a day. Reads only, under the `db` lock the caller holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// Today's money: the net of the cash boxes (1100) and banks (1200) over payment entries and
// reversals of payment entries, the valid receipts, and the valid expenses.
struct HomeCash {
  std::int64_t cash = 0;
  std::int64_t transfer = 0;
  std::int64_t receipts = 0;
  std::int64_t expenses = 0;
};
StoreResult<HomeCash> home_day_figures(Connection& conn, const core::CalendarDate& day);

// One weekly slot of an open group.
struct HomeSlotRow {
  std::string group_id;
  std::string group_name;
  std::string course_name;
  std::string start;
  std::string end;
  std::string room_name;        // "" without a room
  std::string instructor_name;  // "" without an instructor
  std::int64_t students = 0;    // active enrolments of the group
};
// The slots on `weekday` (0 = Sunday) of every open group, by start time.
StoreResult<std::vector<HomeSlotRow>> list_home_slots(Connection& conn, std::int64_t weekday);

// One student with open instalments due on or before the cut-off.
struct HomeDueRow {
  std::string student_id;
  std::string student_name;
  std::string label;  // the smallest label of those instalments
  std::int64_t amount = 0;
  std::string due_date;  // the earliest
};
// Earliest due date first.
StoreResult<std::vector<HomeDueRow>> list_home_dues(Connection& conn, const core::CalendarDate& cutoff);

// The word ("paid", "overdue", "partial" or "due" on `today`) of every instalment of each student
// with open instalments due on or before the cut-off (the students of `list_home_dues`), by
// student id, each student's by due date and then in the order they were written.
StoreResult<std::map<std::string, std::vector<std::string_view>>> owing_students_installment_words(
    Connection& conn, const core::CalendarDate& cutoff, const core::CalendarDate& today);

// The payments received on the business day (void ones too), newest first, at most five.
StoreResult<std::vector<std::string>> recent_payment_ids(Connection& conn, const core::CalendarDate& day);

}  // namespace zuvo::store
