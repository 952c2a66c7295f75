// The cash day and the cash close.
#include "store/finance/cash.h"

#include "core/accounts.h"
#include "core/ids.h"
#include "core/ledger.h"
#include "core/lock_state.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/finance/accounts.h"
#include "store/finance/locks.h"
#include "store/finance/payment_methods.h"
#include "store/journal_fields.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Error text returned whenever a sum or difference of Dirhams does not fit: the opening total, the
// movement summary or counted minus expected.
constexpr std::string_view kMoneyOverflow = "money overflow";

// One journal entry of the day that touches the box. `amount` is the net debit minus credit over
// the box's lines on 1100 and 1200. `reversed_kind` holds the kind of the entry this one reverses,
// so a reversal can be classified as the kind it undoes.
struct DayEntry {
  std::string kind;
  std::optional<std::string> reversed_kind;
  core::Dirhams amount;
};

// The day's entries are read first through their date index and their lines after them by entry
// (the unary plus keeps the engine off the box's index); starting from the box's lines would read
// every line the box ever had.
StoreResult<std::vector<DayEntry>> day_entries(Connection& conn, std::string_view account_id, std::string_view date) {
  // GROUP BY e.id folds all of an entry's lines on the box into one net amount. ORDER BY entry_no
  // keeps the movements in posting order. The scalar subquery yields NULL when the entry reverses
  // nothing.
  return conn.query(
      "SELECT e.kind, (SELECT o.kind FROM journal_entry o WHERE o.id = e.reverses_entry_id), "
      "sum(l.debit_dh - l.credit_dh) FROM journal_entry e CROSS JOIN journal_line l "
      "WHERE l.entry_id = e.id AND +l.money_account_id = ?1 AND l.account_code IN (1100, 1200) "
      "AND e.business_date = ?2 "
      "GROUP BY e.id ORDER BY e.entry_no",
      {account_id, date}, [](Row& row) {
        // Column 1 is read as optional because it is NULL for an entry that is not a reversal.
        return DayEntry{row.text(0), row.opt_text(1), row.dirhams(2)};
      });
}

// Everything insert_cash_close needs, filled by close_cash_box only after its checks pass.
// `date_text` is the formatted date used for postings and rows, and `date` is the calendar value
// used for the period lock. `superseded_entry` is present only when an earlier close of the day
// still has an unreversed over/short entry.
struct CloseRequest {
  std::string date_text;
  std::optional<core::NewJournalEntry> superseded_entry;
  core::Dirhams difference;
  std::string account_name;
  std::string note;
  std::string money_account_id;
  core::Dirhams opening;
  core::Dirhams expected;
  core::Dirhams counted;
  core::CalendarDate date;
};

// Builds the over/short entry, and is called only with a nonzero difference. For example, counted
// 1050 against expected 1000 gives +50: debit cash 50 on the box, credit surplus 50. Counted 970
// gives -30, so shortage 30: debit shortage 30, credit cash 30 on the box. Only the cash line
// carries the box id, so only that line moves the box's balance.
core::NewJournalEntry over_short_entry(const CloseRequest& request) {
  const core::Dirhams d = request.difference;
  std::vector<core::JournalLine> lines;
  std::string memo;
  if (d.is_positive()) {
    lines = {
        core::JournalLine{.money_account_id = request.money_account_id, .debit_dh = d, .account = core::kCashAccount},
        core::JournalLine{.credit_dh = d, .account = core::kCashSurplus}};
    memo = "زيادة الخزينة «";
  } else {
    // The caller refuses a difference whose negation does not fit (counted is never negative).
    const core::Dirhams shortage(-d.value());
    lines = {core::JournalLine{.debit_dh = shortage, .account = core::kCashShortage},
             core::JournalLine{
                 .money_account_id = request.money_account_id, .credit_dh = shortage, .account = core::kCashAccount}};
    memo = "عجز الخزينة «";
  }
  // The memo is the sign-chosen prefix, then the box name, the formatted date and the trimmed
  // note.
  memo += request.account_name + "» يوم " + request.date_text + ": " + request.note;
  // Both lines carry the same positive amount, so the entry is valid by construction.
  return core::NewJournalEntry{core::new_id(), std::move(memo), std::move(lines), std::nullopt,
                               core::EntryKind::cash_close};
}

// Activity-log text. A matched close shows only the counted amount; a close with a difference
// shows expected, counted and difference. It uses the day-month-year form of the date rather than
// `date_text`.
std::string close_summary(const CloseRequest& request) {
  std::string head = "إقفال «" + request.account_name + "» يوم " + core::format_date_dmy(request.date) + ": ";
  if (request.difference.is_zero()) return head + "مطابق (" + core::money_text(request.counted) + " د.ل)";
  return head + "المتوقع " + core::money_text(request.expected) + " والمعدود " + core::money_text(request.counted) +
         " والفرق " + core::money_text(request.difference) + " د.ل";
}

// The posting date is checked before anything is written. The superseded entry is reversed first,
// so the earlier close's difference stops counting before the new one is posted. Then come the
// close row, the log and possibly the day lock; any failure returns at once.
StoreResult<void> insert_cash_close(WriteTx& tx, const CloseRequest& request) {
  if (auto guarded = check_posting_date(tx, request.date_text); !guarded) return std::unexpected(guarded.error());
  if (request.superseded_entry) {
    // The reversal mirrors the earlier over/short lines and is posted on the same business date as
    // the close.
    core::NewJournalEntry reversal =
        core::mirror_entry_lines(*request.superseded_entry, core::new_id(), "إلغاء فرق إقفال سابق بعد إعادة فتح اليوم");
    if (auto posted = post_journal_entry(tx, reversal, request.date_text, std::nullopt); !posted) {
      return std::unexpected(posted.error());
    }
  }
  // Stays empty when the difference is zero, so the close row stores NULL for journal_entry_id;
  // find_superseded_close_entry never picks such a row.
  std::optional<std::string> entry_id;
  if (!request.difference.is_zero()) {
    core::NewJournalEntry entry = over_short_entry(request);
    entry_id = entry.id;
    if (auto posted = post_journal_entry(tx, entry, request.date_text, std::nullopt); !posted) {
      return std::unexpected(posted.error());
    }
  }

  std::string id = core::new_id();
  // The close's seq is compared with the day's period_reopen seqs by current_cash_close and
  // count_unclosed_cash_boxes; a close whose seq is below the last reopen no longer counts as
  // current.
  auto seq = next_lock_seq(tx.conn());
  if (!seq) return std::unexpected(seq.error());
  std::optional<std::string> note;
  // A blank note is stored as NULL rather than as an empty string.
  if (!request.note.empty()) note = request.note;
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO cash_close(id, seq, money_account_id, business_date, opening_dh, expected_dh, counted_dh, "
      "difference_dh, note, journal_entry_id, closed_by, closed_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)",
      {id, *seq, request.money_account_id, request.date_text, request.opening, request.expected, request.counted,
       request.difference, note, entry_id, tx.user_id, tx.now_text()},
      "cash_close", id, JournalOp::Insert,
      Fields{{"business_date", request.date_text},
             {"counted_dh", request.counted},
             {"difference_dh", request.difference},
             {"expected_dh", request.expected}});
  if (!inserted) return std::unexpected(inserted.error());
  if (auto logged = append_activity_log(tx, activity::kCashClose, "cash_close", id, close_summary(request)); !logged) {
    return std::unexpected(logged.error());
  }
  // The new close already counts: closing the last open active cash box locks the day.
  auto unclosed = count_unclosed_cash_boxes(tx.conn(), request.date_text);
  if (!unclosed) return std::unexpected(unclosed.error());
  // Zero means every active cash box now has a current close for the date, so the whole day is
  // locked with reason "close".
  if (*unclosed == 0) {
    if (auto locked = insert_period_lock(tx, tx.user_id, request.date, "close"); !locked) {
      return std::unexpected(locked.error());
    }
  }
  return {};
}

}  // namespace

// Example: a box balance of 500 through the previous day, plus an `opening` entry of 200 dated on
// the day, gives opening 700. The day's other entries become movements, and `expected` follows
// from opening and movements.
StoreResult<CashDay> compute_cash_day(Connection& conn, const core::CalendarDate& date,
                                      const std::optional<std::string>& money_account_id) {
  CashDay day;
  // A blank or whitespace-only id falls back to the default cash account.
  if (auto given = core::trim_optional_text(money_account_id)) {
    day.money_account_id = std::move(*given);
  } else {
    auto fallback = default_money_account(conn, "cash");
    if (!fallback) return std::unexpected(fallback.error());
    day.money_account_id = std::move(*fallback);
  }
  auto name = conn.query_one("SELECT name FROM money_account WHERE id = ?1", {day.money_account_id},
                             [](Row& row) { return row.text(0); });
  if (!name) return std::unexpected(name.error());
  // An unknown account id is refused here, before any balance is read.
  if (!*name) return std::unexpected(missing_record_error("لم يُعثر على الحساب."));
  day.account_name = std::move(**name);
  day.date = core::format_date(date);

  // The balance through the day before excludes the date's own entries; those are classified in
  // the loop below.
  auto opening = money_account_balance(conn, day.money_account_id, core::format_date(core::add_days(date, -1)));
  if (!opening) return std::unexpected(opening.error());
  auto entries = day_entries(conn, day.money_account_id, day.date);
  if (!entries) return std::unexpected(entries.error());

  core::MoneySum opening_sum;
  opening_sum.add(*opening);
  std::vector<core::CashMovement> movements;
  for (const DayEntry& entry : *entries) {
    // Classifying by the reversed entry's kind lets a reversal show as the same kind of movement
    // with the opposite sign. Kind text that does not parse is treated as `charge`.
    auto kind = core::parse_entry_kind(entry.reversed_kind.value_or(entry.kind));
    core::EntryKind movement_kind = kind ? *kind : core::EntryKind::charge;
    // Over/short entries and their reversals are skipped. Otherwise a reclose after a reopen would
    // expect an amount that already includes the earlier close's difference.
    if (movement_kind == core::EntryKind::cash_close) continue;
    // An opening set on this very day adds to the opening rather than appearing as cash in.
    if (movement_kind == core::EntryKind::opening) {
      opening_sum.add(entry.amount);
      continue;
    }
    movements.push_back(core::CashMovement{entry.amount, movement_kind});
  }
  auto opening_total = opening_sum.total();
  if (!opening_total) return std::unexpected(domain_error(kMoneyOverflow));
  day.opening = *opening_total;
  auto summary = core::describe_cash_movements(day.opening, movements);
  if (!summary) return std::unexpected(domain_error(kMoneyOverflow));
  day.cash_in = summary->cash_in;
  day.cash_out = summary->cash_out;
  day.expected = summary->expected;
  day.lines = std::move(summary->lines);

  // Example of stale: a close recorded with expected 1000, then an expense of 100 posted on that
  // date, makes the day expect 900; the close then no longer matches.
  auto current = current_cash_close(conn, day.money_account_id, day.date);
  if (!current) return std::unexpected(current.error());
  if (*current) {
    day.closed = (*current)->close;
    day.stale = day.closed->expected != day.expected;
  }
  // The lock is read for the date as a whole, not for this box.
  auto locked = is_day_locked(conn, date);
  if (!locked) return std::unexpected(locked.error());
  day.locked = *locked;
  return day;
}

// coalesce(..., 0) lets every close count when the day was never reopened. Otherwise only closes
// with a seq above the last reopen qualify, and the newest by seq is returned.
StoreResult<std::optional<CurrentClose>> current_cash_close(Connection& conn, std::string_view money_account_id,
                                                            std::string_view date) {
  return conn.query_one(
      "SELECT c.id, c.expected_dh, c.counted_dh, c.difference_dh, c.note, coalesce(u.full_name, ''), c.closed_at, "
      "c.journal_entry_id FROM cash_close c LEFT JOIN staff_user u ON u.id = c.closed_by "
      "WHERE c.money_account_id = ?1 AND c.business_date = ?2 "
      "AND c.seq > coalesce((SELECT max(seq) FROM period_reopen WHERE date = ?2), 0) ORDER BY c.seq DESC LIMIT 1",
      {money_account_id, date}, [](Row& row) {
        CurrentClose current;
        current.id = row.text(0);
        current.close.expected = row.dirhams(1);
        current.close.counted = row.dirhams(2);
        current.close.difference = row.dirhams(3);
        current.close.note = row.opt_text(4);
        current.close.by = row.text(5);
        current.close.at = row.text(6);
        current.journal_entry_id = row.opt_text(7);
        return current;
      });
}

StoreResult<std::optional<std::string>> find_superseded_close_entry(Connection& conn, std::string_view money_account_id,
                                                                    std::string_view date) {
  // No reopen filter is applied here. This finds the newest close of the day whose entry no
  // journal entry reverses yet; close_cash_box calls it before writing the new close, so it finds
  // the earlier one.
  return conn.query_one(
      "SELECT journal_entry_id FROM cash_close WHERE money_account_id = ?1 AND business_date = ?2 "
      "AND journal_entry_id IS NOT NULL "
      "AND journal_entry_id NOT IN (SELECT reverses_entry_id FROM journal_entry WHERE reverses_entry_id IS NOT NULL) "
      "ORDER BY seq DESC LIMIT 1",
      {money_account_id, date}, [](Row& row) { return row.text(0); });
}

StoreResult<std::int64_t> count_unclosed_cash_boxes(Connection& conn, std::string_view date) {
  // Bank accounts and inactive boxes never count. A close made before the day's last reopen leaves
  // its box unclosed.
  return conn.query_int(
      "SELECT count(*) FROM money_account m WHERE m.kind = 'cash' AND m.active = 1 "
      "AND NOT EXISTS (SELECT 1 FROM cash_close c WHERE c.money_account_id = m.id AND c.business_date = ?1 "
      "AND c.seq > coalesce((SELECT max(seq) FROM period_reopen WHERE date = ?1), 0))",
      {date});
}

StoreResult<std::string> close_cash_box(WriteTx& tx, const core::CalendarDate& date, core::Dirhams counted,
                                        std::string_view note, const std::optional<std::string>& money_account_id,
                                        const core::CalendarDate& today) {
  // Validation runs before any write: future date, negative count, account kind, already closed,
  // locked day, overflow, then a note when there is a difference.
  if (date > today) return std::unexpected(domain_error("لا يمكن إقفال يوم لم يأتِ بعد."));
  if (counted.is_negative()) return std::unexpected(domain_error("اكتب المبلغ المعدود (صفر أو أكثر)."));
  auto day = compute_cash_day(tx.conn(), date, money_account_id);
  if (!day) return std::unexpected(day.error());
  // compute_cash_day accepts any money account id, so the kind is checked here to restrict closing
  // to cash boxes.
  auto kind = tx.conn().query_one("SELECT kind FROM money_account WHERE id = ?1", {day->money_account_id},
                                  [](Row& row) { return row.text(0); });
  if (!kind) return std::unexpected(kind.error());
  if (!*kind || **kind != "cash") return std::unexpected(domain_error("الإقفال اليومي يكون للخزينة النقدية فقط."));
  // `closed` is set only by a close made after the last reopen, so reopening the day is what
  // allows a second close.
  if (day->closed) return std::unexpected(locked_day_error("هذه الخزينة مُقفلة لهذا اليوم من قبل."));
  if (day->locked) return std::unexpected(locked_day_error(kLockedDayMessage));
  // Example: counted 970 minus expected 1000 gives -30, a shortage.
  auto difference = core::checked_sub(counted, day->expected);
  if (!difference) return std::unexpected(domain_error(kMoneyOverflow));
  std::string trimmed_note(core::trim(note));
  // With any difference, the trimmed note must be longer than two characters; a matched close may
  // have no note.
  if (!difference->is_zero() && core::char_count(trimmed_note) <= 2) {
    return std::unexpected(domain_error("يوجد فرق؛ اكتب ملاحظة توضّح السبب."));
  }

  CloseRequest request;
  request.date_text = day->date;
  // This is looked up before insert_cash_close writes the new row, so the result can only be an
  // earlier close's entry.
  auto superseded = find_superseded_close_entry(tx.conn(), day->money_account_id, day->date);
  if (!superseded) return std::unexpected(superseded.error());
  if (*superseded) {
    auto entry = load_journal_entry(tx.conn(), **superseded);
    if (!entry) return std::unexpected(entry.error());
    request.superseded_entry = std::move(*entry);
  }
  request.difference = *difference;
  request.account_name = day->account_name;
  request.note = std::move(trimmed_note);
  request.money_account_id = day->money_account_id;
  request.opening = day->opening;
  request.expected = day->expected;
  request.counted = counted;
  request.date = date;
  if (auto closed = insert_cash_close(tx, request); !closed) return std::unexpected(closed.error());
  // This gives the resolved box id, which is the default cash box when the caller passed none.
  return request.money_account_id;
}

}  // namespace zuvo::store
