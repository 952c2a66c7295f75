// Receipts as stored and as shown: a payment row with its numbered document, the view built
// afresh from them (the allocation lines of the document's payload, their description, the
// student's balance on a day, the issuer's current name), and the list of receipts of a day
// and/or a student.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct ReceiptRow {
  std::string id;
  std::string serial;  // the document's display number
  std::string received_at;
  std::string student_id;
  std::string student_name;
  core::Dirhams amount_dh;
  std::string method;
  std::optional<std::string> transfer_ref;
  std::string status;
  core::Dirhams credit_dh;
  std::string payload;    // the document's JSON copy of its content
  std::string issued_by;  // the issuer's full name, empty when none
};

// The payment joined with its document, its student and its issuer; none when they do not join.
StoreResult<std::optional<ReceiptRow>> load_receipt_row(Connection& conn, std::string_view payment_id);

// One allocation line as the receipt's payload stores it. A label that is not a text, or an
// amount that is not a whole number, reads as none (the system only writes texts and numbers).
struct ReceiptLine {
  std::optional<std::string> label;
  std::optional<core::Dirhams> amount;
};

// Everything a receipt shows.
struct ReceiptView {
  ReceiptRow receipt;
  std::vector<ReceiptLine> allocations;  // as stored; none when the payload is damaged
  std::string description;               // the labels joined by "، ", or "رصيد مقدّم" when empty
  core::Dirhams balance_after;           // all unpaid instalments less the advance credit, on the day
};

// The allocation lines of a stored payload, in their stored order.
StoreResult<std::vector<ReceiptLine>> payload_allocations(Connection& conn, std::string_view payload);

// The view of one payment with the balance on `day`; none when the payment does not join its
// document and student. The balance is overflow-checked ("money overflow").
StoreResult<std::optional<ReceiptView>> load_receipt_view(Connection& conn, std::string_view payment_id,
                                                          const core::CalendarDate& day);

// At most this many receipts are listed.
inline constexpr std::int64_t kReceiptListLimit = 500;

// The payments received on a business day (the stored time plus two hours) and/or of a student,
// newest first; an absent filter matches every row.
StoreResult<std::vector<std::string>> list_receipt_ids(Connection& conn, const std::optional<std::string>& date,
                                                       const std::optional<std::string>& student_id);

}  // namespace zuvo::store
