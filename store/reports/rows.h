// The strict row readers of the report statements: each turns one result row into one typed
// record, reading its columns by position with no conversion between stored types (a NULL where
// text is required, a real where a whole number is required, text that is not UTF-8: each is a
// read error naming the position), and `collect_report_rows` runs a reader over every row of a
// statement in order, stopping at the first failure. The readers compute nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/connection.h"
#include "store/store_error.h"

namespace zuvo::store {

// Why a row could not be read.
struct RowReadError {
  enum class Kind { missing_column, wrong_type, invalid_utf8, engine };
  Kind kind = Kind::engine;
  int position = 0;
  std::string column;       // wrong_type: the result column's name
  std::string stored_type;  // wrong_type: "null", "integer", "real", "text" or "blob"
  std::string message;      // engine: the engine's text

  std::string text() const;
};

// The reading of one row, column by column; the first failure is kept and later reads give
// empty values.
class StrictRow {
 public:
  explicit StrictRow(const Row& row) : row_(row) {}
  std::int64_t integer(int position);
  std::string text(int position);
  std::optional<std::string> optional_text(int position);
  const std::optional<RowReadError>& error() const { return error_; }

 private:
  std::optional<StoredCell> cell(int position);
  std::string text_of(int position, const StoredCell& stored);
  void fail(RowReadError error);
  const Row& row_;
  std::optional<RowReadError> error_;
};

template <class R>
using RowRead = std::expected<R, RowReadError>;

// A failure of the engine while stepping, as a read error.
RowReadError engine_read_error(const StoreError& error);

// daily_cash: every active account and every inactive one with journal lines.
struct MoneyAccountRow {
  std::string id;
  std::string kind;
  std::string name;
  std::int64_t active = 0;
};
// income_expense: one account of code 4000 or more, credit minus debit in the range.
struct AccountSumRow {
  std::int64_t code = 0;
  std::string name_ar;
  std::string type;
  std::int64_t amount = 0;
};
// profit_by_group: one class group's income, discounts and refunds, and instructor pay.
struct GroupProfitRow {
  std::string group_id;
  std::string group_name;
  std::string course_name;
  std::int64_t income = 0;
  std::int64_t discounts = 0;
  std::int64_t instructor_pay = 0;
};
// expenses_by_category: one expense account, debit minus credit in the range.
struct ExpenseAccountRow {
  std::int64_t code = 0;
  std::string name_ar;
  std::optional<std::string> category_id;
  std::int64_t amount = 0;
};
// fee_items_income: one fee item (or the lines without one).
struct FeeItemIncomeRow {
  std::optional<std::string> item;
  std::int64_t count = 0;
  std::int64_t amount = 0;
};
// discounts: one discounted charge.
struct DiscountRow {
  std::string date;
  std::string student;
  std::string label;
  std::int64_t gross = 0;
  std::int64_t discount = 0;
  std::optional<std::string> reason;
  std::optional<std::string> requested_by;
  std::optional<std::string> approved_by;
};
// refunds: one credit refund, or one entry with lines on 4600.
struct RefundRow {
  std::string date;
  std::optional<std::string> student;
  std::string memo;
  std::int64_t amount = 0;
};
// voided_receipts: one voided payment.
struct VoidedReceiptRow {
  std::string serial;
  std::string receipt_date;
  std::string student;
  std::int64_t amount = 0;
  std::string void_date;
  std::optional<std::string> reason;
  std::optional<std::string> requested_by;
  std::optional<std::string> approved_by;
};
// dues_ageing: one open instalment.
struct OpenInstallmentRow {
  std::string student_id;
  std::string student;
  std::string phone;
  std::string due_date;
  std::int64_t remaining = 0;
};
// unpaid_months: one open instalment of a monthly fee, with its enrolment's group.
struct UnpaidMonthRow {
  std::optional<std::string> period_month;
  std::string student;
  std::string phone;
  std::string group_id;
  std::int64_t amount = 0;
  std::int64_t paid = 0;
  std::string due_date;
};
// unpaid_months: one class group with its course, labelled "course — group". A label that is
// not UTF-8 is kept as its failure, so only the rows that show it fail.
struct GroupLabelRow {
  std::string group_id;
  RowRead<std::string> label;
};
// enrollments: one course's enrolments created in the range.
struct CourseEnrollmentRow {
  std::string course;
  std::int64_t groups = 0;
  std::int64_t new_count = 0;
  std::int64_t active = 0;
  std::int64_t left = 0;
};

RowRead<MoneyAccountRow> read_money_account_row(const Row& row);
RowRead<AccountSumRow> read_account_sum_row(const Row& row);
RowRead<GroupProfitRow> read_group_profit_row(const Row& row);
RowRead<ExpenseAccountRow> read_expense_account_row(const Row& row);
RowRead<FeeItemIncomeRow> read_fee_item_income_row(const Row& row);
RowRead<DiscountRow> read_discount_row(const Row& row);
RowRead<RefundRow> read_refund_row(const Row& row);
RowRead<VoidedReceiptRow> read_voided_receipt_row(const Row& row);
RowRead<OpenInstallmentRow> read_open_installment_row(const Row& row);
RowRead<UnpaidMonthRow> read_unpaid_month_row(const Row& row);
RowRead<GroupLabelRow> read_group_label_row(const Row& row);
RowRead<CourseEnrollmentRow> read_course_enrollment_row(const Row& row);

// Prepares and binds `sql`, reads every row with `reader` in row order and releases the
// statement; the first read error or engine error ends it and the records read so far are
// dropped.
template <class R>
std::expected<std::vector<R>, RowReadError> collect_report_rows(Connection& conn, std::string_view sql, Params params,
                                                                RowRead<R> (*reader)(const Row&)) {
  std::vector<R> records;
  std::optional<RowReadError> failed;
  auto stepped = conn.each_row(sql, params, [&](Row& row) {
    if (failed) return;
    auto record = reader(row);
    if (!record) {
      failed = record.error();
      row.stop(binding_error(failed->text()));
      return;
    }
    records.push_back(std::move(*record));
  });
  if (failed) return std::unexpected(std::move(*failed));
  if (!stepped) return std::unexpected(engine_read_error(stepped.error()));
  return records;
}

// A read error as the database failure that ends a report (an engine's "integer overflow" of a
// sum as the money overflow refusal).
StoreError row_read_store_error(const RowReadError& error);

}  // namespace zuvo::store
