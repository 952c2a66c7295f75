// Transfers between money accounts.
#include "store/finance/transfers.h"

#include "core/accounts.h"
#include "core/ids.h"
#include "core/ledger.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/finance/accounts.h"
#include "store/journal_fields.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Holds an account's row as the transfer checks need it; active is true only when the stored flag
// equals 1.
struct TransferAccount {
  std::string kind;
  std::string name;
  bool active = true;
};

// Only a missing row is refused here. An inactive account still loads, and create_transfer refuses
// it after both ends are loaded.
StoreResult<TransferAccount> load_transfer_account(Connection& conn, std::string_view id) {
  auto account = conn.query_one("SELECT kind, name, active FROM money_account WHERE id = ?1", {id}, [](Row& row) {
    return TransferAccount{row.text(0), row.text(1), row.i64(2) == 1};
  });
  if (!account) return std::unexpected(account.error());
  if (!*account) return std::unexpected(missing_record_error("لم يُعثر على الحساب."));
  return std::move(**account);
}

// Holds references to the caller's input and the loaded accounts, so it must not outlive them. It
// is built and used within create_transfer.
struct NewTransfer {
  std::string id;
  const TransferIn& input;
  const TransferAccount& from;
  const TransferAccount& to;
  std::optional<std::string> note;
};

StoreResult<void> insert_transfer(WriteTx& tx, const NewTransfer& transfer) {
  const TransferIn& input = transfer.input;
  // One balanced pair: the destination is debited and the source credited by the same amount, each
  // under the code money_account_code gives for its kind. For example, 250 from a cash box to a
  // bank debits the bank kind's code by 250 and credits the cash kind's code by 250.
  std::vector<core::JournalLine> lines = {
      core::JournalLine{.money_account_id = input.to_account_id,
                        .debit_dh = input.amount,
                        .account = core::money_account_code(transfer.to.kind)},
      core::JournalLine{.money_account_id = input.from_account_id,
                        .credit_dh = input.amount,
                        .account = core::money_account_code(transfer.from.kind)},
  };
  std::string entry_id = core::new_id();
  std::string memo = "تحويل من «" + transfer.from.name + "» إلى «" + transfer.to.name + "»";
  // A failure from build_journal_entry is a ledger error, so it is converted to a store error
  // before it is returned.
  auto entry = core::build_journal_entry(entry_id, core::EntryKind::transfer, memo, std::move(lines), std::nullopt);
  if (!entry) return std::unexpected(ledger_error_to_store_error(entry.error()));
  std::string date = core::format_date(input.date);
  // The entry is posted on the transfer's own date, not today, and before the transfer row that
  // refers to it by entry_id.
  if (auto posted = post_journal_entry(tx, *entry, date, std::nullopt); !posted) {
    return std::unexpected(posted.error());
  }
  auto inserted =
      exec_journaled(tx,
                     "INSERT INTO money_transfer(id, from_account_id, to_account_id, amount_dh, business_date, note, "
                     "journal_entry_id, "
                     "created_by, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)",
                     {transfer.id, input.from_account_id, input.to_account_id, input.amount, date, transfer.note,
                      entry_id, tx.user_id, tx.now_text()},
                     "money_transfer", transfer.id, JournalOp::Insert,
                     Fields{{"amount_dh", input.amount}, {"from", input.from_account_id}, {"to", input.to_account_id}});
  if (!inserted) return std::unexpected(inserted.error());
  // The activity summary uses the account names as loaded, not the ids.
  std::string summary =
      "تحويل " + core::money_text(input.amount) + " د.ل من «" + transfer.from.name + "» إلى «" + transfer.to.name + "»";
  if (auto logged = append_activity_log(tx, activity::kTransfer, "money_transfer", transfer.id, summary); !logged) {
    return std::unexpected(logged.error());
  }
  return {};
}

// Inner joins on both accounts drop a transfer whose account row is missing. The creator is a left
// join, giving an empty name when absent.
constexpr std::string_view kTransferViewSelect =
    "SELECT t.id, t.business_date, f.name, d.name, t.amount_dh, t.note, coalesce(u.full_name, '') "
    "FROM money_transfer t JOIN money_account f ON f.id = t.from_account_id "
    "JOIN money_account d ON d.id = t.to_account_id LEFT JOIN staff_user u ON u.id = t.created_by";

// Column indexes must follow the column order of kTransferViewSelect.
TransferView read_transfer_view(Row& row) {
  TransferView view;
  view.id = row.text(0);
  view.date = row.text(1);
  view.from_name = row.text(2);
  view.to_name = row.text(3);
  view.amount = row.dirhams(4);
  view.note = row.opt_text(5);
  view.by = row.text(6);
  return view;
}

}  // namespace

StoreResult<std::string> create_transfer(WriteTx& tx, const TransferIn& input, const core::CalendarDate& today) {
  // Checks run in this order: amount, same account (compared as given, untrimmed), future date,
  // then the two loads, the active flags and finally the source's funds as of the transfer date.
  if (!input.amount.is_positive()) return std::unexpected(domain_error("اكتب مبلغاً أكبر من صفر."));
  if (input.from_account_id == input.to_account_id) return std::unexpected(domain_error("اختر حسابين مختلفين."));
  if (input.date > today) return std::unexpected(domain_error("لا يمكن تسجيل تحويل بتاريخ لاحق لليوم."));
  auto from = load_transfer_account(tx.conn(), input.from_account_id);
  if (!from) return std::unexpected(from.error());
  auto to = load_transfer_account(tx.conn(), input.to_account_id);
  if (!to) return std::unexpected(to.error());
  if (!from->active) return std::unexpected(domain_error("الحساب «" + from->name + "» موقوف."));
  if (!to->active) return std::unexpected(domain_error("الحساب «" + to->name + "» موقوف."));
  if (auto funds = check_account_funds(tx.conn(), input.from_account_id, input.amount, input.date); !funds) {
    return std::unexpected(funds.error());
  }
  // The id is made before the write so it can be returned after it. The note is stored trimmed.
  NewTransfer transfer{core::new_id(), input, *from, *to, core::trim_optional_text(input.note)};
  if (auto written = insert_transfer(tx, transfer); !written) return std::unexpected(written.error());
  return transfer.id;
}

StoreResult<std::optional<TransferView>> load_transfer_view(Connection& conn, std::string_view id) {
  return conn.query_one(std::string(kTransferViewSelect) + " WHERE t.id = ?1", {id}, read_transfer_view);
}

StoreResult<std::vector<TransferView>> list_transfers(Connection& conn, const std::optional<std::string>& from,
                                                      const std::optional<std::string>& to) {
  // An absent bound is bound as NULL and disables its test, so with both absent every transfer is
  // listed up to the limit. Bounds are inclusive and compared as text against business_date.
  return conn.query(std::string(kTransferViewSelect) +
                        " WHERE (?1 IS NULL OR t.business_date >= ?1) AND (?2 IS NULL OR t.business_date <= ?2) "
                        "ORDER BY t.business_date DESC, t.rowid DESC LIMIT 2000",
                    {from, to}, read_transfer_view);
}

}  // namespace zuvo::store
