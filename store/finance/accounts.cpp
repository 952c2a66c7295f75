// Money accounts, opening balances and the funds check.
#include "store/finance/accounts.h"

#include "core/accounts.h"
#include "core/ids.h"
#include "core/ledger.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// The not-found text shared by the save checks, the opening balance and the funds check.
constexpr std::string_view kAccountNotFound = "لم يُعثر على الحساب.";

// Shared by the list and the single load; read_view_row reads these six columns by position.
constexpr std::string_view kViewColumns =
    "SELECT id, kind, name, bank_name, account_no_masked, active FROM money_account";

// Only a stored active value of 1 counts as active.
MoneyAccountView read_view_row(Row& row) {
  MoneyAccountView view;
  view.id = row.text(0);
  view.kind = row.text(1);
  view.name = row.text(2);
  view.bank_name = row.opt_text(3);
  view.account_no_masked = row.opt_text(4);
  view.active = row.i64(5) == 1;
  return view;
}

// Two more queries per account. opening_set is true once any opening_balance row exists, including
// the row set_opening_balance writes for a zero amount.
StoreResult<void> complete_view(Connection& conn, MoneyAccountView& view) {
  auto balance = money_account_balance(conn, view.id);
  if (!balance) return std::unexpected(balance.error());
  auto openings = conn.query_int("SELECT count(*) FROM opening_balance WHERE money_account_id = ?1", {view.id});
  if (!openings) return std::unexpected(openings.error());
  view.balance = *balance;
  view.opening_set = *openings > 0;
  return {};
}

// The kind and active flag as they are stored before the edit.
struct StoredAccount {
  std::string kind;
  bool active;
};

// The checks of a save that read the database; the input is already normalised.
StoreResult<void> check_account_save(Connection& conn, const MoneyAccountIn& input, const std::string& name) {
  // Stays empty for a new account, so only the name check below applies to it.
  std::optional<StoredAccount> stored;
  if (input.id) {
    auto found = conn.query_one("SELECT kind, active FROM money_account WHERE id = ?1", {*input.id}, [](Row& row) {
      return StoredAccount{row.text(0), row.i64(1) == 1};
    });
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::unexpected(missing_record_error(kAccountNotFound));
    stored = std::move(*found);
  }
  // With no id, `id IS NOT NULL` holds for every row, so a new name is checked against all
  // accounts; with an id the account's own row is left out. The trimmed name is compared as exact
  // text.
  auto same_name =
      conn.query_int("SELECT count(*) FROM money_account WHERE name = ?1 AND id IS NOT ?2", {name, input.id});
  if (!same_name) return std::unexpected(same_name.error());
  if (*same_name > 0) return std::unexpected(domain_error("يوجد حساب بهذا الاسم."));
  if (!stored) return {};

  // A kind change is refused only when journal lines already reference the account.
  if (stored->kind != input.kind) {
    auto lines = conn.query_int("SELECT count(*) FROM journal_line WHERE money_account_id = ?1", {*input.id});
    if (!lines) return std::unexpected(lines.error());
    if (*lines > 0) return std::unexpected(domain_error("لا يمكن تغيير نوع حساب عليه حركات."));
  }
  // An absent active flag counts as active, matching the value saved.
  bool stays_active_cash = input.kind == "cash" && input.active.value_or(true);
  // Checked only when an active cash box is being turned into a bank account or deactivated: some
  // other active cash account must remain. With two active boxes, deactivating one finds 1 other
  // and passes; deactivating the last finds 0 and is refused.
  if (stored->kind == "cash" && stored->active && !stays_active_cash) {
    auto others = conn.query_int("SELECT count(*) FROM money_account WHERE kind = 'cash' AND active = 1 AND id <> ?1",
                                 {*input.id});
    if (!others) return std::unexpected(others.error());
    if (*others == 0) return std::unexpected(domain_error("يجب أن تبقى خزينة واحدة على الأقل."));
  }
  return {};
}

}  // namespace

// With no date, every day is summed; otherwise days up to and including `date`, compared as text.
// An account with no days has a balance of 0.
StoreResult<core::Dirhams> money_account_balance(Connection& conn, std::string_view money_account_id,
                                                 const std::optional<std::string>& date) {
  // money_account_day holds the sum of each day's lines on 1100 and 1200 (migration 10).
  auto balance = conn.query_int(
      "SELECT coalesce(sum(net_dh), 0) FROM money_account_day "
      "WHERE money_account_id = ?1 AND (?2 IS NULL OR business_date <= ?2)",
      {money_account_id, date});
  if (!balance) return std::unexpected(balance.error());
  return core::Dirhams(*balance);
}

StoreResult<std::vector<MoneyAccountView>> list_money_accounts_with_balance(Connection& conn) {
  // `kind = 'bank'` is 0 for cash, so cash accounts come before bank ones, active before inactive
  // within each, then in insertion order.
  auto views = conn.query(std::string(kViewColumns) + " ORDER BY kind = 'bank', active DESC, rowid", {}, read_view_row);
  if (!views) return std::unexpected(views.error());
  for (MoneyAccountView& view : *views) {
    if (auto done = complete_view(conn, view); !done) return std::unexpected(done.error());
  }
  return std::move(*views);
}

StoreResult<std::optional<MoneyAccountView>> load_money_account_view(Connection& conn, std::string_view id) {
  // A missing account gives an empty result, not an error.
  auto view = conn.query_one(std::string(kViewColumns) + " WHERE id = ?1", {id}, read_view_row);
  if (!view) return std::unexpected(view.error());
  if (*view) {
    if (auto done = complete_view(conn, **view); !done) return std::unexpected(done.error());
  }
  return std::move(*view);
}

StoreResult<std::string> save_money_account(WriteTx& tx, const MoneyAccountIn& input) {
  // The name is trimmed before the length check, the duplicate check and the write.
  std::string name(core::trim(input.name));
  if (core::char_count(name) < 2) return std::unexpected(domain_error("اكتب اسماً للحساب."));
  if (input.kind != "cash" && input.kind != "bank") return std::unexpected(domain_error("نوع الحساب غير معروف."));
  bool active = input.active.value_or(true);
  std::optional<std::string> bank_name;
  std::optional<std::string> account_no;
  // Bank name and masked number are kept only for bank accounts; for cash they are written as
  // null, which clears them when a bank account is edited into cash.
  if (input.kind == "bank") {
    bank_name = core::trim_optional_text(input.bank_name);
    account_no = core::mask_account_no(input.account_no_masked);
  }
  // Runs after normalisation, with the trimmed name, so duplicates differing only in outer spaces
  // are caught.
  if (auto checked = check_account_save(tx.conn(), input, name); !checked) return std::unexpected(checked.error());
  std::string id = input.id.value_or(core::new_id());
  // A new account journals only its kind and name; the activity summary uses the kind's label.
  if (!input.id) {
    auto inserted =
        exec_journaled(tx,
                       "INSERT INTO money_account(id, kind, name, bank_name, account_no_masked, active, created_at) "
                       "VALUES (?1,?2,?3,?4,?5,?6,?7)",
                       {id, input.kind, name, bank_name, account_no, active, tx.now_text()}, "money_account", id,
                       JournalOp::Insert, Fields{{"kind", input.kind}, {"name", name}});
    if (!inserted) return std::unexpected(inserted.error());
    std::string summary = "إضافة " + std::string(core::money_account_kind_label(input.kind)) + " «" + name + "»";
    if (auto logged = append_activity_log(tx, activity::kMoneyAccountCreate, "money_account", id, summary); !logged) {
      return std::unexpected(logged.error());
    }
  } else {
    // Every column is overwritten, though the journal records only active and name.
    auto updated = exec_journaled(tx,
                                  "UPDATE money_account SET kind = ?2, name = ?3, bank_name = ?4, account_no_masked = "
                                  "?5, active = ?6 WHERE id = ?1",
                                  {id, input.kind, name, bank_name, account_no, active}, "money_account", id,
                                  JournalOp::Update, Fields{{"active", active}, {"name", name}});
    if (!updated) return std::unexpected(updated.error());
    if (auto logged =
            append_activity_log(tx, activity::kMoneyAccountUpdate, "money_account", id, "تعديل الحساب «" + name + "»");
        !logged) {
      return std::unexpected(logged.error());
    }
  }
  return id;
}

// Records an account's one opening balance and, when above zero, posts it to the ledger on the
// given date.
StoreResult<void> set_opening_balance(WriteTx& tx, const OpeningIn& input) {
  const std::string& money_account_id = input.money_account_id;
  const core::Dirhams amount = input.amount;
  const core::CalendarDate& date = input.date;
  // Zero is allowed; it marks the opening as set without posting.
  if (amount.is_negative()) return std::unexpected(domain_error("رصيد البداية لا يكون سالباً."));
  struct Account {
    std::string kind;
    std::string name;
  };
  auto account =
      tx.conn().query_one("SELECT kind, name FROM money_account WHERE id = ?1", {money_account_id}, [](Row& row) {
        return Account{row.text(0), row.text(1)};
      });
  if (!account) return std::unexpected(account.error());
  if (!*account) return std::unexpected(missing_record_error(kAccountNotFound));
  // Any earlier opening row, even a zero one, refuses a second.
  auto existing =
      tx.conn().query_int("SELECT count(*) FROM opening_balance WHERE money_account_id = ?1", {money_account_id});
  if (!existing) return std::unexpected(existing.error());
  if (*existing > 0) return std::unexpected(domain_error("رصيد البداية مُدخل من قبل."));

  const Account& found = **account;
  std::string date_text = core::format_date(date);
  std::optional<std::string> entry_id;
  // A positive amount posts one entry: a debit on the account's money code tied to the account,
  // and a matching credit to opening equity.
  if (amount.is_positive()) {
    entry_id = core::new_id();
    std::vector<core::JournalLine> lines = {
        core::JournalLine{.money_account_id = std::string(money_account_id),
                          .debit_dh = amount,
                          .account = core::money_account_code(found.kind)},
        core::JournalLine{.credit_dh = amount, .account = core::kOpeningEquity},
    };
    auto entry = core::build_journal_entry(*entry_id, core::EntryKind::opening, "رصيد البداية — " + found.name,
                                           std::move(lines), std::nullopt);
    if (!entry) return std::unexpected(ledger_error_to_store_error(entry.error()));
    if (auto posted = post_journal_entry(tx, *entry, date_text, std::nullopt); !posted) {
      return std::unexpected(posted.error());
    }
  } else if (auto guarded = check_posting_date(tx, date_text); !guarded) {
    return std::unexpected(guarded.error());
  }

  // The row is written in both cases; journal_entry_id stays null for a zero amount.
  std::string row_id = core::new_id();
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO opening_balance(id, money_account_id, amount_dh, business_date, journal_entry_id, created_by, "
      "created_at) VALUES (?1,?2,?3,?4,?5,?6,?7)",
      {row_id, money_account_id, amount, date_text, entry_id, tx.user_id, tx.now_text()}, "opening_balance", row_id,
      JournalOp::Insert, Fields{{"amount_dh", amount}, {"money_account_id", money_account_id}});
  if (!inserted) return std::unexpected(inserted.error());
  std::string summary = "رصيد البداية لـ«" + found.name + "»: " + core::money_text(amount) + " د.ل";
  if (auto logged = append_activity_log(tx, activity::kMoneyAccountOpening, "money_account", money_account_id, summary);
      !logged) {
    return std::unexpected(logged.error());
  }
  return {};
}

// Refuses a payment out of a cash box that would take its balance below zero on `date` or on any
// later day with movements.
StoreResult<void> check_account_funds(Connection& conn, std::string_view money_account_id, core::Dirhams amount,
                                      const core::CalendarDate& date) {
  struct Account {
    std::string kind;
    std::string name;
  };
  auto account = conn.query_one("SELECT kind, name FROM money_account WHERE id = ?1", {money_account_id}, [](Row& row) {
    return Account{row.text(0), row.text(1)};
  });
  if (!account) return std::unexpected(account.error());
  if (!*account) return std::unexpected(missing_record_error(kAccountNotFound));
  // Only cash boxes are checked; bank accounts pass whatever the amount.
  if ((*account)->kind != "cash") return {};

  // The running balance at the end of `date` and at the end of every later day with movements;
  // the lowest of them is what the box can still pay on `date`. The days come from
  // money_account_day, one row per day with movements, not from every line the box ever had: the
  // balance through `date` as one sum, then running on over the later days only.
  auto lowest = conn.query_int(
      "WITH start AS (SELECT ?2 AS d, coalesce(sum(net_dh), 0) AS net FROM money_account_day "
      "WHERE money_account_id = ?1 AND business_date <= ?2), "
      "days AS (SELECT d, net FROM start UNION ALL SELECT business_date, net_dh FROM money_account_day "
      "WHERE money_account_id = ?1 AND business_date > ?2) "
      "SELECT min(balance) FROM (SELECT sum(net) OVER (ORDER BY d) AS balance FROM days)",
      {money_account_id, core::format_date(date)});
  // The start row is dated `date` and every other day is later, so it sorts first. Example: 500
  // through `date`, then days of -300, +100 and -250 run to 200, 300 and 50, so the lowest is 50.
  // A payment of 50 passes, while 60 would take the last day to -10. With no rows at all the
  // lowest is 0.
  if (!lowest) return std::unexpected(lowest.error());
  if (amount.value() <= *lowest) return {};
  // A lowest balance already below zero is shown as 0 available.
  const core::Dirhams available(*lowest < 0 ? 0 : *lowest);
  return std::unexpected(
      domain_error("المبلغ أكبر مما في «" + (*account)->name + "»؛ فيها " + core::money_text(available) + " د.ل فقط."));
}

}  // namespace zuvo::store
