// The lock history: writing locks and reopens, and reading its view.
#include "store/finance/locks.h"

#include "core/ids.h"
#include "core/lock_state.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {

// Takes one past the largest seq in any of the three tables, so locks, cash closes and reopens
// share one ordering. For example, lock seqs up to 4, reopen seqs up to 7 and no cash closes give
// 8. Each coalesce turns an empty table's NULL max into 0.
StoreResult<std::int64_t> next_lock_seq(Connection& conn) {
  return conn.query_int(
      "SELECT max(coalesce((SELECT max(seq) FROM period_lock), 0), coalesce((SELECT max(seq) FROM period_reopen), 0), "
      "coalesce((SELECT max(seq) FROM cash_close), 0)) + 1");
}

StoreResult<void> insert_period_lock(WriteTx& tx, const std::optional<std::string>& locked_by,
                                     const core::CalendarDate& through, std::string_view kind) {
  std::string id = core::new_id();
  auto seq = next_lock_seq(tx.conn());
  if (!seq) return std::unexpected(seq.error());
  std::string through_text = core::format_date(through);
  // The row and its change-journal record are written together. locked_by goes in as given, so a
  // lock can carry no user.
  auto inserted = exec_journaled(
      tx, "INSERT INTO period_lock(id, seq, through_date, kind, locked_by, at) VALUES (?1,?2,?3,?4,?5,?6)",
      {id, *seq, through_text, kind, locked_by, tx.now_text()}, "period_lock", id, JournalOp::Insert,
      Fields{{"kind", kind}, {"through_date", through_text}});
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

StoreResult<PeriodLockView> period_lock_view(Connection& conn) {
  // This takes the largest through_date over every row, whatever its kind, so a cash close counts
  // as well as a lock. The query gives an optional row holding optional text. The return below
  // flattens it with value_or, so an empty table and a NULL max both read as absent.
  auto through =
      conn.query_one("SELECT max(through_date) FROM period_lock", {}, [](Row& row) { return row.opt_text(0); });
  if (!through) return std::unexpected(through.error());
  // The inner join on approval keeps only reopens whose approval row exists. The left joins show
  // an absent user as an empty name. Seq order, not date order, puts the newest reopen first.
  auto reopened = conn.query(
      "SELECT r.date, r.reason, coalesce(u.full_name, ''), coalesce(m.full_name, ''), r.at FROM period_reopen r "
      "JOIN approval a ON a.id = r.approval_id LEFT JOIN staff_user u ON u.id = r.reopened_by "
      "LEFT JOIN staff_user m ON m.id = a.approved_by ORDER BY r.seq DESC",
      {}, [](Row& row) {
        return ReopenEntry{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4)};
      });
  if (!reopened) return std::unexpected(reopened.error());
  return PeriodLockView{through->value_or(std::nullopt), std::move(*reopened)};
}

StoreResult<void> lock_period_through(WriteTx& tx, const core::CalendarDate& through, const core::CalendarDate& today) {
  // Only a future date is refused. Locking through a date already covered just adds another row.
  if (through > today) return std::unexpected(domain_error("لا يمكن إقفال يوم لم يأتِ بعد."));
  if (auto locked = insert_period_lock(tx, tx.user_id, through, "lock"); !locked) return locked;
  if (auto logged = append_activity_log(tx, activity::kPeriodLock, "period_lock", std::nullopt,
                                        "إقفال الفترة حتى " + core::format_date_dmy(through));
      !logged) {
    return logged;
  }
  return {};
}

StoreResult<void> reopen_period_day(WriteTx& tx, const core::CalendarDate& date, const std::string& reason,
                                    const std::string& approval_id) {
  // Reopening is refused unless is_day_locked reports the day locked, so each reopen written here
  // is of a day it reported as locked.
  auto locked = is_day_locked(tx.conn(), date);
  if (!locked) return std::unexpected(locked.error());
  if (!*locked) return std::unexpected(domain_error("هذا اليوم غير مُقفَل."));
  std::string id = core::new_id();
  auto seq = next_lock_seq(tx.conn());
  if (!seq) return std::unexpected(seq.error());
  std::string date_text = core::format_date(date);
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO period_reopen(id, seq, date, approval_id, reason, reopened_by, at) VALUES (?1,?2,?3,?4,?5,?6,?7)",
      {id, *seq, date_text, approval_id, reason, tx.user_id, tx.now_text()}, "period_reopen", id, JournalOp::Insert,
      Fields{{"approval_id", approval_id}, {"date", date_text}});
  if (!inserted) return std::unexpected(inserted.error());
  std::string summary = "إعادة فتح يوم " + core::format_date_dmy(date) + " — " + reason;
  // Unlike the lock's activity row, this one names the new record and carries the approval id.
  if (auto logged = append_activity_log(tx, activity::kPeriodReopen, "period_reopen", id, summary, approval_id);
      !logged) {
    return logged;
  }
  return {};
}

}  // namespace zuvo::store
