// Numbered printable documents (receipts, refund, payout and expense vouchers): the one place
// where a document is numbered and stored, gap-free inside the caller's write transaction, and
// the one place where one is voided.
#pragma once

#include <string>
#include <string_view>

#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

enum class DocType { receipt, refund, payout, expense };

// "receipt", "refund", "payout", "expense".
std::string_view doc_type_text(DocType type);

// The type's prefix, the series, "-" and the number zero-padded to at least six digits
// (A-000001, E-A-000041, R-A-1234567).
std::string display_number(DocType type, std::string_view series, std::int64_t number);

struct IssuedDocument {
  std::string id;
  std::string display_no;
};

// Takes the next number of (series, type), stores the document with the newest branding snapshot
// and the payload as compact key-sorted JSON; two writes, two change-journal rows.
StoreResult<IssuedDocument> next_document(WriteTx& tx, std::string_view series, DocType type, const Fields& payload);

// Voids a valid document once; otherwise "document not found or already void".
StoreResult<void> void_document(WriteTx& tx, std::string_view document_id, std::string_view reason,
                                std::string_view approval_id);

}  // namespace zuvo::store
