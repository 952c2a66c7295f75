// Monthly salaries of instructors and staff: the months each active salaried person is still
// owed (from the salary's start, or from the month it was entered, changed or resumed) and their
// earning, one per person and month, the first month pro-rated by days.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct SalaryDue {
  std::string person_id;
  std::string kind;                        // "instructor" or "staff"
  std::vector<core::CalendarDate> months;  // ascending; the start date for the start month, else the 1st
  core::Dirhams salary_dh;
  core::CalendarDate salary_start;
};

// Every active person with a salary (or only `person_id`), by full name, who has a month due up
// to `today`; a person whose salary start does not read as a date is left out.
StoreResult<std::vector<SalaryDue>> due_salary_months(Connection& conn, const std::optional<std::string>& person_id,
                                                      const core::CalendarDate& today);

// Earns every due month inside the caller's transaction (5300 for staff, 5100 for instructors);
// gives how many earnings were written. A pro-rated month that comes to 0 writes nothing and stays
// due. Refusals: "مبلغ أجر المدرّب لا يمكن أن يكون سالباً." for a salary of 0 or less.
StoreResult<std::uint64_t> accrue_salaries(WriteTx& tx, const std::optional<std::string>& person_id,
                                           const core::CalendarDate& today);

}  // namespace zuvo::store
