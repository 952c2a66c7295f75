// The enrolment, pay and balance reports: enrolments of a period per course, what the centre
// owes its instructors and staff, and the balance figures of a day.
#include "store/reports/people.h"

#include "store/finance/accounts.h"
#include "store/pay/balances.h"
#include "store/reports/steps.h"

namespace zuvo::store {
namespace {

using core::ColumnKind;
using core::report_column;
using core::ReportKind;
using core::ReportRow;
using core::ReportTable;

// A kind other than "staff" always gets the fixed instructor text. A staff member shows their job
// title when one is set and the fixed staff text otherwise, so the kind column is filled for every
// person.
std::string person_kind_text(const InstructorBalance& person) {
  if (person.kind != "staff") return "مدرّب";
  return person.job_title ? *person.job_title : std::string("موظف");
}

}  // namespace

// Reads one row per course whose enrolments were created in the report range, optionally narrowed
// to one group, then adds a totals row over the four count columns.
StoreResult<ReportTable> build_enrollments_report(Connection& conn, const core::ReportParams& params) {
  const core::DateRange range = core::report_range(params);
  ReportTable table = core::new_report_table(
      ReportKind::enrollments, core::report_period_text(range.from, range.to),
      {report_column("course", "الدورة", ColumnKind::text), report_column("groups", "المجموعات", ColumnKind::number),
       report_column("new", "تسجيلات جديدة", ColumnKind::number),
       report_column("active", "ما زالوا نشطين", ColumnKind::number),
       report_column("left", "انسحبوا أو توقفوا", ColumnKind::number)},
      params.generated_at);

  // The stored creation time is shifted two hours forward before its date is taken, so an
  // enrolment created at 23:00 on the 1st counts on the 2nd. count(*) gives the new enrolments,
  // while the two sums count the active and the left ones because a comparison yields 1 or 0. A
  // NULL ?3 lets every group in. Courses are ordered by new enrolments, highest first, with ties
  // broken by name. A course with no enrolments in the range gets no row.
  auto courses = report_rows(conn,
                             "SELECT co.name, count(DISTINCT e.group_id), count(*), sum(e.status = 'active'), "
                             "sum(e.status IN ('withdrawn','stopped')) "
                             "FROM enrollment e JOIN class_group g ON g.id = e.group_id "
                             "JOIN course co ON co.id = g.course_id "
                             "WHERE date(e.created_at, '+2 hours') BETWEEN ?1 AND ?2 AND (?3 IS NULL OR g.id = ?3) "
                             "GROUP BY co.id ORDER BY 3 DESC, co.name",
                             {core::format_date(range.from), core::format_date(range.to), params.group_id},
                             read_course_enrollment_row);
  // A failing statement or a row that does not read ends the report with no table.
  if (!courses) return std::unexpected(courses.error());
  for (const CourseEnrollmentRow& course : *courses) {
    table.rows.push_back(ReportRow{{"course", course.course},
                                   {"groups", course.groups},
                                   {"new", course.new_count},
                                   {"active", course.active},
                                   {"left", course.left}});
  }
  if (auto totals = set_totals(table, {"groups", "new", "active", "left"}); !totals) {
    return std::unexpected(totals.error());
  }
  return table;
}

// Shows one row per person from the instructor balances, adds totals over the three money columns,
// and ends with a note that holds the owed total against ledger account 2100.
StoreResult<ReportTable> build_instructor_dues_report(Connection& conn, const core::ReportParams& params) {
  ReportTable table = core::new_report_table(
      ReportKind::instructor_dues, core::as_of_text(params.today),
      {report_column("name", "الاسم", ColumnKind::text), report_column("kind", "الصفة", ColumnKind::text),
       report_column("earned", "المستحق المكتسب", ColumnKind::money),
       report_column("paid", "المصروف له", ColumnKind::money), report_column("owed", "الباقي له", ColumnKind::money)},
      params.generated_at);

  auto people = list_instructor_balances(conn);
  if (!people) return std::unexpected(people.error());
  for (const InstructorBalance& person : *people) {
    table.rows.push_back(ReportRow{{"name", person.instructor_name},
                                   {"kind", person_kind_text(person)},
                                   {"earned", person.earned.value()},
                                   {"paid", person.paid.value()},
                                   {"owed", person.owed.value()}});
  }
  if (auto totals = set_totals(table, {"earned", "paid", "owed"}); !totals) return std::unexpected(totals.error());
  // Both bounds are absent, so the open-span statement reads every day total of account 2100 ever
  // posted, not only those up to params.today.
  auto ledger = negated_ledger_sum(conn, LedgerCondition::pay_owed, std::nullopt, std::nullopt);
  if (!ledger) return std::unexpected(ledger.error());
  // The check note sets the "owed" total from the rows beside the ledger figure, so a mismatch
  // between the balances and the journal shows on the report.
  core::add_report_note(table,
                        core::ledger_check_note("أجور ورواتب مستحقة 2100", core::report_total(table, "owed"), *ledger));
  return table;
}

// Shows money accounts as of one day, then three ledger rows (1300, 2200, 2100) and two notes: the
// cash-and-banks total, and that total checked against the ledger.
StoreResult<ReportTable> build_balances_report(Connection& conn, const core::ReportParams& params) {
  const core::CalendarDate day = core::report_day(params);
  const std::string day_text = core::format_date(day);
  ReportTable table = core::new_report_table(
      ReportKind::balances, core::as_of_text(day),
      {report_column("item", "البند", ColumnKind::text), report_column("kind", "النوع", ColumnKind::text),
       report_column("code", "رقم الحساب", ColumnKind::text), report_column("balance", "الرصيد", ColumnKind::money)},
      params.generated_at);

  auto accounts = list_money_accounts_with_balance(conn);
  if (!accounts) return std::unexpected(accounts.error());
  std::int64_t cash_and_banks = 0;
  for (const MoneyAccountView& account : *accounts) {
    // Each account's balance is taken up to and including the report day.
    auto balance = money_account_balance(conn, account.id, day_text);
    if (!balance) return std::unexpected(balance.error());
    // An inactive account is hidden only when its balance is zero. Active accounts show even at
    // zero, and an inactive account that still holds money stays visible.
    if (balance->is_zero() && !account.active) continue;
    // Any kind other than "bank" is shown as cash under code 1100.
    const bool bank = account.kind == "bank";
    table.rows.push_back(ReportRow{{"item", account.name},
                                   {"kind", std::string(bank ? "مصرف" : "نقدية")},
                                   {"code", std::string(bank ? "1200" : "1100")},
                                   {"balance", balance->value()}});
    // The running total is added with a checked step, so a sum beyond 64 bits ends the report
    // rather than wrapping.
    auto sum = figure(core::figure_add(cash_and_banks, balance->value()));
    if (!sum) return std::unexpected(sum.error());
    cash_and_banks = *sum;
  }
  // With from absent and to set to the day, each sum covers every day total up to and including
  // the report day. Receivables use the plain debit-minus-credit sum, while the two liabilities
  // use the negated one.
  auto receivables = ledger_sum(conn, LedgerCondition::receivables, std::nullopt, day);
  if (!receivables) return std::unexpected(receivables.error());
  auto credit = negated_ledger_sum(conn, LedgerCondition::advance_credit, std::nullopt, day);
  if (!credit) return std::unexpected(credit.error());
  auto owed = negated_ledger_sum(conn, LedgerCondition::pay_owed, std::nullopt, day);
  if (!owed) return std::unexpected(owed.error());
  // The ledger's own 1100 and 1200 total for the same span, held against the per-account total in
  // the last note.
  auto ledger = ledger_sum(conn, LedgerCondition::cash_and_banks, std::nullopt, day);
  if (!ledger) return std::unexpected(ledger.error());

  table.rows.push_back(ReportRow{{"item", std::string("ذمم الطلاب (ما عليهم)")},
                                 {"kind", std::string("ذمم مدينة")},
                                 {"code", std::string("1300")},
                                 {"balance", *receivables}});
  table.rows.push_back(ReportRow{{"item", std::string("أرصدة الطلاب المقدّمة (لهم)")},
                                 {"kind", std::string("التزام")},
                                 {"code", std::string("2200")},
                                 {"balance", *credit}});
  table.rows.push_back(ReportRow{{"item", std::string("أجور ورواتب مستحقة (للمدرّبين والموظفين)")},
                                 {"kind", std::string("التزام")},
                                 {"code", std::string("2100")},
                                 {"balance", *owed}});
  core::add_report_note(table, "مجموع النقدية والمصارف: " + core::dinar_text(cash_and_banks));
  core::add_report_note(table, core::ledger_check_note("الخزينة والمصارف 1100 و1200", cash_and_banks, *ledger));
  return table;
}

}  // namespace zuvo::store
