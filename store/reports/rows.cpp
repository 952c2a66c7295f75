// Reading report rows by position with strict types, one reader per report statement.
#include "store/reports/rows.h"

#include "core/text.h"
#include "store/connection.h"
#include "store/students/students.h"

namespace zuvo::store {
namespace {

// Reads a whole record with `fill`, or gives the first failing column.
template <class R, class F>
RowRead<R> read_record(const Row& row, F fill) {
  // StrictRow keeps only the first failure, and later reads give empty values, so fill runs to its
  // end and the error is checked once afterwards. On failure the half-filled record is dropped.
  StrictRow strict(row);
  R record;
  fill(strict, record);
  if (strict.error()) return std::unexpected(*strict.error());
  return record;
}

}  // namespace

// The position is always part of the message. For example, a real found in column 3 named "amount"
// reads "report row: stored real at column 3 (amount)". An engine error returns its stored message
// unchanged.
std::string RowReadError::text() const {
  const std::string at = " at column " + std::to_string(position);
  switch (kind) {
    case Kind::missing_column: return "report row: no column" + at;
    case Kind::wrong_type: return "report row: stored " + stored_type + at + " (" + column + ")";
    case Kind::invalid_utf8: return "report row: text that is not UTF-8" + at;
    case Kind::engine: break;
  }
  return message;
}

// A Sqlite-kind error gives the engine's own text, and any other kind gives its display text.
RowReadError engine_read_error(const StoreError& error) {
  RowReadError out;
  out.kind = RowReadError::Kind::engine;
  out.message = error.kind() == StoreError::Kind::Sqlite ? error.engine().message : error.display();
  return out;
}

// The message becomes a binding error, and money_overflow_or then turns an engine's integer
// overflow into the money overflow refusal.
StoreError row_read_store_error(const RowReadError& error) {
  return money_overflow_or(StoreError::sqlite(binding_error(error.text())));
}

// Once a failure is held, the row is not touched again and the caller gets no cell. A position
// with no column records missing_column.
std::optional<StoredCell> StrictRow::cell(int position) {
  if (error_) return std::nullopt;
  auto stored = row_.stored(position);
  if (!stored) fail({RowReadError::Kind::missing_column, position, {}, {}, {}});
  return stored;
}

// Only the first failure is kept, so the error names the earliest column that failed in read
// order.
void StrictRow::fail(RowReadError error) {
  if (!error_) error_ = std::move(error);
}

// Only a stored integer is accepted. A real, text or NULL records wrong_type and yields 0.
std::int64_t StrictRow::integer(int position) {
  auto stored = cell(position);
  if (!stored) return 0;
  if (stored->type != StoredCell::Type::integer) {
    fail({RowReadError::Kind::wrong_type,
          position,
          std::string(stored->column_name),
          std::string(stored_type_name(stored->type)),
          {}});
    return 0;
  }
  return stored->integer;
}

// NULL is a wrong_type failure here. optional_text is the reader that allows it.
std::string StrictRow::text(int position) {
  auto stored = cell(position);
  if (!stored) return {};
  return text_of(position, *stored);
}

std::string StrictRow::text_of(int position, const StoredCell& stored) {
  if (stored.type != StoredCell::Type::text) {
    fail({RowReadError::Kind::wrong_type,
          position,
          std::string(stored.column_name),
          std::string(stored_type_name(stored.type)),
          {}});
    return {};
  }
  // The UTF-8 check runs only after the type check passes, so a blob is reported as a wrong type,
  // not as bad text.
  if (!core::is_valid_utf8(stored.text)) {
    fail({RowReadError::Kind::invalid_utf8, position, {}, {}, {}});
    return {};
  }
  return std::string(stored.text);
}

// NULL gives an absent value with no error. Any other non-text type still fails through text_of.
std::optional<std::string> StrictRow::optional_text(int position) {
  auto stored = cell(position);
  if (!stored || stored->type == StoredCell::Type::null) return std::nullopt;
  return text_of(position, *stored);
}

RowRead<MoneyAccountRow> read_money_account_row(const Row& row) {
  return read_record<MoneyAccountRow>(row, [](StrictRow& r, MoneyAccountRow& out) {
    out.id = r.text(0);
    out.kind = r.text(1);
    out.name = r.text(2);
    // The flag is read as a whole number, so a stored boolean must be an integer 0 or 1.
    out.active = r.integer(3);
  });
}

RowRead<AccountSumRow> read_account_sum_row(const Row& row) {
  return read_record<AccountSumRow>(row, [](StrictRow& r, AccountSumRow& out) {
    out.code = r.integer(0);
    out.name_ar = r.text(1);
    out.type = r.text(2);
    out.amount = r.integer(3);
  });
}

RowRead<GroupProfitRow> read_group_profit_row(const Row& row) {
  return read_record<GroupProfitRow>(row, [](StrictRow& r, GroupProfitRow& out) {
    out.group_id = r.text(0);
    out.group_name = r.text(1);
    out.course_name = r.text(2);
    out.income = r.integer(3);
    out.discounts = r.integer(4);
    out.instructor_pay = r.integer(5);
  });
}

RowRead<ExpenseAccountRow> read_expense_account_row(const Row& row) {
  return read_record<ExpenseAccountRow>(row, [](StrictRow& r, ExpenseAccountRow& out) {
    out.code = r.integer(0);
    out.name_ar = r.text(1);
    // NULL when the expense account has no category.
    out.category_id = r.optional_text(2);
    out.amount = r.integer(3);
  });
}

RowRead<FeeItemIncomeRow> read_fee_item_income_row(const Row& row) {
  return read_record<FeeItemIncomeRow>(row, [](StrictRow& r, FeeItemIncomeRow& out) {
    // NULL stands for the lines without a fee item.
    out.item = r.optional_text(0);
    out.count = r.integer(1);
    out.amount = r.integer(2);
  });
}

RowRead<DiscountRow> read_discount_row(const Row& row) {
  return read_record<DiscountRow>(row, [](StrictRow& r, DiscountRow& out) {
    out.date = r.text(0);
    out.student = r.text(1);
    out.label = r.text(2);
    out.gross = r.integer(3);
    out.discount = r.integer(4);
    out.reason = r.optional_text(5);
    out.requested_by = r.optional_text(6);
    out.approved_by = r.optional_text(7);
  });
}

RowRead<RefundRow> read_refund_row(const Row& row) {
  return read_record<RefundRow>(row, [](StrictRow& r, RefundRow& out) {
    out.date = r.text(0);
    // The entries read from 4600 lines may carry no student, so this column may be NULL.
    out.student = r.optional_text(1);
    out.memo = r.text(2);
    out.amount = r.integer(3);
  });
}

RowRead<VoidedReceiptRow> read_voided_receipt_row(const Row& row) {
  return read_record<VoidedReceiptRow>(row, [](StrictRow& r, VoidedReceiptRow& out) {
    out.serial = r.text(0);
    out.receipt_date = r.text(1);
    out.student = r.text(2);
    out.amount = r.integer(3);
    out.void_date = r.text(4);
    out.reason = r.optional_text(5);
    out.requested_by = r.optional_text(6);
    out.approved_by = r.optional_text(7);
  });
}

RowRead<OpenInstallmentRow> read_open_installment_row(const Row& row) {
  return read_record<OpenInstallmentRow>(row, [](StrictRow& r, OpenInstallmentRow& out) {
    out.student_id = r.text(0);
    out.student = r.text(1);
    out.phone = r.text(2);
    out.due_date = r.text(3);
    out.remaining = r.integer(4);
  });
}

RowRead<UnpaidMonthRow> read_unpaid_month_row(const Row& row) {
  return read_record<UnpaidMonthRow>(row, [](StrictRow& r, UnpaidMonthRow& out) {
    // NULL when the instalment names no month.
    out.period_month = r.optional_text(0);
    out.student = r.text(1);
    out.phone = r.text(2);
    out.group_id = r.text(3);
    out.amount = r.integer(4);
    out.paid = r.integer(5);
    out.due_date = r.text(6);
  });
}

// A failure on group_id fails the whole row. The label is read on a separate StrictRow, so a bad
// label is stored in the record as its own failure, and only the rows that show it fail later.
RowRead<GroupLabelRow> read_group_label_row(const Row& row) {
  auto group = read_record<GroupLabelRow>(row, [](StrictRow& r, GroupLabelRow& out) { out.group_id = r.text(0); });
  if (!group) return group;
  StrictRow label(row);
  group->label = label.text(1);
  if (label.error()) group->label = std::unexpected(*label.error());
  return group;
}

// The columns follow the enrollments statement's select order: course, groups, new, active, left.
RowRead<CourseEnrollmentRow> read_course_enrollment_row(const Row& row) {
  return read_record<CourseEnrollmentRow>(row, [](StrictRow& r, CourseEnrollmentRow& out) {
    out.course = r.text(0);
    out.groups = r.integer(1);
    out.new_count = r.integer(2);
    out.active = r.integer(3);
    out.left = r.integer(4);
  });
}

}  // namespace zuvo::store
