// Write transactions and the change journal. Every change to stored data runs between
// `begin_write` and `commit_write`; each write goes through `exec_journaled` (or is counted and
// followed by `append_change_journal`), so every changed record leaves one change-journal row
// stamped with the hybrid clock, the acting user and the transaction id. The commit proves each
// write was journaled and no ledger entry was left unsealed; a transaction dropped before its
// commit is rolled back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

enum class JournalOp { Insert, Update, Delete, Reverse, Void, Seal };

// "insert", "update", "delete", "reverse", "void", "seal".
std::string_view journal_op_text(JournalOp op);

// One open write transaction on the Store's connection. Holding one means holding the `db` lock.
class WriteTx {
 public:
  WriteTx(WriteTx&& other) noexcept;
  WriteTx& operator=(WriteTx&&) = delete;
  WriteTx(const WriteTx&) = delete;
  ~WriteTx();  // rolls back a transaction that was not committed

  std::string tx_id;                   // a new id; carried by every change-journal row
  std::optional<std::string> user_id;  // the acting staff user; none for start-up and background jobs
  // The business date a start-up or background job runs for; the posting-date guard moves a
  // posting that falls on a locked day forward instead of refusing it. None for every command.
  std::optional<core::CalendarDate> roll_forward_date;
  std::int64_t tx_now_ms = 0;      // read once before "BEGIN IMMEDIATE"; the instant of every timestamp written
  std::uint32_t writes = 0;        // writes that changed at least one row
  std::uint32_t journal_rows = 0;  // change-journal rows appended

  Connection& conn() const;
  Store& store() const { return *store_; }
  const std::string& device_series() const;
  // format_timestamp(tx_now_ms): the `created_at` / `updated_at` / `at` of this transaction.
  const std::string& now_text() const { return now_text_; }
  // Still open: not committed or abandoned, and not rolled back by the engine after a failure.
  bool open() const;

 private:
  friend StoreResult<WriteTx> begin_write(Store&, std::optional<std::string>, std::optional<core::CalendarDate>);
  friend StoreResult<void> commit_write(WriteTx&&);
  WriteTx(Store& store, std::int64_t now_ms);
  void abandon();

  Store* store_;
  std::string now_text_;
  bool open_ = true;
};

// Reads the clock once, runs "BEGIN IMMEDIATE" (waiting up to the busy timeout), then makes the
// transaction id. Nothing is made or written when the BEGIN fails.
StoreResult<WriteTx> begin_write(Store& store, std::optional<std::string> user_id = std::nullopt,
                                 std::optional<core::CalendarDate> roll_forward_date = std::nullopt);

// Runs one INSERT, UPDATE or DELETE; when it changed at least one row, counts a write and appends
// the change-journal row. Gives the number of rows changed (0: nothing counted or journaled).
StoreResult<std::int64_t> exec_journaled(WriteTx& tx, std::string_view sql, Params params, std::string_view entity,
                                         std::string_view entity_id, JournalOp op, const Fields& fields);

// Advances the hybrid clock and appends one change-journal row. Code that writes without
// exec_journaled adds 1 to `tx.writes` itself and then calls this.
StoreResult<void> append_change_journal(WriteTx& tx, std::string_view entity, std::string_view entity_id, JournalOp op,
                                        const Fields& fields);

// The commit checks ("{writes} writes but {journal_rows} change-journal rows", "an unsealed
// journal entry was left open", both Domain) and "COMMIT". On any failure the transaction is
// rolled back before the error is returned.
StoreResult<void> commit_write(WriteTx&& tx);

// The seq of the change journal's newest row (0 while it has none). Every committed write appends
// rows, so a figure read back unchanged means nothing was written in between. (`PRAGMA data_version`
// cannot tell: it moves only for commits made through another connection.)
StoreResult<std::int64_t> last_change_seq(Connection& conn);

// The hybrid-clock text: last_ms zero-padded to 13 digits, the counter to 4, and the series.
std::string hlc_text(std::int64_t last_ms, std::uint32_t counter, std::string_view device_series);

}  // namespace zuvo::store
