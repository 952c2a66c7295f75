// Document numbering and voiding.
#include "store/documents.h"

#include <cstdio>

#include "core/ids.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {

// Gives the text stored as doc_type in doc_series and document; the counter row of a series is
// found by this text, so a changed text would start a new counter.
std::string_view doc_type_text(DocType type) {
  switch (type) {
    case DocType::receipt: return "receipt";
    case DocType::refund: return "refund";
    case DocType::payout: return "payout";
    case DocType::expense: return "expense";
  }
  // Reached only for a value outside the four enumerators, which is then treated as a receipt.
  return "receipt";
}

// Receipts get no prefix. Refund 7 in series "A" gives "R-A-000007", and a number of more than six
// digits is kept whole, never cut.
std::string display_number(DocType type, std::string_view series, std::int64_t number) {
  std::string_view prefix = type == DocType::refund    ? "R-"
                            : type == DocType::payout  ? "P-"
                            : type == DocType::expense ? "E-"
                                                       : "";
  char digits[32];
  std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(number));
  return std::string(prefix) + std::string(series) + "-" + digits;
}

StoreResult<IssuedDocument> next_document(WriteTx& tx, std::string_view series, DocType type, const Fields& payload) {
  std::string_view type_text = doc_type_text(type);
  // No row means this (series, type) pair has never issued a document.
  auto current = tx.conn().query_one("SELECT next_no FROM doc_series WHERE series = ?1 AND doc_type = ?2",
                                     {series, type_text}, [](Row& row) { return row.i64(0); });
  if (!current) return std::unexpected(current.error());
  // The number taken is the stored next_no, or 1 for a new pair. The counter moves on before the
  // document is written, and both happen in the caller's transaction, so a rollback gives the
  // number back.
  std::int64_t number = current->value_or(1);
  auto advanced =
      *current ? tx.conn().execute("UPDATE doc_series SET next_no = next_no + 1 WHERE series = ?1 AND doc_type = ?2",
                                   {series, type_text})
               : tx.conn().execute("INSERT INTO doc_series(series, doc_type, next_no) VALUES (?1, ?2, 2)",
                                   {series, type_text});
  if (!advanced) return std::unexpected(advanced.error());
  tx.writes += 1;
  std::string series_key = std::string(series) + ":" + std::string(type_text);
  // The journal key is "series:type", for example "A:receipt", and the journal row carries the
  // counter's new value.
  if (auto journaled =
          append_change_journal(tx, "doc_series", series_key, JournalOp::Update, Fields{{"next_no", number + 1}});
      !journaled) {
    return std::unexpected(journaled.error());
  }

  IssuedDocument issued{core::new_id(), display_number(type, series, number)};
  // The newest snapshot by creation time, with id breaking ties, so each document keeps the
  // branding in force when it was issued.
  auto snapshot = tx.conn().query_one("SELECT id FROM branding_snapshot ORDER BY created_at DESC, id DESC LIMIT 1", {},
                                      [](Row& row) { return row.text(0); });
  if (!snapshot) return std::unexpected(snapshot.error());
  auto inserted = tx.conn().execute(
      "INSERT INTO document(id, doc_type, series, number, display_no, branding_snapshot_id, payload, created_at) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
      {issued.id, type_text, series, number, issued.display_no, *snapshot, payload.json(), tx.now_text()});
  if (!inserted) return std::unexpected(inserted.error());
  tx.writes += 1;
  if (auto journaled = append_change_journal(tx, "document", issued.id, JournalOp::Insert,
                                             Fields{{"display_no", issued.display_no}, {"doc_type", type_text}});
      !journaled) {
    return std::unexpected(journaled.error());
  }
  return issued;
}

StoreResult<void> void_document(WriteTx& tx, std::string_view document_id, std::string_view reason,
                                std::string_view approval_id) {
  // The status = 'valid' condition lets a document be voided at most once; a second call changes
  // no row.
  auto changed = tx.conn().execute(
      "UPDATE document SET status = 'void', void_reason = ?2, void_approval_id = ?3 WHERE id = ?1 AND status = 'valid'",
      {document_id, reason, approval_id});
  if (!changed) return std::unexpected(changed.error());
  // A count of zero cannot tell a missing id from an already void document, so both get the same
  // error.
  if (*changed == 0) return std::unexpected(domain_error("document not found or already void"));
  tx.writes += 1;
  return append_change_journal(tx, "document", document_id, JournalOp::Void,
                               Fields{{"approval_id", approval_id}, {"reason", reason}});
}

}  // namespace zuvo::store
