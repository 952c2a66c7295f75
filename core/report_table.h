// One computed report and the rules every report shares: the thirteen kinds with their wire
// names, titles, permission keys and period rules; the table of columns, rows, totals and notes;
// the period a request stands for and its Arabic text; totals and figures in checked arithmetic
// (a sum that leaves the 64-bit range is "money overflow", never a wrapped figure); and the
// wording of the notes that hold a report figure against the ledger. Pure; no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"

namespace zuvo::core {

// The kinds in their fixed order: the number is the lookup order of a name and the index of
// its title.
enum class ReportKind : std::uint8_t {
  daily_cash,
  income_expense,
  profit_by_group,
  expenses_by_category,
  fee_items_income,
  discounts,
  refunds,
  voided_receipts,
  dues_ageing,
  unpaid_months,
  enrollments,
  instructor_dues,
  balances,
};
inline constexpr std::size_t kReportKindCount = 13;

// How a kind turns the request's dates into its period.
enum class PeriodRule {
  one_day,  // `date`, else `to`, else today
  range,    // `from`..`to` (see report_range)
  as_of,    // `date`, else `to`, else today
  today,    // always today
};

struct ReportKindInfo {
  ReportKind kind;
  std::string_view name;        // the wire name
  std::string_view title;       // the table's Arabic title
  std::string_view permission;  // the key a user must hold to run it
  PeriodRule period;
};

const std::array<ReportKindInfo, kReportKindCount>& report_kinds();
const ReportKindInfo& report_kind_info(ReportKind kind);
// Exact comparison with the wire names, letter case included.
std::optional<ReportKind> report_kind_from_name(std::string_view name);
std::string_view enum_text(ReportKind kind);
bool parse_enum(std::string_view text, ReportKind& out);

enum class ColumnKind : std::uint8_t { text, money, number, date, percent };
std::string_view enum_text(ColumnKind kind);
bool parse_enum(std::string_view text, ColumnKind& out);

// A cell: null, a whole number (dirhams, a count or basis points, by its column) or a text.
using ReportCell = std::variant<std::monostate, std::int64_t, std::string>;
// One row: cells by column key, kept in ascending byte order of the key. Held flat (a row has a
// handful of cells), so a report of many rows costs one allocation per row, not one per cell.
class ReportRow {
 public:
  using Cell = std::pair<std::string, ReportCell>;
  using const_iterator = std::vector<Cell>::const_iterator;

  ReportRow() = default;
  ReportRow(std::initializer_list<Cell> cells);

  // Sets the cell under `key`, replacing an earlier one.
  void set(std::string_view key, ReportCell value);
  ReportCell& operator[](std::string_view key);
  // The cell under `key`, or end().
  const_iterator find(std::string_view key) const;
  const_iterator begin() const { return cells_.begin(); }
  const_iterator end() const { return cells_.end(); }
  std::size_t size() const { return cells_.size(); }
  void reserve(std::size_t count) { cells_.reserve(count); }

 private:
  std::vector<Cell>::iterator lower_bound(std::string_view key);
  std::vector<Cell> cells_;
};
using ReportTotals = std::map<std::string, std::int64_t>;

// Finds the cells of a fixed list of keys in row after row. A report's rows mostly hold the same
// keys, so each key is first looked for where it stood in the row before, and searched for only
// when it is not there.
class RowCells {
 public:
  explicit RowCells(std::vector<std::string_view> keys) : keys_(std::move(keys)), places_(keys_.size(), 0) {}
  // The cell under the `index`th key in `row`, or null.
  const ReportCell* of(const ReportRow& row, std::size_t index);

 private:
  std::vector<std::string_view> keys_;
  std::vector<std::size_t> places_;
};

struct ReportColumn {
  std::string key;
  std::string label;
  ColumnKind kind = ColumnKind::text;
};

struct ReportTable {
  ReportKind kind = ReportKind::daily_cash;
  std::string title;
  std::optional<std::string> subtitle;
  std::vector<ReportColumn> columns;
  std::vector<ReportRow> rows;
  std::optional<ReportTotals> totals;
  std::vector<std::string> notes;
  std::string generated_at;
};

// A checked request: the moment it was taken, today's business date and the parsed parameters.
struct ReportParams {
  std::string generated_at;
  std::optional<std::string> group_id;
  CalendarDate today;
  std::optional<CalendarDate> from;
  std::optional<CalendarDate> to;
  std::optional<CalendarDate> date;

  friend bool operator==(const ReportParams&, const ReportParams&) = default;
};

struct DateRange {
  CalendarDate from;
  CalendarDate to;
};
// The day of a one-day or as-of kind: `date`, else `to`, else today.
CalendarDate report_day(const ReportParams& params);
// The range of a range kind: `to` (else `date`, else today) and `from` (else the first day of
// that month), swapped when `from` is later.
DateRange report_range(const ReportParams& params);

// DD/MM/YYYY.
std::string slash_date(const CalendarDate& date);
// "يوم {day}" for one day, else "من {start} إلى {end}".
std::string report_period_text(const CalendarDate& start, const CalendarDate& end);
// "حتى {day}".
std::string as_of_text(const CalendarDate& day);

ReportTable new_report_table(ReportKind kind, std::optional<std::string> subtitle, std::vector<ReportColumn> columns,
                             std::string generated_at);
ReportColumn report_column(std::string_view key, std::string_view label, ColumnKind kind);

// For each key, the sum of the whole-number cells under it over all rows (0 when there are
// none), replacing an earlier total; creates the totals map. Fails on a sum beyond 64 bits.
MoneyResult<void> set_report_totals(ReportTable& table, std::initializer_list<std::string_view> keys);
// The total under `key`, 0 when the table has no totals or no such key.
std::int64_t report_total(const ReportTable& table, std::string_view key);
void add_report_note(ReportTable& table, std::string text);

// "يطابق دفتر الأستاذ ({label}): نعم — {amount}" when equal, else "لا يطابق دفتر الأستاذ
// ({label}): التقرير {report} والدفتر {ledger}"; amounts as money_text and " د.ل".
std::string ledger_check_note(std::string_view label, std::int64_t report_dh, std::int64_t ledger_dh);
// money_text followed by " د.ل".
std::string dinar_text(std::int64_t amount_dh);

// Report figures in checked 64-bit arithmetic.
MoneyResult<std::int64_t> figure_add(std::int64_t a, std::int64_t b);
MoneyResult<std::int64_t> figure_sub(std::int64_t a, std::int64_t b);
MoneyResult<std::int64_t> figure_neg(std::int64_t a);

}  // namespace zuvo::core
