// The dashboard's statements.
#include "store/reports/home.h"

#include <algorithm>
#include <span>
#include <tuple>

#include "core/home_rules.h"
#include "store/connection.h"
#include "store/students/students.h"

namespace zuvo::store {

// The day's figures start from the day's entries (journal_entry_date) and reach their lines and
// receipts through the entry; starting from the account code or the payments would read the
// whole history on every look at the dashboard.
StoreResult<HomeCash> home_day_figures(Connection& conn, const core::CalendarDate& day) {
  const std::string date = core::format_date(day);
  HomeCash cash;
  auto moved = conn.query_one(
      "SELECT coalesce(sum(CASE WHEN l.account_code = 1100 THEN l.debit_dh - l.credit_dh END), 0), "
      "coalesce(sum(CASE WHEN l.account_code = 1200 THEN l.debit_dh - l.credit_dh END), 0) "
      "FROM journal_entry e CROSS JOIN journal_line l "
      "WHERE l.entry_id = e.id AND e.business_date = ?1 AND l.account_code IN (1100, 1200) AND (e.kind = 'payment' OR "
      "(e.kind = 'reversal' AND (SELECT o.kind FROM journal_entry o WHERE o.id = e.reverses_entry_id) = 'payment'))",
      {date}, [](Row& row) { return std::pair(row.i64(0), row.i64(1)); });
  if (!moved) return std::unexpected(money_overflow_or(moved.error()));
  if (*moved) std::tie(cash.cash, cash.transfer) = **moved;
  auto receipts = conn.query_int(
      "SELECT count(*) FROM journal_entry e CROSS JOIN payment p "
      "WHERE p.journal_entry_id = e.id AND p.status = 'valid' AND e.business_date = ?1",
      {date});
  if (!receipts) return std::unexpected(receipts.error());
  cash.receipts = *receipts;
  auto expenses = conn.query_int(
      "SELECT coalesce(sum(amount_dh), 0) FROM expense WHERE status = 'valid' AND business_date = ?1", {date});
  if (!expenses) return std::unexpected(money_overflow_or(expenses.error()));
  cash.expenses = *expenses;
  return cash;
}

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

// Each owing student's figures come from the open instalments' index alone (the label is kept
// there); the students' names are joined to the few thousand sums, not to every open instalment.
StoreResult<std::vector<HomeDueRow>> list_home_dues(Connection& conn, const core::CalendarDate& cutoff) {
  auto dues = conn.query(
      "SELECT d.student_id, s.full_name, d.label, d.amount, d.due_date FROM (SELECT k.student_id AS student_id, "
      "min(k.label_ar) AS label, sum(k.amount_dh - k.paid_dh) AS amount, min(k.due_date) AS due_date "
      "FROM installment_paid k WHERE k.amount_dh > k.paid_dh AND k.due_date <= ?1 GROUP BY k.student_id) d "
      "JOIN student s ON s.id = d.student_id ORDER BY d.due_date",
      {core::format_date(cutoff)}, [](Row& row) {
        return HomeDueRow{row.text(0), row.text(1), row.text(2), row.i64(3), row.text(4)};
      });
  if (!dues) return std::unexpected(money_overflow_or(dues.error()));
  return dues;
}

namespace {

// One instalment of an owing student as its due-date index gives it, and one open instalment as
// the open instalments' index gives it; both come by student and due date.
struct ListedInstallment {
  std::string student_id;
  std::string due_date;
  std::int64_t rowid = 0;
};
struct OpenInstallment {
  std::string student_id;
  std::string due_date;
  std::string id;
  std::int64_t amount = 0;
  std::int64_t paid = 0;
};

bool same_day(const ListedInstallment& listed, const OpenInstallment& open) {
  return listed.student_id == open.student_id && listed.due_date == open.due_date;
}

bool before(const OpenInstallment& open, const ListedInstallment& listed) {
  return std::tie(open.student_id, open.due_date) < std::tie(listed.student_id, listed.due_date);
}

// The words of one student's instalments due on one day, in the listing's order. An instalment
// with no open row is paid. Where that does not tell the instalments apart (some of the day's are
// open and some paid, or the open ones' words differ), each is matched to its open row by its id.
StoreResult<void> day_words(Connection& conn, std::span<const ListedInstallment> listed,
                            std::span<const OpenInstallment> open, const std::string& today,
                            std::vector<std::string_view>& out) {
  const auto word_of = [&](const OpenInstallment& row) {
    return core::installment_status_word(row.due_date, row.amount, row.paid, today);
  };
  const bool alike =
      std::ranges::all_of(open, [&](const OpenInstallment& row) { return word_of(row) == word_of(open.front()); });
  if (open.empty() || (open.size() == listed.size() && alike)) {
    out.insert(out.end(), listed.size(), open.empty() ? core::kPaidWord : word_of(open.front()));
    return {};
  }
  for (const ListedInstallment& row : listed) {
    auto id = conn.query_one("SELECT id FROM installment WHERE rowid = ?1", {row.rowid},
                             [](Row& found) { return found.text(0); });
    if (!id) return std::unexpected(id.error());
    auto match = std::ranges::find_if(open, [&](const OpenInstallment& o) { return *id && o.id == **id; });
    out.push_back(match == open.end() ? core::kPaidWord : word_of(*match));
  }
  return {};
}

}  // namespace

// Every instalment of every owing student from the due-date index alone (by student, due date,
// then the order they were written), merged with the open instalments' index: looking up each
// instalment's row and paid amount cost three b-tree searches for each of tens of thousands.
StoreResult<std::map<std::string, std::vector<std::string_view>>> owing_students_installment_words(
    Connection& conn, const core::CalendarDate& cutoff, const core::CalendarDate& today) {
  std::vector<ListedInstallment> listed;
  auto read = conn.each_row(
      "SELECT i.student_id, i.due_date, i.rowid FROM installment i INDEXED BY installment_student_due "
      "WHERE i.student_id IN (SELECT o.student_id FROM installment_paid o "
      "WHERE o.amount_dh > o.paid_dh AND o.due_date <= ?1) ORDER BY i.student_id, i.due_date, i.rowid",
      {core::format_date(cutoff)}, [&](Row& row) {
        listed.push_back(ListedInstallment{row.text(0), row.text(1), row.i64(2)});
      });
  if (!read) return std::unexpected(read.error());
  std::vector<OpenInstallment> open;
  auto opened = conn.each_row(
      "SELECT student_id, due_date, installment_id, amount_dh, paid_dh FROM installment_paid "
      "INDEXED BY installment_paid_open WHERE amount_dh > paid_dh ORDER BY student_id, due_date",
      {}, [&](Row& row) {
        open.push_back(OpenInstallment{row.text(0), row.text(1), row.text(2), row.i64(3), row.i64(4)});
      });
  if (!opened) return std::unexpected(opened.error());

  const std::string today_text = core::format_date(today);
  std::map<std::string, std::vector<std::string_view>> by_student;
  std::vector<std::string_view>* student = nullptr;
  auto next_open = open.begin();
  for (auto day = listed.begin(); day != listed.end();) {
    auto day_end = std::find_if(day, listed.end(), [&](const ListedInstallment& row) {
      return row.student_id != day->student_id || row.due_date != day->due_date;
    });
    while (next_open != open.end() && before(*next_open, *day)) ++next_open;
    auto open_end =
        std::find_if(next_open, open.end(), [&](const OpenInstallment& row) { return !same_day(*day, row); });
    if (student == nullptr || by_student.rbegin()->first != day->student_id) student = &by_student[day->student_id];
    if (auto words = day_words(conn, std::span(day, day_end), std::span(next_open, open_end), today_text, *student);
        !words) {
      return std::unexpected(words.error());
    }
    next_open = open_end;
    day = day_end;
  }
  return by_student;
}

StoreResult<std::vector<std::string>> recent_payment_ids(Connection& conn, const core::CalendarDate& day) {
  return conn.query_text_list(
      "SELECT id FROM payment WHERE date(received_at, '+2 hours') = ?1 ORDER BY received_at DESC LIMIT 5",
      {core::format_date(day)});
}

}  // namespace zuvo::store
