// Reading receipts and building their views.
#include "store/payments/receipts.h"

#include "core/text.h"
#include "store/connection.h"
#include "store/money_overflow.h"
#include "store/students/students.h"

namespace zuvo::store {
namespace {

// Shown as the description when no allocation line has a label, as for a payment that went wholly
// to advance credit.
constexpr std::string_view kAdvanceCreditText = "رصيد مقدّم";

// Keeps only the lines that carry a label, joined in their stored order. For example, labels A,
// none and B give "A، B".
std::string description_of(const std::vector<ReceiptLine>& lines) {
  std::vector<std::string> labels;
  for (const ReceiptLine& line : lines) {
    if (line.label) labels.push_back(*line.label);
  }
  std::string joined = core::join_with_arabic_comma(labels);
  return joined.empty() ? std::string(kAdvanceCreditText) : joined;
}

}  // namespace

// The inner joins make a payment without its document or student read as none. The left join with
// coalesce gives an empty issuer name when there is no staff row. Column order must match
// ReceiptRow's field order.
StoreResult<std::optional<ReceiptRow>> load_receipt_row(Connection& conn, std::string_view payment_id) {
  return conn.query_one(
      "SELECT p.id, d.display_no, p.received_at, p.student_id, s.full_name, p.amount_dh, p.method, p.transfer_ref, "
      "p.status, p.credit_dh, d.payload, coalesce(u.full_name, '') FROM payment p "
      "JOIN document d ON d.id = p.document_id JOIN student s ON s.id = p.student_id "
      "LEFT JOIN staff_user u ON u.id = p.issued_by WHERE p.id = ?1",
      {payment_id}, [](Row& row) {
        return ReceiptRow{row.text(0), row.text(1),     row.text(2), row.text(3),    row.text(4),  row.dirhams(5),
                          row.text(6), row.opt_text(7), row.text(8), row.dirhams(9), row.text(10), row.text(11)};
      });
}

StoreResult<std::vector<ReceiptLine>> payload_allocations(Connection& conn, std::string_view payload) {
  // A payload that is not JSON, not an object, or whose allocations are not a list gives no line.
  // Only CASE evaluates lazily, so each JSON function is reached only for a value it can read.
  return conn.query(
      "SELECT CASE WHEN a.type = 'object' THEN CASE WHEN json_type(a.value, '$.label') = 'text' "
      "THEN json_extract(a.value, '$.label') END END, "
      "CASE WHEN a.type = 'object' THEN CASE WHEN json_type(a.value, '$.amount_dh') = 'integer' "
      "THEN json_extract(a.value, '$.amount_dh') END END "
      "FROM json_each(coalesce(CASE WHEN json_valid(?1) THEN CASE WHEN json_type(?1, '$.allocations') = 'array' "
      "THEN json_extract(?1, '$.allocations') END END, '[]')) a ORDER BY a.key",
      {payload}, [](Row& row) {
        // ORDER BY a.key keeps the array's order. A line whose label or amount has the wrong type
        // still appears, with that field empty.
        return ReceiptLine{row.opt_text(0), row.opt_dirhams(1)};
      });
}

StoreResult<std::optional<ReceiptView>> load_receipt_view(Connection& conn, std::string_view payment_id,
                                                          const core::CalendarDate& day) {
  auto row = load_receipt_row(conn, payment_id);
  if (!row) return std::unexpected(row.error());
  // A payment that does not join is an empty view, not an error.
  if (!*row) return std::optional<ReceiptView>();
  auto lines = payload_allocations(conn, (*row)->payload);
  if (!lines) return std::unexpected(lines.error());
  auto dues = student_dues(conn, (*row)->student_id, day);
  if (!dues) return std::unexpected(dues.error());
  // The balance is everything unpaid less the credit, computed on the day passed in and not on the
  // day of receipt. For example, 200 due now plus 300 due later less 100 of credit gives 400. It
  // is summed first and checked for overflow once.
  core::MoneySum balance;
  balance.add(dues->due_now).add(dues->due_later).sub(dues->credit);
  auto balance_after = money_checked(balance.total());
  if (!balance_after) return std::unexpected(balance_after.error());
  std::string description = description_of(*lines);
  return ReceiptView{std::move(**row), std::move(*lines), std::move(description), *balance_after};
}

StoreResult<std::vector<std::string>> list_receipt_ids(Connection& conn, const std::optional<std::string>& date,
                                                       const std::optional<std::string>& student_id) {
  // The date filter compares the business day derived from received_at. The list limit is bound as
  // the third parameter, and each optional that is null disables its own filter.
  return conn.query_text_list(
      "SELECT id FROM payment WHERE (?1 IS NULL OR date(received_at, '+2 hours') = ?1) "
      "AND (?2 IS NULL OR student_id = ?2) ORDER BY received_at DESC LIMIT ?3",
      {date, student_id, kReceiptListLimit});
}

}  // namespace zuvo::store
