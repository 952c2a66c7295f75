// The student money reports: discounts granted on charges, money given back to students,
// voided receipts, the ageing of what students owe, and the monthly fees still unpaid.
#include "store/reports/students.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "core/report_rules.h"
#include "store/reports/steps.h"

namespace zuvo::store {
namespace {

using core::ColumnKind;
using core::report_column;
using core::ReportKind;
using core::ReportRow;
using core::ReportTable;

// What one student owes on a day, by age.
struct StudentAgeing {
  // Name and phone are copied from the student's first open row only; later rows of the same
  // student leave them as they are.
  std::string full_name;
  std::string phone;
  // The first overdue due date met. Rows arrive by due date within a student, so this is the
  // earliest one. It stays absent when nothing is overdue.
  std::optional<std::string> oldest;
  std::int64_t d0_30 = 0;
  std::int64_t d31_60 = 0;
  std::int64_t d61_90 = 0;
  std::int64_t d90_plus = 0;
  // Holds instalments not yet due and those whose due date does not parse. These stay out of
  // overdue and the buckets but count in the row's total.
  std::int64_t upcoming = 0;
  std::int64_t overdue = 0;  // the four buckets together
};

// Adds with the checked figure_add. On overflow the sum keeps its old value and the money overflow
// error is returned.
StoreResult<void> add_to(std::int64_t& sum, std::int64_t amount) {
  auto added = figure(core::figure_add(sum, amount));
  if (!added) return std::unexpected(added.error());
  sum = *added;
  return {};
}

// Puts the instalment's remaining amount into one age bucket, chosen by the days from its due date
// to the report day. It then adds the same amount to overdue, so overdue stays equal to the four
// buckets added together.
StoreResult<void> age_installment(StudentAgeing& student, const OpenInstallmentRow& row,
                                  const core::CalendarDate& day) {
  auto due = core::parse_date(row.due_date);
  // A due date on the report day itself is not after it, so it counts as overdue with zero days of
  // age.
  if (!due || *due > day) return add_to(student.upcoming, row.remaining);
  switch (core::age_bucket(core::days_between(*due, day))) {
    case core::AgeBucket::d0_30:
      if (auto added = add_to(student.d0_30, row.remaining); !added) return added;
      break;
    case core::AgeBucket::d31_60:
      if (auto added = add_to(student.d31_60, row.remaining); !added) return added;
      break;
    case core::AgeBucket::d61_90:
      if (auto added = add_to(student.d61_90, row.remaining); !added) return added;
      break;
    case core::AgeBucket::d90_plus:
      if (auto added = add_to(student.d90_plus, row.remaining); !added) return added;
      break;
  }
  // Only the first overdue row sets it, which relies on the query's ORDER BY k.student_id,
  // k.due_date.
  if (!student.oldest) student.oldest = row.due_date;
  return add_to(student.overdue, row.remaining);
}

// A checked sum of the refund amounts. An empty list gives 0, and the first overflow ends the sum.
StoreResult<std::int64_t> sum_of(const std::vector<RefundRow>& rows) {
  std::int64_t sum = 0;
  for (const RefundRow& row : rows) {
    if (auto added = add_to(sum, row.amount); !added) return std::unexpected(added.error());
  }
  return sum;
}

// Every class group's "course — group" label by group id, read once: a few hundred rows instead
// of a group and a course looked up for each of the tens of thousands of unpaid months.
using GroupLabels = std::unordered_map<std::string, RowRead<std::string>>;

// Each label is kept as a RowRead, so an unreadable label fails the report only when an unpaid
// month of that group is listed.
StoreResult<GroupLabels> group_labels(Connection& conn) {
  auto groups = report_rows(conn,
                            "SELECT g.id, co.name || ' — ' || g.name FROM class_group g "
                            "JOIN course co ON co.id = g.course_id",
                            {}, read_group_label_row);
  if (!groups) return std::unexpected(groups.error());
  GroupLabels labels;
  labels.reserve(groups->size());
  // emplace keeps the first label if a group id repeats. The rows are moved from, since the vector
  // is dropped afterwards.
  for (GroupLabelRow& group : *groups) labels.emplace(std::move(group.group_id), std::move(group.label));
  return labels;
}

// One unpaid month with its group's label.
using LabelledMonth = std::pair<UnpaidMonthRow*, const std::string*>;

// The months ranked by their order (no month first), so that the sort compares numbers rather than
// texts: a report holds a few dozen months among tens of thousands of rows.
std::vector<std::uint32_t> month_ranks(const std::vector<LabelledMonth>& listed) {
  // Distinct months go in with a placeholder rank, are sorted as text, then ranked from 1; a row
  // without a month gets 0. For months B, A, B and one absent, the ranks are 2, 1, 2, 0. The keys
  // view the rows' own strings, so those rows must stay in place.
  std::unordered_map<std::string_view, std::uint32_t> months;
  for (const auto& [month, label] : listed) {
    if (month->period_month) months.emplace(*month->period_month, 0);
  }
  std::vector<std::string_view> order;
  order.reserve(months.size());
  for (const auto& [month, rank] : months) order.push_back(month);
  std::sort(order.begin(), order.end());
  for (std::size_t i = 0; i < order.size(); ++i) months[order[i]] = static_cast<std::uint32_t>(i + 1);
  std::vector<std::uint32_t> ranks;
  ranks.reserve(listed.size());
  for (const auto& [month, label] : listed) ranks.push_back(month->period_month ? months[*month->period_month] : 0);
  return ranks;
}

// `listed` by month and then student name; months alike in both keep their order.
std::vector<LabelledMonth> by_month_and_name(const std::vector<LabelledMonth>& listed) {
  // place is the row's index in listed, so the sort moves small keys and the result is rebuilt
  // from them. name views the row's student text.
  struct SortKey {
    std::uint32_t month;
    std::uint32_t place;
    std::string_view name;
  };
  const std::vector<std::uint32_t> ranks = month_ranks(listed);
  std::vector<SortKey> keys;
  keys.reserve(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    keys.push_back({ranks[i], static_cast<std::uint32_t>(i), listed[i].first->student});
  }
  // A stable sort over keys pushed in index order keeps rows alike in month and name in their read
  // order.
  std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
    if (a.month != b.month) return a.month < b.month;
    return a.name < b.name;
  });
  std::vector<LabelledMonth> sorted;
  sorted.reserve(listed.size());
  for (const SortKey& key : keys) sorted.push_back(listed[key.place]);
  return sorted;
}

// The months whose group has a course, each with its label, by month and then student name;
// months alike in both keep the order they were read in. A label that cannot be read fails the
// report as the month's row would have, before any figure is worked out.
StoreResult<std::vector<LabelledMonth>> labelled_months(std::vector<UnpaidMonthRow>& months,
                                                        const GroupLabels& labels) {
  // k.group_id is the fourth selected column (index 3) of the unpaid-months query, so a label
  // error is reported at that column.
  constexpr int group_position = 3;  // the group's column in the month's row
  std::vector<LabelledMonth> listed;
  listed.reserve(months.size());
  for (UnpaidMonthRow& month : months) {
    auto found = labels.find(month.group_id);
    if (found == labels.end()) continue;
    if (!found->second) {
      RowReadError error = found->second.error();
      error.position = group_position;
      return std::unexpected(row_read_store_error(error));
    }
    // The pair points into months and into labels. Both must outlive the result, and months must
    // not be resized while the result is in use.
    listed.emplace_back(&month, &*found->second);
  }
  return by_month_and_name(listed);
}

}  // namespace

// Lists each discounted charge dated in the period. A note then compares the discount column's
// total with the ledger's discounts figure.
StoreResult<ReportTable> build_discounts_report(Connection& conn, const core::ReportParams& params) {
  const core::DateRange range = core::report_range(params);
  ReportTable table = core::new_report_table(
      ReportKind::discounts, core::report_period_text(range.from, range.to),
      {report_column("date", "التاريخ", ColumnKind::date), report_column("student", "الطالب", ColumnKind::text),
       report_column("label", "البيان", ColumnKind::text), report_column("gross", "قبل الخصم", ColumnKind::money),
       report_column("discount", "الخصم", ColumnKind::money), report_column("net", "بعد الخصم", ColumnKind::money),
       report_column("reason", "السبب", ColumnKind::text), report_column("requested_by", "طلبه", ColumnKind::text),
       report_column("approved_by", "وافق عليه", ColumnKind::text)},
      params.generated_at);

  // The discount shown is the entry's net debit on account 4500, not c.discount_dh, which only
  // selects the charges. Rows come by business date, then entry number.
  auto charges =
      report_rows(conn,
                  "SELECT e.business_date, s.full_name, c.label_ar, c.gross_dh, "
                  "(SELECT coalesce(sum(l.debit_dh - l.credit_dh), 0) FROM journal_line l "
                  "WHERE l.entry_id = e.id AND l.account_code = 4500), "
                  "c.discount_reason, ru.full_name, au.full_name "
                  "FROM charge c INDEXED BY charge_discounted JOIN journal_entry e ON e.id = c.journal_entry_id "
                  "JOIN student s ON s.id = c.student_id "
                  "LEFT JOIN approval a ON a.id = c.approval_id LEFT JOIN staff_user ru ON ru.id = a.requested_by "
                  "LEFT JOIN staff_user au ON au.id = a.approved_by "
                  "WHERE c.discount_dh > 0 AND e.business_date BETWEEN ?1 AND ?2 ORDER BY e.business_date, e.entry_no",
                  {core::format_date(range.from), core::format_date(range.to)}, read_discount_row);
  if (!charges) return std::unexpected(charges.error());
  for (const DiscountRow& charge : *charges) {
    // Net is gross less discount, checked for overflow: gross 1000 and discount 150 give 850.
    auto net = figure(core::figure_sub(charge.gross, charge.discount));
    if (!net) return std::unexpected(net.error());
    table.rows.push_back(ReportRow{{"date", charge.date},
                                   {"student", charge.student},
                                   {"label", charge.label},
                                   {"gross", charge.gross},
                                   {"discount", charge.discount},
                                   {"net", *net},
                                   {"reason", optional_cell(charge.reason)},
                                   {"requested_by", optional_cell(charge.requested_by)},
                                   {"approved_by", optional_cell(charge.approved_by)}});
  }
  // Totals must be set before report_total reads the discount total for the ledger note.
  if (auto totals = set_totals(table, {"gross", "discount", "net"}); !totals) return std::unexpected(totals.error());
  auto ledger = ledger_sum(conn, LedgerCondition::discounts, range.from, range.to);
  if (!ledger) return std::unexpected(ledger.error());
  core::add_report_note(table,
                        core::ledger_check_note("الخصومات 4500", core::report_total(table, "discount"), *ledger));
  return table;
}

// Lists two kinds of money given back: refunds of advance credit paid out of accounts 1100 and
// 1200, and entries on refunds account 4600. Each kind is then checked against its own ledger
// figure.
StoreResult<ReportTable> build_refunds_report(Connection& conn, const core::ReportParams& params) {
  const core::DateRange range = core::report_range(params);
  const std::string from = core::format_date(range.from);
  const std::string to = core::format_date(range.to);
  ReportTable table = core::new_report_table(
      ReportKind::refunds, core::report_period_text(range.from, range.to),
      {report_column("date", "التاريخ", ColumnKind::date), report_column("student", "الطالب", ColumnKind::text),
       report_column("memo", "البيان", ColumnKind::text), report_column("amount", "المبلغ", ColumnKind::money)},
      params.generated_at);

  auto credit_refunds = report_rows(conn,
                                    "SELECT e.business_date, s.full_name, "
                                    "'ردّ رصيد مقدّم — سند ' || d.display_no || ' — ' || cr.reason, "
                                    "(SELECT coalesce(sum(l.credit_dh - l.debit_dh), 0) FROM journal_line l "
                                    "WHERE l.entry_id = e.id AND l.account_code IN (1100, 1200)) "
                                    "FROM credit_refund cr JOIN journal_entry e ON e.id = cr.journal_entry_id "
                                    "JOIN student s ON s.id = cr.student_id JOIN document d ON d.id = cr.document_id "
                                    "WHERE e.business_date BETWEEN ?1 AND ?2 ORDER BY e.entry_no",
                                    {from, to}, read_refund_row);
  if (!credit_refunds) return std::unexpected(credit_refunds.error());
  // Gives one row per journal entry, summing its 4600 lines as debit minus credit. The student
  // join is LEFT, so a line without a student gives an absent name.
  auto refund_lines = report_rows(conn,
                                  "SELECT e.business_date, s.full_name, e.memo_ar, sum(l.debit_dh - l.credit_dh) "
                                  "FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id "
                                  "LEFT JOIN student s ON s.id = l.student_id "
                                  "WHERE l.account_code = 4600 AND e.business_date BETWEEN ?1 AND ?2 "
                                  "GROUP BY e.id ORDER BY e.entry_no",
                                  {from, to}, read_refund_row);
  if (!refund_lines) return std::unexpected(refund_lines.error());
  // Credit refunds come first, then 4600 refunds, each in entry-number order.
  for (const auto* rows : {&*credit_refunds, &*refund_lines}) {
    for (const RefundRow& refund : *rows) {
      table.rows.push_back(ReportRow{{"date", refund.date},
                                     {"student", optional_cell(refund.student)},
                                     {"memo", refund.memo},
                                     {"amount", refund.amount}});
    }
  }
  if (auto totals = set_totals(table, {"amount"}); !totals) return std::unexpected(totals.error());
  // Each source is summed apart, so each ledger note compares like with like. Both sums are worked
  // out before either failure is returned.
  auto paid_back = sum_of(*credit_refunds);
  auto refunded = sum_of(*refund_lines);
  if (!paid_back) return std::unexpected(paid_back.error());
  if (!refunded) return std::unexpected(refunded.error());
  // Credit-refund amounts are measured as credit minus debit on 1100 and 1200, so the ledger
  // figure is negated to match their sign.
  auto ledger_paid_back = negated_ledger_sum(conn, LedgerCondition::credit_refund_cash, range.from, range.to);
  if (!ledger_paid_back) return std::unexpected(ledger_paid_back.error());
  auto ledger_refunded = ledger_sum(conn, LedgerCondition::refunds, range.from, range.to);
  if (!ledger_refunded) return std::unexpected(ledger_refunded.error());

  // The explaining note appears only when both sources are empty; the other three notes are added
  // every time.
  if (table.rows.empty()) {
    core::add_report_note(
        table, "لا توجد استرجاعات مسجّلة في هذه الفترة. تظهر هنا المبالغ المعادة للطلاب عند تسجيل الاسترجاع.");
  }
  core::add_report_note(table,
                        "ردّ الرصيد المقدّم يُخصم من أرصدة الطلاب المقدّمة (2200) ولا يمسّ الإيرادات؛ حساب "
                        "الاسترجاعات 4600 مخصّص لاسترجاع رسوم الانسحاب.");
  core::add_report_note(table,
                        core::ledger_check_note("ردّ الرصيد المقدّم من الخزينة والمصارف", *paid_back, *ledger_paid_back));
  core::add_report_note(table, core::ledger_check_note("الاسترجاعات 4600", *refunded, *ledger_refunded));
  return table;
}

// Lists receipts voided within the period, by void date. The amount is credit minus debit on 1100
// and 1200 in the void entry. No ledger check note is added.
StoreResult<ReportTable> build_voided_receipts_report(Connection& conn, const core::ReportParams& params) {
  const core::DateRange range = core::report_range(params);
  ReportTable table = core::new_report_table(
      ReportKind::voided_receipts, core::report_period_text(range.from, range.to),
      {report_column("serial", "رقم الإيصال", ColumnKind::text),
       report_column("receipt_date", "تاريخ الإيصال", ColumnKind::date),
       report_column("student", "الطالب", ColumnKind::text), report_column("amount", "المبلغ", ColumnKind::money),
       report_column("void_date", "تاريخ الإلغاء", ColumnKind::date),
       report_column("reason", "السبب", ColumnKind::text), report_column("requested_by", "طلبه", ColumnKind::text),
       report_column("approved_by", "وافق عليه", ColumnKind::text)},
      params.generated_at);

  auto voided =
      report_rows(conn,
                  "SELECT d.display_no, pe.business_date, s.full_name, "
                  "(SELECT coalesce(sum(l.credit_dh - l.debit_dh), 0) FROM journal_line l "
                  "WHERE l.entry_id = v.id AND l.account_code IN (1100, 1200)), "
                  "v.business_date, d.void_reason, ru.full_name, au.full_name "
                  "FROM payment p INDEXED BY payment_voided JOIN document d ON d.id = p.document_id "
                  "JOIN student s ON s.id = p.student_id "
                  "JOIN journal_entry pe ON pe.id = p.journal_entry_id JOIN journal_entry v ON v.id = p.void_entry_id "
                  "LEFT JOIN approval a ON a.id = v.approval_id LEFT JOIN staff_user ru ON ru.id = a.requested_by "
                  "LEFT JOIN staff_user au ON au.id = a.approved_by "
                  "WHERE p.status = 'void' AND v.business_date BETWEEN ?1 AND ?2 ORDER BY v.business_date, v.entry_no",
                  {core::format_date(range.from), core::format_date(range.to)}, read_voided_receipt_row);
  if (!voided) return std::unexpected(voided.error());
  for (const VoidedReceiptRow& receipt : *voided) {
    table.rows.push_back(ReportRow{{"serial", receipt.serial},
                                   {"receipt_date", receipt.receipt_date},
                                   {"student", receipt.student},
                                   {"amount", receipt.amount},
                                   {"void_date", receipt.void_date},
                                   {"reason", optional_cell(receipt.reason)},
                                   {"requested_by", optional_cell(receipt.requested_by)},
                                   {"approved_by", optional_cell(receipt.approved_by)}});
  }
  if (auto totals = set_totals(table, {"amount"}); !totals) return std::unexpected(totals.error());
  core::add_report_note(table, "الإيصال الملغى يبقى برقمه، ويُعكس قيده في تاريخ الإلغاء.");
  return table;
}

// Ages every open instalment against the report day, one row per student. The grand total is then
// checked against the receivables ledger.
StoreResult<ReportTable> build_dues_ageing_report(Connection& conn, const core::ReportParams& params) {
  const core::CalendarDate day = core::report_day(params);
  ReportTable table = core::new_report_table(
      ReportKind::dues_ageing, core::as_of_text(day),
      {report_column("student", "الطالب", ColumnKind::text), report_column("phone", "الهاتف", ColumnKind::text),
       report_column("d0_30", "0–30 يوماً", ColumnKind::money), report_column("d31_60", "31–60 يوماً", ColumnKind::money),
       report_column("d61_90", "61–90 يوماً", ColumnKind::money),
       report_column("d90_plus", "أكثر من 90 يوماً", ColumnKind::money),
       report_column("overdue", "المستحق الآن", ColumnKind::money),
       report_column("upcoming", "لم يحن بعد", ColumnKind::money),
       report_column("total", "إجمالي الذمة", ColumnKind::money),
       report_column("oldest", "أقدم استحقاق", ColumnKind::date)},
      params.generated_at);

  // Read in the open instalments' own index order, a student's rows together by due date: the
  // figures are kept per student and ordered afterwards, so reading by name first would only add
  // a sort of every open instalment.
  auto open = report_rows(conn,
                          "SELECT s.id, s.full_name, s.phone, k.due_date, k.amount_dh - k.paid_dh "
                          "FROM installment_paid k CROSS JOIN student s ON s.id = k.student_id "
                          "WHERE k.amount_dh > k.paid_dh ORDER BY k.student_id, k.due_date",
                          {}, read_open_installment_row);
  if (!open) return std::unexpected(open.error());
  // Keyed by student id, so the map gathers a student's rows and, before the sort, holds students
  // in id order.
  std::map<std::string, StudentAgeing> by_student;
  for (const OpenInstallmentRow& row : *open) {
    // A student's first row creates a zeroed entry and sets name and phone.
    auto [entry, created] = by_student.try_emplace(row.student_id);
    if (created) {
      entry->second.full_name = row.student;
      entry->second.phone = row.phone;
    }
    if (auto aged = age_installment(entry->second, row, day); !aged) return std::unexpected(aged.error());
  }
  std::vector<StudentAgeing*> students;
  students.reserve(by_student.size());
  // These pointers into map nodes stay valid because the map is not changed after this.
  for (auto& [id, student] : by_student) students.push_back(&student);
  // Orders by the 90-plus bucket, then 61–90, then 31–60, then overdue, each largest first. For
  // example, 200 in the 90-plus bucket outranks 100 there whatever the rest. Ties keep id order.
  std::stable_sort(students.begin(), students.end(), [](const StudentAgeing* a, const StudentAgeing* b) {
    if (a->d90_plus != b->d90_plus) return a->d90_plus > b->d90_plus;
    if (a->d61_90 != b->d61_90) return a->d61_90 > b->d61_90;
    if (a->d31_60 != b->d31_60) return a->d31_60 > b->d31_60;
    return a->overdue > b->overdue;
  });
  table.rows.reserve(students.size());
  for (StudentAgeing* student : students) {
    // The row's total is overdue plus upcoming, checked for overflow.
    auto total = figure(core::figure_add(student->overdue, student->upcoming));
    if (!total) return std::unexpected(total.error());
    ReportRow& row = table.rows.emplace_back();
    row.reserve(10);
    // Name and phone are moved out, as each student is written once.
    row.set("student", std::move(student->full_name));
    row.set("phone", std::move(student->phone));
    row.set("d0_30", student->d0_30);
    row.set("d31_60", student->d31_60);
    row.set("d61_90", student->d61_90);
    row.set("d90_plus", student->d90_plus);
    row.set("overdue", student->overdue);
    row.set("upcoming", student->upcoming);
    row.set("total", *total);
    row.set("oldest", optional_cell(student->oldest));
  }
  if (auto totals = set_totals(table, {"d0_30", "d31_60", "d61_90", "d90_plus", "overdue", "upcoming", "total"});
      !totals) {
    return std::unexpected(totals.error());
  }
  // Both ledger sums are taken over the whole ledger, with no date bounds.
  auto receivables = ledger_sum(conn, LedgerCondition::receivables, std::nullopt, std::nullopt);
  if (!receivables) return std::unexpected(receivables.error());
  auto credit = negated_ledger_sum(conn, LedgerCondition::advance_credit, std::nullopt, std::nullopt);
  if (!credit) return std::unexpected(credit.error());
  core::add_report_note(table, "أعمار المستحقات بالأيام منذ تاريخ الاستحقاق.");
  core::add_report_note(table,
                        core::ledger_check_note("ذمم الطلاب 1300", core::report_total(table, "total"), *receivables));
  // This note appears only when the negated advance-credit balance is not zero; the table's
  // figures are not reduced by it.
  if (*credit != 0) {
    core::add_report_note(table, "أرصدة مقدّمة للطلاب (2200) غير مخصومة من الجدول: " + core::dinar_text(*credit));
  }
  return table;
}

// Lists monthly instalments due by the report day and not fully paid, optionally for one group,
// each with its group's label. Rows are ordered by month, then student name.
StoreResult<ReportTable> build_unpaid_months_report(Connection& conn, const core::ReportParams& params) {
  const core::CalendarDate day = core::report_day(params);
  ReportTable table = core::new_report_table(
      ReportKind::unpaid_months, core::as_of_text(day),
      {report_column("month", "الشهر", ColumnKind::text), report_column("student", "الطالب", ColumnKind::text),
       report_column("phone", "الهاتف", ColumnKind::text), report_column("group", "المجموعة", ColumnKind::text),
       report_column("amount", "الرسوم", ColumnKind::money), report_column("paid", "المدفوع", ColumnKind::money),
       report_column("remaining", "المتبقي", ColumnKind::money),
       report_column("due_date", "تاريخ الاستحقاق", ColumnKind::date),
       report_column("days_late", "أيام التأخير", ColumnKind::number)},
      params.generated_at);

  // Labels are read before the months, so each month finds its group's label with one map lookup.
  auto labels = group_labels(conn);
  if (!labels) return std::unexpected(labels.error());
  // The month and group are kept beside each open instalment, so a row is read from the open
  // instalments' index and its student alone, in the index's order (the order the sort below
  // keeps for months alike in both keys). A month without an enrolment has no group.
  auto months = report_rows(conn,
                            "SELECT k.period_month, s.full_name, s.phone, k.group_id, "
                            "k.amount_dh, k.paid_dh, k.due_date "
                            "FROM installment_paid k INDEXED BY installment_paid_open "
                            "CROSS JOIN student s ON s.id = k.student_id "
                            "WHERE k.charge_kind = 'monthly' AND k.group_id IS NOT NULL AND k.amount_dh > k.paid_dh "
                            "AND k.due_date <= ?1 AND (?2 IS NULL OR k.group_id = ?2)",
                            {core::format_date(day), params.group_id}, read_unpaid_month_row);
  if (!months) return std::unexpected(months.error());
  // labelled_months keeps pointers into *months, so the months must stay alive and unchanged until
  // the rows are written.
  auto listed = labelled_months(*months, *labels);
  if (!listed) return std::unexpected(listed.error());

  table.rows.reserve(listed->size());
  // The rows come month by month, so each month's label is worded once.
  const std::optional<std::string>* worded_month = nullptr;
  // Holds the wording for the month worded_month points at. Comparing the optionals treats two
  // absent months as equal, so a run of month-less rows is worded once too.
  std::string month_label;
  for (const auto& [month, label] : *listed) {
    if (worded_month == nullptr || *worded_month != month->period_month) {
      worded_month = &month->period_month;
      month_label = core::unpaid_month_label(month->period_month);
    }
    // Remaining is amount less paid, checked for overflow: 300 due with 120 paid leaves 180.
    auto remaining = figure(core::figure_sub(month->amount, month->paid));
    if (!remaining) return std::unexpected(remaining.error());
    // Set in the cells' key order, so each lands at the end of the row.
    ReportRow& row = table.rows.emplace_back();
    // Reserves nine cells, one per column.
    row.reserve(9);
    row.set("amount", month->amount);
    // days_late reads due_date before the next line moves it out.
    row.set("days_late", core::days_late(month->due_date, day));
    row.set("due_date", std::move(month->due_date));
    // The label is copied, since many months share it.
    row.set("group", *label);
    row.set("month", month_label);
    row.set("paid", month->paid);
    row.set("phone", std::move(month->phone));
    row.set("remaining", *remaining);
    row.set("student", std::move(month->student));
  }
  // Totals cover the money columns; days_late is not totalled.
  if (auto totals = set_totals(table, {"amount", "paid", "remaining"}); !totals) return std::unexpected(totals.error());
  return table;
}

}  // namespace zuvo::store
