// Salary months due and their earnings.
#include "store/pay/salaries.h"

#include "core/pay_earnings.h"
#include "store/connection.h"
#include "store/pay/earnings.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {

// Reads every active person who has both a salary amount and a start date. For each,
// core::due_pay_months picks the owed months from the start date, the day the salary was last set
// and the months already earned. People with nothing due are dropped. A failed query ends the
// whole call.
StoreResult<std::vector<SalaryDue>> due_salary_months(Connection& conn, const std::optional<std::string>& person_id,
                                                      const core::CalendarDate& today) {
  struct Salaried {
    std::string id;
    std::string kind;
    core::Dirhams salary;
    std::string start;
    std::optional<std::string> set_at;
  };
  // The clause `?1 IS NULL OR id = ?1` lets one query serve both cases: an empty person_id selects
  // everyone, and a given one selects only that row.
  auto people = conn.query(
      "SELECT id, kind, salary_dh, salary_start, salary_set_at FROM instructor WHERE status = 'active' AND "
      "salary_dh IS NOT NULL AND salary_start IS NOT NULL AND (?1 IS NULL OR id = ?1) ORDER BY full_name",
      {person_id}, [](Row& row) {
        return Salaried{row.text(0), row.text(1), row.dirhams(2), row.text(3), row.opt_text(4)};
      });
  if (!people) return std::unexpected(people.error());

  std::vector<SalaryDue> due;
  for (Salaried& person : *people) {
    std::optional<core::CalendarDate> start = core::parse_date(person.start);
    if (!start) continue;
    std::optional<core::CalendarDate> set_at;
    // Only the first ten characters are parsed, which is the date part of the stored text. An
    // unreadable value leaves set_at empty instead of failing the call.
    if (person.set_at) set_at = core::parse_date(std::string_view(*person.set_at).substr(0, 10));
    // The source_id of each salary earning already written is compared by due_pay_months, so a
    // month already earned is not offered again.
    auto earned = conn.query_text_list(
        "SELECT source_id FROM instructor_earning WHERE source = 'salary' AND instructor_id = ?1 AND "
        "source_id IS NOT NULL",
        {person.id});
    if (!earned) return std::unexpected(earned.error());
    std::vector<core::CalendarDate> months = core::due_pay_months(*start, std::nullopt, today, set_at, *earned);
    if (months.empty()) continue;
    due.push_back(SalaryDue{std::move(person.id), std::move(person.kind), std::move(months), person.salary, *start});
  }
  return due;
}

StoreResult<std::uint64_t> accrue_salaries(WriteTx& tx, const std::optional<std::string>& person_id,
                                           const core::CalendarDate& today) {
  // The due list is read through the transaction's own connection, so it sees earnings written
  // earlier in the same transaction.
  auto due = due_salary_months(tx.conn(), person_id, today);
  if (!due) return std::unexpected(due.error());
  std::uint64_t written = 0;
  for (const SalaryDue& person : *due) {
    for (const core::CalendarDate& month : person.months) {
      auto pay = core::salary_for_month(person.salary_dh, person.salary_start, month);
      // A refusal from salary_for_month stops the call at once. Months already posted earlier in
      // this call remain in the caller's transaction.
      if (!pay) return std::unexpected(domain_error(pay.error()));
      NewEarning earning{person.person_id,
                         std::nullopt,
                         EarningSource::salary,
                         core::month_key(month),
                         pay->amount,
                         std::move(pay->description),
                         core::format_date(month),
                         person.kind == "staff" ? core::kStaffSalaryAccount : core::kInstructorPayAccount};
      auto posted = post_instructor_earning(tx, earning);
      if (!posted) return std::unexpected(posted.error());
      // Only earnings that post_instructor_earning reports as written are counted, so `written`
      // can be smaller than the number of due months.
      if (*posted) ++written;
    }
  }
  return written;
}

}  // namespace zuvo::store
