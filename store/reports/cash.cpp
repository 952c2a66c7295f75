// The cash and income reports: the cash boxes and banks of one day, income and expenses of a
// period by account, the profit of each class group, expenses by expense account, and the
// income of extra fee items; each held against the journal by its check note.
#include "store/reports/cash.h"

#include <algorithm>

#include "core/report_rules.h"
#include "store/connection.h"
#include "store/finance/accounts.h"
#include "store/finance/cash.h"
#include "store/ledger.h"
#include "store/money_overflow.h"
#include "store/reports/steps.h"

namespace zuvo::store {
namespace {

using core::ColumnKind;
using core::report_column;
using core::ReportCell;
using core::ReportKind;
using core::ReportRow;
using core::ReportTable;

// compute_cash_day supplies the day's opening, in, out and expected figures and any recorded
// close. The closing figure comes separately from the account's ledger balance. If either lookup
// fails, the row is not built and the error goes back to the builder.
StoreResult<ReportRow> cash_day_row(Connection& conn, const MoneyAccountRow& account, const core::CalendarDate& day) {
  auto cash_day = compute_cash_day(conn, day, account.id);
  if (!cash_day) return std::unexpected(cash_day.error());
  // The balance that money_account_balance gives for the formatted day is shown as the day's
  // closing figure.
  auto closing = money_account_balance(conn, account.id, core::format_date(day));
  if (!closing) return std::unexpected(closing.error());
  // Only kind "cash" counts as a cash box. Any other kind is labelled and judged as a bank.
  const bool is_cash_box = account.kind == "cash";

  ReportRow row;
  row["account"] = account.name;
  row["kind"] = std::string(is_cash_box ? "نقدية" : "مصرف");
  row["opening"] = cash_day->opening.value();
  row["cash_in"] = cash_day->cash_in.value();
  row["cash_out"] = cash_day->cash_out.value();
  row["expected"] = cash_day->expected.value();
  row["closing"] = closing->value();
  std::optional<std::int64_t> close_difference;
  // A closed day shows the recorded count and the recorded difference. That recorded difference is
  // also what cash_day_status judges.
  if (cash_day->closed) {
    close_difference = cash_day->closed->difference.value();
    row["counted"] = cash_day->closed->counted.value();
    row["difference"] = *close_difference;
  } else {
    // Without a close, the difference is the ledger closing minus the expected figure. For
    // example, a closing of 1,050 against an expected 1,000 gives 50. A gap of zero leaves the
    // cell empty.
    auto gap = figure(core::figure_sub(closing->value(), cash_day->expected.value()));
    if (!gap) return std::unexpected(gap.error());
    // No count exists for an unclosed day, so the counted cell stays empty.
    row["counted"] = std::monostate{};
    row["difference"] = *gap == 0 ? ReportCell(std::monostate{}) : ReportCell(*gap);
  }
  // close_difference stays empty for an unclosed day, even when a gap was found above. The status
  // therefore depends only on whether a close was recorded and on its difference.
  row["status"] = core::cash_day_status(is_cash_box, close_difference);
  return row;
}

// Any type other than income and contra_income, including an unknown one, falls into the expenses
// section. The running totals in the income report sort types the same way.
std::string_view income_section(std::string_view type) {
  if (type == "income") return "الإيرادات";
  if (type == "contra_income") return "الخصومات والاسترجاعات";
  return "المصروفات";
}

// Holds the derived figures beside a pointer to the queried row. This lets the groups be sorted by
// profit while still showing their queried columns. The pointed-to row must outlive this struct.
struct GroupFigures {
  const GroupProfitRow* source = nullptr;
  std::int64_t net_income = 0;
  std::int64_t profit = 0;
  std::int64_t margin = 0;
};

// Computes net as income minus discounts, then profit as net minus instructor pay, then margin_bp
// of profit over net. For example, income 1,000, discounts 100 and pay 600 give a net of 900 and a
// profit of 300. The first failed step returns money overflow.
StoreResult<GroupFigures> group_figures(const GroupProfitRow& group) {
  GroupFigures out{&group};
  auto net = figure(core::figure_sub(group.income, group.discounts));
  if (!net) return std::unexpected(net.error());
  auto profit = figure(core::figure_sub(*net, group.instructor_pay));
  if (!profit) return std::unexpected(profit.error());
  auto margin = figure(core::margin_bp(*profit, *net));
  if (!margin) return std::unexpected(margin.error());
  out.net_income = *net;
  out.profit = *profit;
  out.margin = *margin;
  return out;
}

}  // namespace

StoreResult<ReportTable> build_daily_cash_report(Connection& conn, const core::ReportParams& params) {
  // The report covers the single day that report_day takes from the parameters, used as both ends
  // of the period.
  const core::CalendarDate day = core::report_day(params);
  ReportTable table = core::new_report_table(
      ReportKind::daily_cash, core::report_period_text(day, day),
      {report_column("account", "الحساب", ColumnKind::text), report_column("kind", "النوع", ColumnKind::text),
       report_column("opening", "رصيد أول اليوم", ColumnKind::money),
       report_column("cash_in", "المقبوض", ColumnKind::money), report_column("cash_out", "المدفوع", ColumnKind::money),
       report_column("expected", "المتوقع", ColumnKind::money), report_column("counted", "المعدود", ColumnKind::money),
       report_column("difference", "الفرق", ColumnKind::money),
       report_column("closing", "رصيد آخر اليوم", ColumnKind::money),
       report_column("status", "الإقفال", ColumnKind::text)},
      params.generated_at);

  // Lists active accounts, plus inactive ones that have any journal line, so a retired account
  // with history still appears. Ordering by kind = 'bank' puts non-bank accounts first, because
  // false sorts before true. Within each part, accounts follow rowid order.
  auto accounts = report_rows(conn,
                              "SELECT id, kind, name, active FROM money_account m WHERE active = 1 OR EXISTS "
                              "(SELECT 1 FROM journal_line l WHERE l.money_account_id = m.id) "
                              "ORDER BY kind = 'bank', rowid",
                              {}, read_money_account_row);
  if (!accounts) return std::unexpected(accounts.error());
  // Rows follow the query's order. The first account whose row fails stops the report with that
  // error.
  for (const MoneyAccountRow& account : *accounts) {
    auto row = cash_day_row(conn, account, day);
    if (!row) return std::unexpected(row.error());
    table.rows.push_back(std::move(*row));
  }
  // Every money column is totalled except counted, which is empty for unclosed days.
  if (auto totals = set_totals(table, {"opening", "cash_in", "cash_out", "expected", "difference", "closing"});
      !totals) {
    return std::unexpected(totals.error());
  }
  // With no lower bound, the sum covers all history up to the day on codes 1100 and 1200. It is
  // checked against the total of the closing column.
  auto ledger = ledger_sum(conn, LedgerCondition::cash_and_banks, std::nullopt, day);
  if (!ledger) return std::unexpected(ledger.error());
  // The lock state only decides whether the last note is added. It does not change any figure.
  auto locked = is_day_locked(conn, day);
  if (!locked) return std::unexpected(locked.error());

  core::add_report_note(table, "رصيد آخر اليوم = المتوقع + فرق الإقفال، من دفتر الأستاذ.");
  core::add_report_note(
      table, core::ledger_check_note("الخزينة والمصارف 1100 و1200", core::report_total(table, "closing"), *ledger));
  if (*locked) core::add_report_note(table, "هذا اليوم مُقفَل.");
  return table;
}

StoreResult<ReportTable> build_income_expense_report(Connection& conn, const core::ReportParams& params) {
  const core::DateRange range = core::report_range(params);
  ReportTable table = core::new_report_table(
      ReportKind::income_expense, core::report_period_text(range.from, range.to),
      {report_column("section", "القسم", ColumnKind::text), report_column("code", "رقم الحساب", ColumnKind::text),
       report_column("account", "الحساب", ColumnKind::text), report_column("amount", "المبلغ", ColumnKind::money)},
      params.generated_at);

  // Sums credit minus debit per account from code 4000 up, over entries dated within the range
  // inclusive. Income accounts therefore come out positive, and accounts carrying debit balances
  // come out negative.
  auto accounts = report_rows(conn,
                              "SELECT a.code, a.name_ar, a.type, coalesce(sum(l.credit_dh - l.debit_dh), 0) "
                              "FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id "
                              "JOIN account a ON a.code = l.account_code "
                              "WHERE a.code >= 4000 AND e.business_date BETWEEN ?1 AND ?2 "
                              "GROUP BY a.code ORDER BY a.code",
                              {core::format_date(range.from), core::format_date(range.to)}, read_account_sum_row);
  if (!accounts) return std::unexpected(accounts.error());
  std::int64_t income = 0;
  std::int64_t contra = 0;
  std::int64_t expense = 0;
  for (const AccountSumRow& account : *accounts) {
    // An account whose lines net to zero is left out of both the rows and the running totals.
    if (account.amount == 0) continue;
    // Binds to the running total for the account's type. Any type other than income or
    // contra_income counts as expense, which matches income_section.
    std::int64_t& running = account.type == "income" ? income : account.type == "contra_income" ? contra : expense;
    auto sum = figure(core::figure_add(running, account.amount));
    if (!sum) return std::unexpected(sum.error());
    running = *sum;
    // The amount keeps the query's sign. Contra and expense rows therefore show as negative, and
    // the column total is the profit.
    table.rows.push_back(ReportRow{{"section", std::string(income_section(account.type))},
                                   {"code", std::to_string(account.code)},
                                   {"account", account.name_ar},
                                   {"amount", account.amount}});
  }
  if (auto totals = set_totals(table, {"amount"}); !totals) return std::unexpected(totals.error());

  // Contra and expense totals are negative in credit-minus-debit terms, so they are negated for
  // display. Net income adds the contra total. For example, income 10,000, contra -500 and expense
  // -6,000 show as 500, a net of 9,500, expenses of 6,000 and a profit of 3,500.
  auto contra_shown = figure(core::figure_neg(contra));
  auto net_income = figure(core::figure_add(income, contra));
  auto expense_shown = figure(core::figure_neg(expense));
  // A failure in any of the three steps is reported as money overflow.
  if (!contra_shown || !net_income || !expense_shown) return std::unexpected(money_overflow_error());
  auto profit = figure(core::figure_add(*net_income, expense));
  if (!profit) return std::unexpected(profit.error());
  // The ledger sum over codes 4000 and above is debit minus credit. Negating it gives the same
  // sign as the profit it is checked against.
  auto ledger = negated_ledger_sum(conn, LedgerCondition::income_and_expenses, range.from, range.to);
  if (!ledger) return std::unexpected(ledger.error());

  core::add_report_note(table, "إجمالي الإيرادات: " + core::dinar_text(income));
  core::add_report_note(table, "الخصومات والاسترجاعات: " + core::dinar_text(*contra_shown));
  core::add_report_note(table, "صافي الإيرادات: " + core::dinar_text(*net_income));
  core::add_report_note(table, "إجمالي المصروفات: " + core::dinar_text(*expense_shown));
  core::add_report_note(table, "صافي الربح: " + core::dinar_text(*profit));
  core::add_report_note(table, "الإيرادات بحسب الاستحقاق (ما فُوتر للطلاب في الفترة)، لا بحسب المقبوض.");
  core::add_report_note(table, core::ledger_check_note("الإيرادات ناقص المصروفات", *profit, *ledger));
  return table;
}

StoreResult<ReportTable> build_profit_by_group_report(Connection& conn, const core::ReportParams& params) {
  const core::DateRange range = core::report_range(params);
  ReportTable table = core::new_report_table(
      ReportKind::profit_by_group, core::report_period_text(range.from, range.to),
      {report_column("group", "المجموعة", ColumnKind::text), report_column("course", "الدورة", ColumnKind::text),
       report_column("income", "الإيراد", ColumnKind::money), report_column("discounts", "الخصومات", ColumnKind::money),
       report_column("net_income", "صافي الإيراد", ColumnKind::money),
       report_column("instructor_pay", "أجر المدرّب", ColumnKind::money),
       report_column("profit", "الربح", ColumnKind::money), report_column("margin", "الهامش", ColumnKind::percent)},
      params.generated_at);

  // Each group gets three sums. Income on 4100, 4150 and 4200 is credit minus debit, while 4500
  // and 4600 (as discounts) and 5100 (as instructor pay) are debit minus credit. Only lines
  // carrying a group id that joins class_group are counted. When a group id is given, ?3 restricts
  // the report to that group.
  auto groups =
      report_rows(conn,
                  "SELECT g.id, g.name, c.name, "
                  "coalesce(sum(CASE WHEN l.account_code IN (4100, 4150, 4200) THEN l.credit_dh - l.debit_dh END), 0), "
                  "coalesce(sum(CASE WHEN l.account_code IN (4500, 4600) THEN l.debit_dh - l.credit_dh END), 0), "
                  "coalesce(sum(CASE WHEN l.account_code = 5100 THEN l.debit_dh - l.credit_dh END), 0) "
                  "FROM journal_entry e CROSS JOIN journal_line l JOIN class_group g ON g.id = l.group_id "
                  "JOIN course c ON c.id = g.course_id "
                  "WHERE l.entry_id = e.id AND e.business_date BETWEEN ?1 AND ?2 "
                  "AND l.account_code IN (4100, 4150, 4200, 4500, 4600, 5100) "
                  "AND (?3 IS NULL OR g.id = ?3) GROUP BY g.id",
                  {core::format_date(range.from), core::format_date(range.to), params.group_id}, read_group_profit_row);
  if (!groups) return std::unexpected(groups.error());
  // Each entry points into *groups, which stays alive until the table is built below.
  std::vector<GroupFigures> figures;
  figures.reserve(groups->size());
  for (const GroupProfitRow& group : *groups) {
    auto computed = group_figures(group);
    if (!computed) return std::unexpected(computed.error());
    figures.push_back(*computed);
  }
  // Highest profit comes first. The stable sort keeps the query's order among groups with equal
  // profit.
  std::stable_sort(figures.begin(), figures.end(),
                   [](const GroupFigures& a, const GroupFigures& b) { return a.profit > b.profit; });
  for (const GroupFigures& group : figures) {
    table.rows.push_back(ReportRow{{"group", group.source->group_name},
                                   {"course", group.source->course_name},
                                   {"income", group.source->income},
                                   {"discounts", group.source->discounts},
                                   {"net_income", group.net_income},
                                   {"instructor_pay", group.source->instructor_pay},
                                   {"profit", group.profit},
                                   {"margin", group.margin}});
  }
  // Margin is left out of the totals, while every other money column is totalled.
  if (auto totals = set_totals(table, {"income", "discounts", "net_income", "instructor_pay", "profit"}); !totals) {
    return std::unexpected(totals.error());
  }
  core::add_report_note(table,
                        "الإيراد بحسب ما فُوتر لطلاب المجموعة في الفترة؛ المصروفات العامة (الإيجار، الكهرباء…) "
                        "ورواتب الموظفين غير موزّعة على المجموعات.");
  // The ledger condition covers grouped income on those codes across every group. The check is
  // therefore added only when the report is not filtered to one group.
  if (!params.group_id) {
    auto ledger = negated_ledger_sum(conn, LedgerCondition::group_income, range.from, range.to);
    if (!ledger) return std::unexpected(ledger.error());
    core::add_report_note(table,
                          core::ledger_check_note("إيرادات المجموعات", core::report_total(table, "income"), *ledger));
  }
  return table;
}

StoreResult<ReportTable> build_expenses_by_category_report(Connection& conn, const core::ReportParams& params) {
  const core::DateRange range = core::report_range(params);
  const std::string from = core::format_date(range.from);
  const std::string to = core::format_date(range.to);
  ReportTable table = core::new_report_table(
      ReportKind::expenses_by_category, core::report_period_text(range.from, range.to),
      {report_column("category", "البند", ColumnKind::text), report_column("code", "رقم الحساب", ColumnKind::text),
       report_column("count", "عدد المصروفات", ColumnKind::number),
       report_column("amount", "المبلغ", ColumnKind::money)},
      params.generated_at);

  // Lists every account of type expense that has lines in the range, with debit minus credit. The
  // subquery gives the category that names this account, or null when there is none.
  auto accounts = report_rows(conn,
                              "SELECT a.code, a.name_ar, "
                              "(SELECT c.id FROM expense_category c WHERE c.account_code = a.code), "
                              "coalesce(sum(l.debit_dh - l.credit_dh), 0) "
                              "FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id "
                              "JOIN account a ON a.code = l.account_code "
                              "WHERE a.type = 'expense' AND e.business_date BETWEEN ?1 AND ?2 "
                              "GROUP BY a.code ORDER BY a.code",
                              {from, to}, read_expense_account_row);
  if (!accounts) return std::unexpected(accounts.error());
  for (const ExpenseAccountRow& account : *accounts) {
    std::optional<std::int64_t> count;
    // Only accounts linked to a category get a count, made up of valid expenses of that category
    // in the range. Other accounts show an empty count cell.
    if (account.category_id) {
      auto counted = conn.query_int(
          "SELECT count(*) FROM expense WHERE category_id = ?1 AND status = 'valid' "
          "AND business_date BETWEEN ?2 AND ?3",
          {*account.category_id, from, to});
      if (!counted) return std::unexpected(counted.error());
      count = *counted;
    }
    // An account is skipped only when both its amount and its count are zero. A zero-amount
    // account that still has expenses is shown.
    if (account.amount == 0 && count.value_or(0) == 0) continue;
    table.rows.push_back(ReportRow{{"category", account.name_ar},
                                   {"code", std::to_string(account.code)},
                                   {"count", count ? ReportCell(*count) : ReportCell(std::monostate{})},
                                   {"amount", account.amount}});
  }
  if (auto totals = set_totals(table, {"count", "amount"}); !totals) return std::unexpected(totals.error());
  // The check selects lines by code 5000 and above, while the rows select accounts by type
  // 'expense'. Both are debit minus credit, so no negation is needed.
  auto ledger = ledger_sum(conn, LedgerCondition::expenses, range.from, range.to);
  if (!ledger) return std::unexpected(ledger.error());
  core::add_report_note(table,
                        "يشمل أجور المدرّبين (5100) ورواتب الموظفين (5300) وعجز الخزينة (5900) إن وُجدت، ليطابق "
                        "مجموع المصروفات في تقرير الإيرادات والمصروفات.");
  core::add_report_note(table, core::ledger_check_note("المصروفات 5xxx", core::report_total(table, "amount"), *ledger));
  return table;
}

StoreResult<ReportTable> build_fee_items_income_report(Connection& conn, const core::ReportParams& params) {
  const core::DateRange range = core::report_range(params);
  ReportTable table = core::new_report_table(
      ReportKind::fee_items_income, core::report_period_text(range.from, range.to),
      {report_column("item", "البند", ColumnKind::text), report_column("count", "العدد", ColumnKind::number),
       report_column("amount", "المبلغ", ColumnKind::money)},
      params.generated_at);

  // Groups code 4200 lines by fee item, and lines with no fee item form one group under the
  // fallback name. The count is entries with a credit line minus entries with a debit line, so
  // three charges and one reversal in range give 2. Items are ordered by amount, highest first.
  auto items = report_rows(conn,
                           "SELECT coalesce(fi.name, 'بنود أخرى'), "
                           "count(DISTINCT CASE WHEN l.credit_dh > 0 THEN l.entry_id END) - "
                           "count(DISTINCT CASE WHEN l.debit_dh > 0 THEN l.entry_id END), "
                           "coalesce(sum(l.credit_dh - l.debit_dh), 0) "
                           "FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id "
                           "LEFT JOIN fee_item fi ON fi.id = l.fee_item_id "
                           "WHERE l.account_code = 4200 AND e.business_date BETWEEN ?1 AND ?2 "
                           "GROUP BY l.fee_item_id ORDER BY 3 DESC",
                           {core::format_date(range.from), core::format_date(range.to)}, read_fee_item_income_row);
  if (!items) return std::unexpected(items.error());
  for (const FeeItemIncomeRow& item : *items) {
    // The query's coalesce already supplies a name, so the empty-string fallback applies only if
    // the read yields no value.
    table.rows.push_back(ReportRow{{"item", item.item.value_or("")}, {"count", item.count}, {"amount", item.amount}});
  }
  if (auto totals = set_totals(table, {"count", "amount"}); !totals) return std::unexpected(totals.error());
  // Negation turns the ledger's debit minus credit into credit minus debit, the same sign as the
  // amount column.
  auto ledger = negated_ledger_sum(conn, LedgerCondition::fee_items, range.from, range.to);
  if (!ledger) return std::unexpected(ledger.error());
  core::add_report_note(table,
                        core::ledger_check_note("الرسوم الإضافية 4200", core::report_total(table, "amount"), *ledger));
  return table;
}

}  // namespace zuvo::store
