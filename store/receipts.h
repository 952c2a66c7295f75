// Receipts as stored: a payment row with its numbered document. This module reads what the
// receipt view shows; the payments subsystem writes payments and extends it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/db.h"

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

}  // namespace zuvo::store
