// Reading receipts.
#include "store/receipts.h"

namespace zuvo::store {

// Reads one payment by id. The inner joins to document and student mean that a payment lacking
// either comes back as an empty optional, not an error.
StoreResult<std::optional<ReceiptRow>> load_receipt_row(Connection& conn, std::string_view payment_id) {
  return conn.query_one(
      "SELECT p.id, d.display_no, p.received_at, p.student_id, s.full_name, p.amount_dh, p.method, p.transfer_ref, "
      "p.status, p.credit_dh, d.payload, coalesce(u.full_name, '') FROM payment p "
      "JOIN document d ON d.id = p.document_id JOIN student s ON s.id = p.student_id "
      "LEFT JOIN staff_user u ON u.id = p.issued_by WHERE p.id = ?1",
      {payment_id}, [](Row& row) {
        // Columns are read by position, so this order must match the SELECT list. Column 7 is the
        // only one read as optional, and the coalesce turns a missing issuer into an empty string.
        return ReceiptRow{row.text(0), row.text(1),     row.text(2), row.text(3), row.text(4),  row.dirhams(5),
                          row.text(6), row.opt_text(7), row.text(8), row.dirhams(9),  row.text(10), row.text(11)};
      });
}

}  // namespace zuvo::store
