// The report kinds table, the period rules and texts, the table helpers and checked totals.
#include "core/report_table.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/permissions.h"

namespace zuvo::core {
namespace {

// Entries must stay in ReportKind order because report_kind_info indexes this array by the enum's
// number. A misplaced entry would hand back another kind's title, permission and period rule.
constexpr std::array<ReportKindInfo, kReportKindCount> kKinds = {{
    {ReportKind::daily_cash, "daily_cash", "تقرير الخزينة اليومي", perm::reports_daily, PeriodRule::one_day},
    {ReportKind::income_expense, "income_expense", "الإيرادات والمصروفات", perm::reports_financial, PeriodRule::range},
    {ReportKind::profit_by_group, "profit_by_group", "الربح حسب المجموعة", perm::reports_financial, PeriodRule::range},
    {ReportKind::expenses_by_category, "expenses_by_category", "المصروفات حسب البند", perm::reports_financial,
     PeriodRule::range},
    {ReportKind::fee_items_income, "fee_items_income", "إيرادات الرسوم الإضافية", perm::reports_financial,
     PeriodRule::range},
    {ReportKind::discounts, "discounts", "الخصومات الممنوحة", perm::reports_financial, PeriodRule::range},
    {ReportKind::refunds, "refunds", "الاسترجاعات", perm::reports_financial, PeriodRule::range},
    {ReportKind::voided_receipts, "voided_receipts", "الإيصالات الملغاة", perm::reports_financial, PeriodRule::range},
    {ReportKind::dues_ageing, "dues_ageing", "المستحقات المتأخرة", perm::reports_daily, PeriodRule::as_of},
    {ReportKind::unpaid_months, "unpaid_months", "الرسوم الشهرية غير المدفوعة", perm::reports_daily, PeriodRule::as_of},
    {ReportKind::enrollments, "enrollments", "التسجيلات", perm::reports_daily, PeriodRule::range},
    {ReportKind::instructor_dues, "instructor_dues", "المستحقات والأجور", perm::reports_staff, PeriodRule::today},
    {ReportKind::balances, "balances", "الأرصدة", perm::reports_financial, PeriodRule::as_of},
}};

// Entries follow ColumnKind's order; enum_text and parse_enum convert by index.
constexpr std::array<std::string_view, 5> kColumnKindNames = {"text", "money", "number", "date", "percent"};

// Lets lower_bound compare a stored key with a string_view byte by byte without building a
// std::string.
bool key_before(const ReportRow::Cell& cell, std::string_view key) { return std::string_view(cell.first) < key; }

// %02u pads to two digits, so 3 gives "03".
std::string two_digits(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02u", value);
  return buffer;
}

}  // namespace

ReportRow::ReportRow(std::initializer_list<Cell> cells) {
  cells_.reserve(cells.size());
  // Going through set keeps the cells sorted whatever the list order, and a repeated key keeps its
  // last value.
  for (const Cell& cell : cells) set(cell.first, cell.second);
}

std::vector<ReportRow::Cell>::iterator ReportRow::lower_bound(std::string_view key) {
  return std::lower_bound(cells_.begin(), cells_.end(), key, key_before);
}

void ReportRow::set(std::string_view key, ReportCell value) { (*this)[key] = std::move(value); }

ReportCell& ReportRow::operator[](std::string_view key) {
  // Rows are mostly built in key order, so a new key usually goes at the end.
  if (cells_.empty() || std::string_view(cells_.back().first) < key) {
    return cells_.emplace_back(std::string(key), ReportCell{}).second;
  }
  auto at = lower_bound(key);
  // Inserting at the lower_bound position keeps keys ascending. An existing key is reused rather
  // than duplicated, and a new cell starts as monostate.
  if (at == cells_.end() || at->first != key) at = cells_.emplace(at, std::string(key), ReportCell{});
  return at->second;
}

ReportRow::const_iterator ReportRow::find(std::string_view key) const {
  auto at = std::lower_bound(cells_.begin(), cells_.end(), key, key_before);
  // lower_bound only gives the first key not below `key`, so anything but an exact match counts as
  // absent.
  return at != cells_.end() && at->first == key ? at : cells_.end();
}

const ReportCell* RowCells::of(const ReportRow& row, std::size_t index) {
  const std::string_view key = keys_[index];
  std::size_t& place = places_[index];
  // The place the key held in the earlier row is tried first. Both the bound and the key are
  // checked, since rows may differ in size or layout.
  if (place < row.size() && row.begin()[static_cast<std::ptrdiff_t>(place)].first == key) {
    return &row.begin()[static_cast<std::ptrdiff_t>(place)].second;
  }
  auto found = row.find(key);
  if (found == row.end()) return nullptr;
  // The found position is remembered for the next row; a missing key leaves the old place
  // unchanged.
  place = static_cast<std::size_t>(found - row.begin());
  return &found->second;
}

const std::array<ReportKindInfo, kReportKindCount>& report_kinds() { return kKinds; }

// There is no bounds check, so `kind` must be one of the thirteen enumerators.
const ReportKindInfo& report_kind_info(ReportKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

std::optional<ReportKind> report_kind_from_name(std::string_view name) {
  for (const ReportKindInfo& info : kKinds) {
    if (info.name == name) return info.kind;
  }
  return std::nullopt;
}

std::string_view enum_text(ReportKind kind) { return report_kind_info(kind).name; }

bool parse_enum(std::string_view text, ReportKind& out) {
  auto kind = report_kind_from_name(text);
  if (!kind) return false;
  out = *kind;
  return true;
}

std::string_view enum_text(ColumnKind kind) { return kColumnKindNames[static_cast<std::size_t>(kind)]; }

bool parse_enum(std::string_view text, ColumnKind& out) {
  for (std::size_t i = 0; i < kColumnKindNames.size(); ++i) {
    if (kColumnKindNames[i] == text) {
      out = static_cast<ColumnKind>(i);
      return true;
    }
  }
  return false;
}

CalendarDate report_day(const ReportParams& params) {
  // The date wins over `to` here, while report_range prefers `to` over the date.
  if (params.date) return *params.date;
  if (params.to) return *params.to;
  return params.today;
}

DateRange report_range(const ReportParams& params) {
  CalendarDate to = params.to ? *params.to : params.date ? *params.date : params.today;
  // Without `from` the range opens on the 1st of to's month, so a `to` on the 15th covers days 1
  // through 15.
  CalendarDate from = params.from ? *params.from : CalendarDate{to.year, to.month, 1};
  // A `from` later than `to` reverses the range instead of being refused.
  if (from > to) std::swap(from, to);
  return {from, to};
}

std::string slash_date(const CalendarDate& date) {
  std::string year = format_date(date);
  // Cutting the last six characters removes "-MM-DD".
  year = year.substr(0, year.size() - 6);  // the year part of YYYY-MM-DD, sign and width kept
  // Day 5 of month 3 gives "05/03/" followed by the year.
  return two_digits(date.day) + "/" + two_digits(date.month) + "/" + year;
}

std::string report_period_text(const CalendarDate& start, const CalendarDate& end) {
  if (start == end) return "يوم " + slash_date(start);
  return "من " + slash_date(start) + " إلى " + slash_date(end);
}

std::string as_of_text(const CalendarDate& day) { return "حتى " + slash_date(day); }

ReportTable new_report_table(ReportKind kind, std::optional<std::string> subtitle, std::vector<ReportColumn> columns,
                             std::string generated_at) {
  ReportTable table;
  table.kind = kind;
  table.title = std::string(report_kind_info(kind).title);
  table.subtitle = std::move(subtitle);
  table.columns = std::move(columns);
  table.generated_at = std::move(generated_at);
  return table;
}

ReportColumn report_column(std::string_view key, std::string_view label, ColumnKind kind) {
  return ReportColumn{std::string(key), std::string(label), kind};
}

MoneyResult<void> set_report_totals(ReportTable& table, std::initializer_list<std::string_view> keys) {
  // The totals map is created even when the table has no rows; every key then totals 0.
  if (!table.totals) table.totals.emplace();
  // The views point into the caller's initializer_list strings, which live until this call
  // returns.
  RowCells cells{std::vector<std::string_view>(keys)};
  std::vector<std::int64_t> totals(keys.size(), 0);
  for (const ReportRow& row : table.rows) {
    for (std::size_t i = 0; i < totals.size(); ++i) {
      const ReportCell* cell = cells.of(row, i);
      // Only whole-number cells count; null and text cells are skipped.
      const auto* number = cell == nullptr ? nullptr : std::get_if<std::int64_t>(cell);
      if (number == nullptr) continue;
      auto sum = figure_add(totals[i], *number);
      // On overflow the map stays created, but none of this call's sums are written.
      if (!sum) return std::unexpected(sum.error());
      totals[i] = *sum;
    }
  }
  std::size_t i = 0;
  // insert_or_assign replaces an earlier total under the same key and leaves other keys in place.
  for (std::string_view key : keys) table.totals->insert_or_assign(std::string(key), totals[i++]);
  return {};
}

std::int64_t report_total(const ReportTable& table, std::string_view key) {
  if (!table.totals) return 0;
  // The map is keyed by std::string with the default comparator, so the lookup builds a
  // std::string.
  auto found = table.totals->find(std::string(key));
  // A missing key reads as 0, the same as a zero sum.
  return found == table.totals->end() ? 0 : found->second;
}

void add_report_note(ReportTable& table, std::string text) { table.notes.push_back(std::move(text)); }

std::string dinar_text(std::int64_t amount_dh) { return money_text(Dirhams(amount_dh)) + " د.ل"; }

std::string ledger_check_note(std::string_view label, std::int64_t report_dh, std::int64_t ledger_dh) {
  std::string note;
  // Compares raw dirham amounts, so any difference at all gives the mismatch wording.
  if (report_dh == ledger_dh) {
    note.append("يطابق دفتر الأستاذ (").append(label).append("): نعم — ").append(dinar_text(report_dh));
  } else {
    note.append("لا يطابق دفتر الأستاذ (")
        .append(label)
        .append("): التقرير ")
        .append(dinar_text(report_dh))
        .append(" والدفتر ")
        .append(dinar_text(ledger_dh));
  }
  return note;
}

MoneyResult<std::int64_t> figure_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  // The builtin reports overflow and stores the wrapped result in `out`; that result is discarded.
  if (__builtin_add_overflow(a, b, &out)) return std::unexpected(MoneyOverflow{});
  return out;
}

MoneyResult<std::int64_t> figure_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return std::unexpected(MoneyOverflow{});
  return out;
}

// Only INT64_MIN fails, since 0 minus it leaves the 64-bit range.
MoneyResult<std::int64_t> figure_neg(std::int64_t a) { return figure_sub(0, a); }

}  // namespace zuvo::core
