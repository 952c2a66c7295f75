// Payouts and their vouchers.
#include "store/pay/payouts.h"

#include "core/ids.h"
#include "core/ledger.h"
#include "core/pay_earnings.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/documents.h"
#include "store/finance/accounts.h"
#include "store/finance/expenses.h"
#include "store/finance/payment_methods.h"
#include "store/journal_fields.h"
#include "store/ledger.h"
#include "store/pay/balances.h"
#include "store/pay/instructors.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Pairs the money account row to draw from with the ledger account code that the payout entry
// credits.
struct ChosenAccount {
  std::string id;
  core::AccountCode code;
};

// Cash takes the default cash box under kCashAccount. Transfer first requires a reference, then
// takes the default bank account under kBankAccount. Anything else, including an unknown sent
// value, is refused on field method. transfer_ref is already trimmed, so a blank reference counts
// as absent.
StoreResult<ChosenAccount> choose_account(Connection& conn, const core::SentChoice<core::PaymentMethod>& method,
                                          const std::optional<std::string>& transfer_ref) {
  if (method == core::PaymentMethod::cash) {
    auto id = default_money_account(conn, "cash");
    if (!id) return std::unexpected(id.error());
    return ChosenAccount{std::move(*id), core::kCashAccount};
  }
  if (method == core::PaymentMethod::transfer) {
    if (!transfer_ref) return std::unexpected(field_error("اكتب رقم الحوالة أو مرجعها.", "transfer_ref"));
    auto id = default_money_account(conn, "bank");
    if (!id) return std::unexpected(id.error());
    return ChosenAccount{std::move(*id), core::kBankAccount};
  }
  return std::unexpected(field_error("طريقة الصرف غير معروفة.", "method"));
}

// The funds refusal is about the amount; a vanished account is a missing record.
StoreError funds_refusal(StoreError error) {
  if (!error.is_domain()) return error;
  if (error.refusal() == RefusalKind::not_found) return error;
  return field_error(error.text(), "amount");
}

// This is the frozen copy stored with the voucher. owed_before and owed_after are the values
// computed inside the transaction, and paid_at is the same text written to payout.created_at.
Fields voucher_copy(const PayoutRequest& request, core::Dirhams owed_before, core::Dirhams owed_after,
                    const std::string& paid_at) {
  return Fields{{"amount_dh", request.amount},
                {"instructor_id", request.instructor_id},
                {"instructor_name", request.full_name},
                {"issued_by_name", request.issued_by_name},
                {"job_title", request.job_title},
                {"kind", request.kind},
                {"method", core::enum_text(request.method)},
                {"note", request.note},
                {"owed_after_dh", owed_after},
                {"owed_before_dh", owed_before},
                {"paid_at", paid_at},
                {"transfer_ref", request.transfer_ref}};
}

}  // namespace

// The amount is checked before the account is chosen. The funds check and issuer lookup come after
// the person is found. Any refusal ends the function without touching the database.
StoreResult<PayoutRequest> prepare_payout(Connection& conn, const PayoutIn& input,
                                          const std::optional<std::string>& user_id, const core::CalendarDate& today) {
  if (!input.amount.is_positive()) return std::unexpected(field_error("اكتب مبلغاً أكبر من صفر.", "amount"));
  if (input.amount.value() > core::kAmountLimit) {
    return std::unexpected(field_error(core::kInvalidAmountMessage, "amount"));
  }
  PayoutRequest request;
  request.instructor_id = input.instructor_id;
  request.amount = input.amount;
  request.transfer_ref = core::trim_optional_text(input.transfer_ref);
  request.note = core::trim_optional_text(input.note);
  request.today = today;

  auto account = choose_account(conn, input.method, request.transfer_ref);
  if (!account) return std::unexpected(account.error());
  // known() is dereferenced only after choose_account has accepted cash or transfer.
  request.method = *input.method.known();
  request.money_account_id = std::move(account->id);
  request.account_code = account->code;

  struct Person {
    std::string full_name;
    std::string kind;
    std::optional<std::string> job_title;
  };
  auto person = conn.query_one("SELECT full_name, kind, job_title FROM instructor WHERE id = ?1", {input.instructor_id},
                               [](Row& row) {
                                 return Person{row.text(0), row.text(1), row.opt_text(2)};
                               });
  if (!person) return std::unexpected(person.error());
  if (!*person) {
    return std::unexpected(StoreError::domain("لم يُعثر على المدرّب.", "instructor_id", RefusalKind::not_found));
  }
  request.full_name = std::move((*person)->full_name);
  request.kind = std::move((*person)->kind);
  request.job_title = std::move((*person)->job_title);

  // Only cash is checked for funds; a transfer draws on the bank account without a balance check
  // here.
  if (request.account_code == core::kCashAccount) {
    auto funds = check_account_funds(conn, request.money_account_id, request.amount, today);
    if (!funds) return std::unexpected(funds_refusal(funds.error()));
  }
  auto issuer = load_staff_full_name(conn, user_id);
  if (!issuer) return std::unexpected(issuer.error());
  request.issued_by_name = std::move(*issuer);
  // The payout id is chosen before the write transaction begins.
  request.payout_id = core::new_id();
  return request;
}

// The owed amount is read inside the transaction, so it reflects earlier writes in the same
// transaction. The amount may equal what is owed but not exceed it. For example, with 300 owed,
// 300 leaves owed_after at 0, while 301 is refused.
StoreResult<void> create_payout(WriteTx& tx, const PayoutRequest& request) {
  const std::string for_person(for_person_word(request.kind));
  auto owed = owed_amount(tx.conn(), request.instructor_id);
  if (!owed) return std::unexpected(owed.error());
  if (!owed->is_positive()) {
    return std::unexpected(
        field_error("لا يوجد مبلغ مستحق " + for_person + " " + request.full_name + " الآن.", "amount"));
  }
  if (request.amount > *owed) {
    return std::unexpected(field_error("المبلغ أكبر من المستحق " + for_person + " " + request.full_name +
                                           "؛ المستحق الآن " + core::money_text(*owed) + " د.ل.",
                                       "amount"));
  }
  // The overflow refusal from checked_sub is reported as a domain error carrying
  // kMoneyOverflowText.
  auto owed_after = core::checked_sub(*owed, request.amount);
  if (!owed_after) return std::unexpected(domain_error(core::kMoneyOverflowText));

  // These two lines balance for the same amount. The debit reduces wages owed to the person, and
  // the credit draws from the chosen money account under its code.
  std::vector<core::JournalLine> lines = {
      core::JournalLine{
          .instructor_id = request.instructor_id, .debit_dh = request.amount, .account = core::kWagesOwedAccount},
      core::JournalLine{.instructor_id = request.instructor_id,
                        .money_account_id = request.money_account_id,
                        .credit_dh = request.amount,
                        .account = request.account_code},
  };
  const std::string memo = "صرف مستحقات " + std::string(person_word(request.kind)) + " " + request.full_name;
  auto entry = core::build_journal_entry(core::new_id(), core::EntryKind::payout, memo, std::move(lines), std::nullopt);
  if (!entry) return std::unexpected(ledger_error_to_store_error(entry.error()));
  // The entry is dated with the request's `today`, the same day the cash funds were checked for. A
  // refusal from posting ends the payout before the voucher is numbered.
  if (auto posted = post_journal_entry(tx, *entry, core::format_date(request.today), std::nullopt); !posted) {
    return std::unexpected(posted.error());
  }

  // The timestamp is taken once, so the voucher copy and the payout row carry the same time.
  const std::string paid_at = tx.now_text();
  auto voucher = next_document(tx, "A", DocType::payout, voucher_copy(request, *owed, *owed_after, paid_at));
  if (!voucher) return std::unexpected(voucher.error());

  // The row links the voucher and the journal entry. Its journal fields record the amount, the
  // person and the voucher's display number.
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO payout(id, instructor_id, amount_dh, method, money_account_id, transfer_ref, note, owed_before_dh, "
      "owed_after_dh, document_id, journal_entry_id, created_by, created_at) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)",
      {request.payout_id, request.instructor_id, request.amount, core::enum_text(request.method),
       request.money_account_id, request.transfer_ref, request.note, *owed, *owed_after, voucher->id, entry->id,
       tx.user_id, paid_at},
      "payout", request.payout_id, JournalOp::Insert,
      Fields{{"amount_dh", request.amount}, {"instructor_id", request.instructor_id}, {"serial", voucher->display_no}});
  if (!inserted) return std::unexpected(inserted.error());

  const std::string summary = core::fill_template(
      activity::kSummaryPayout, {core::money_text(request.amount), for_person, request.full_name, voucher->display_no});
  return append_activity_log(tx, activity::kPayout, "payout", request.payout_id, summary);
}

}  // namespace zuvo::store
