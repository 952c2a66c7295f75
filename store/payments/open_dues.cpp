// A student's open instalments, oldest first.
#include "store/payments/open_dues.h"

#include "store/connection.h"
#include "store/dates.h"

namespace zuvo::store {

StoreResult<std::vector<core::OpenDue>> open_installments(Connection& conn, std::string_view student_id) {
  struct Stored {
    std::string id;
    std::string due_date;
    core::Dirhams open;
    std::string label;
  };
  // installment_paid supplies each instalment's amount and paid sums. Only instalments with amount
  // > paid are kept, and the difference is the open amount. Example: amount 1000 and paid 400
  // leave 600 open. Ties on due date are ordered by id.
  auto rows = conn.query(
      "SELECT k.installment_id, k.due_date, k.amount_dh - k.paid_dh, i.label_ar FROM installment_paid k "
      "JOIN installment i ON i.id = k.installment_id "
      "WHERE k.student_id = ?1 AND k.amount_dh > k.paid_dh ORDER BY k.due_date, k.installment_id",
      {student_id}, [](Row& row) {
        return Stored{row.text(0), row.text(1), row.dirhams(2), row.text(3)};
      });
  if (!rows) return std::unexpected(money_overflow_or(rows.error()));
  std::vector<core::OpenDue> dues;
  dues.reserve(rows->size());
  for (Stored& stored : *rows) {
    // A stored due date that does not parse fails the whole call instead of being skipped.
    auto due = parse_store_date(stored.due_date);
    if (!due) return std::unexpected(due.error());
    dues.push_back(core::OpenDue{std::move(stored.id), *due, stored.open, std::move(stored.label)});
  }
  return dues;
}

}  // namespace zuvo::store
