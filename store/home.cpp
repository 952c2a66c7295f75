// The dashboard's statements.
#include "store/home.h"

#include "store/students.h"

namespace zuvo::store {

// The day's figures start from the day's entries (journal_entry_date) and reach their lines and
// receipts through the entry; starting from the account code or the payments would read the
// whole history on every look at the dashboard.
StoreResult<HomeCash> home_day_figures(Connection& conn, const core::CalendarDate& day) {
  const std::string date = core::format_date(day);
  HomeCash cash;
  // Sums debit minus credit per code over the day's payment entries and over the reversals whose
  // original entry is a payment. The first sum becomes cash.cash and the second cash.transfer. A
  // reversal counts with its own sign, so a 300 debit reversed the same day by a 300 credit nets
  // 0.
  auto moved = conn.query_one(
      "SELECT coalesce(sum(CASE WHEN l.account_code = 1100 THEN l.debit_dh - l.credit_dh END), 0), "
      "coalesce(sum(CASE WHEN l.account_code = 1200 THEN l.debit_dh - l.credit_dh END), 0) "
      "FROM journal_entry e CROSS JOIN journal_line l "
      "WHERE l.entry_id = e.id AND e.business_date = ?1 AND l.account_code IN (1100, 1200) AND (e.kind = 'payment' OR "
      "(e.kind = 'reversal' AND (SELECT o.kind FROM journal_entry o WHERE o.id = e.reverses_entry_id) = 'payment'))",
      {date}, [](Row& row) { return std::pair(row.i64(0), row.i64(1)); });
  if (!moved) return std::unexpected(money_overflow_or(moved.error()));
  // query_one gives an optional row; with none, the figures stay as HomeCash default-constructs
  // them.
  if (*moved) std::tie(cash.cash, cash.transfer) = **moved;
  // Counts only payments whose status is 'valid' and whose entry falls on the day.
  auto receipts = conn.query_int(
      "SELECT count(*) FROM journal_entry e CROSS JOIN payment p "
      "WHERE p.journal_entry_id = e.id AND p.status = 'valid' AND e.business_date = ?1",
      {date});
  if (!receipts) return std::unexpected(receipts.error());
  cash.receipts = *receipts;
  // Expenses are summed from their own table by business_date, not from the journal.
  auto expenses = conn.query_int(
      "SELECT coalesce(sum(amount_dh), 0) FROM expense WHERE status = 'valid' AND business_date = ?1", {date});
  if (!expenses) return std::unexpected(money_overflow_or(expenses.error()));
  cash.expenses = *expenses;
  return cash;
}

// Only slots of open groups on that weekday, by start time. The subquery counts active enrolments,
// and a group without a room or instructor shows empty names.
StoreResult<std::vector<HomeSlotRow>> list_home_slots(Connection& conn, std::int64_t weekday) {
  return conn.query(
      "SELECT g.id, g.name, c.name, s.start_time, s.end_time, coalesce(r.name, ''), coalesce(i.full_name, ''), "
      "(SELECT count(*) FROM enrollment e WHERE e.group_id = g.id AND e.status = 'active') "
      "FROM schedule_slot s JOIN class_group g ON g.id = s.group_id JOIN course c ON c.id = g.course_id "
      "LEFT JOIN room r ON r.id = s.room_id LEFT JOIN instructor i ON i.id = g.instructor_id "
      "WHERE s.weekday = ?1 AND g.status = 'open' ORDER BY s.start_time",
      {weekday}, [](Row& row) {
        return HomeSlotRow{row.text(0), row.text(1), row.text(2), row.text(3),
                           row.text(4), row.text(5), row.text(6), row.i64(7)};
      });
}

StoreResult<std::vector<HomeDueRow>> list_home_dues(Connection& conn, const core::CalendarDate& cutoff) {
  // One row per owing student: the unpaid remainder summed over instalments due by the cutoff, the
  // earliest such due date, and the alphabetically smallest label, which need not be the earliest
  // instalment's. For example, 500 with 200 paid plus 300 with none paid give 600.
  auto dues = conn.query(
      "SELECT k.student_id, s.full_name, min(i.label_ar), sum(k.amount_dh - k.paid_dh), min(k.due_date) "
      "FROM installment_paid k JOIN installment i ON i.id = k.installment_id JOIN student s ON s.id = k.student_id "
      "WHERE k.amount_dh > k.paid_dh AND k.due_date <= ?1 GROUP BY k.student_id ORDER BY min(k.due_date)",
      {core::format_date(cutoff)}, [](Row& row) {
        return HomeDueRow{row.text(0), row.text(1), row.text(2), row.i64(3), row.text(4)};
      });
  if (!dues) return std::unexpected(money_overflow_or(dues.error()));
  return dues;
}

// Every instalment of every student listed by `list_home_dues`, in one statement: asking each
// owing student in turn cost one statement per student (thousands on a large centre).
StoreResult<std::map<std::string, std::vector<InstalmentState>>> owing_students_instalments(
    Connection& conn, const core::CalendarDate& cutoff) {
  std::map<std::string, std::vector<InstalmentState>> by_student;
  // All of a student's instalments are read, not only the overdue ones, once any one is owed by
  // the cutoff. The ordering keeps each vector in due-date order.
  auto read = conn.each_row(
      "SELECT i.student_id, i.due_date, i.amount_dh, i.paid_dh FROM installment_status i "
      "WHERE i.student_id IN (SELECT o.student_id FROM installment_paid o "
      "WHERE o.amount_dh > o.paid_dh AND o.due_date <= ?1) ORDER BY i.student_id, i.due_date",
      {core::format_date(cutoff)}, [&](Row& row) {
        by_student[row.text(0)].push_back(InstalmentState{row.text(1), row.i64(2), row.i64(3)});
      });
  if (!read) return std::unexpected(read.error());
  return by_student;
}

StoreResult<std::vector<std::string>> recent_payment_ids(Connection& conn, const core::CalendarDate& day) {
  // The date is taken two hours after received_at, so a payment stored at 22:30 counts on the next
  // day. At most the five newest are returned.
  return conn.query_text_list(
      "SELECT id FROM payment WHERE date(received_at, '+2 hours') = ?1 ORDER BY received_at DESC LIMIT 5",
      {core::format_date(day)});
}

}  // namespace zuvo::store
