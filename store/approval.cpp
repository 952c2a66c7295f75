// Writing one approval row in a transaction of its own.
#include "store/approval.h"

#include "core/ids.h"
#include "core/text.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/write_tx.h"

namespace zuvo::store {

StoreResult<std::string> record_approval(Store& store, const std::string& requested_by, const std::string& approved_by,
                                         std::string_view action_key, std::string_view reason) {
  // The trimmed text is both what is tested and what is stored as the reason.
  const std::string_view trimmed = core::trim(reason);
  // Refused before begin_write, so a blank reason opens no transaction.
  if (trimmed.empty()) return std::unexpected(domain_error(kApprovalReasonRequired));
  const std::string id = core::new_id();
  // The transaction is begun for requested_by; approved_by is only stored in the row.
  auto tx = begin_write(store, requested_by);
  if (!tx) return std::unexpected(tx.error());
  // The insert and its journal record (fields: the action key only) go through one call within the
  // same transaction.
  auto inserted = exec_journaled(
      *tx, "INSERT INTO approval(id, action_key, requested_by, approved_by, reason, at) VALUES (?1,?2,?3,?4,?5,?6)",
      {id, action_key, requested_by, approved_by, trimmed, tx->now_text()}, "approval", id, JournalOp::Insert,
      Fields{{"action", action_key}});
  if (!inserted) return std::unexpected(inserted.error());
  // The transaction is moved into the commit, and the id is returned only after the commit
  // succeeds.
  auto committed = commit_write(std::move(*tx));
  if (!committed) return std::unexpected(committed.error());
  return id;
}

}  // namespace zuvo::store
