// Refunding a student's advance credit.
#include "store/payments/credit_refunds.h"

#include "core/accounts.h"
#include "core/billing.h"
#include "core/ids.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/dates.h"
#include "store/documents.h"
#include "store/finance/accounts.h"
#include "store/finance/payment_methods.h"
#include "store/journal_fields.h"
#include "store/money_overflow.h"
#include "store/posting.h"
#include "store/store.h"
#include "store/students/students.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// The refund as it will be written, once every check before the money has passed.
struct CheckedRefund {
  // The cash default is always replaced by the known method that check_refund found.
  core::PaymentMethod method = core::PaymentMethod::cash;
  std::string reason;                       // trimmed
  std::optional<std::string> transfer_ref;  // trimmed; none when blank
  std::string student_name;
  // This is the cash box or bank account the money leaves from, as returned by
  // check_method_account for the refund's method.
  MethodAccount account;
};

// The same refusal, marked as being about one field (or as a record not found).
StoreError about(const StoreError& error, std::string_view field) {
  // Errors that are not domain refusals pass through untouched. A refusal keeps its text and
  // refusal kind and gains only the field name.
  if (!error.is_domain()) return error;
  return StoreError::domain(error.text(), std::string(field), error.refusal());
}

StoreResult<CheckedRefund> check_refund(Connection& conn, const CreditRefundIn& refund) {
  // `value() < 1` refuses both zero and negative amounts. The input-only checks run before any
  // query.
  if (refund.amount.value() < 1) return std::unexpected(field_error("اكتب مبلغاً أكبر من صفر.", "amount"));
  std::string reason(core::trim(refund.reason));
  if (reason.empty()) return std::unexpected(field_error("اكتب سبب ردّ الرصيد.", "reason"));
  std::optional<std::string> transfer_ref = core::trim_optional_text(refund.transfer_ref);
  if (refund.method == core::PaymentMethod::transfer && !transfer_ref) {
    return std::unexpected(field_error("اكتب رقم الحوالة أو مرجعها.", "transfer_ref"));
  }
  auto student = get_student(conn, refund.student_id);
  if (!student) return std::unexpected(student.error());
  if (!*student) return std::unexpected(missing_record_error("لم يُعثر على الطالب."));
  // The method is checked only after the student lookup. An unknown method together with a missing
  // student is therefore reported as the missing student.
  const std::optional<core::PaymentMethod>& method = refund.method.known();
  if (!method) return std::unexpected(field_error("طريقة الدفع غير معروفة.", "method"));
  auto account = check_method_account(conn, refund.method, std::nullopt);
  if (!account) return std::unexpected(account.error());
  return CheckedRefund{*method, std::move(reason), std::move(transfer_ref), std::move((*student)->full_name),
                       std::move(*account)};
}

// The credit must cover the refund and the cash box must hold it today and on every later day.
StoreResult<core::Dirhams> check_refund_funds(Connection& conn, const CreditRefundIn& refund,
                                              const CheckedRefund& checked, const core::CalendarDate& day) {
  // The credit is read as it stands now, and after = credit − amount is computed through
  // money_checked. Example: credit 300 and refund 500 give −200, which is refused, and the message
  // quotes the 300 balance.
  auto credit = student_credit_balance(conn, refund.student_id);
  if (!credit) return std::unexpected(credit.error());
  auto after = money_checked(core::checked_sub(*credit, refund.amount));
  if (!after) return std::unexpected(after.error());
  if (after->is_negative()) {
    return std::unexpected(field_error("المبلغ أكبر من الرصيد المقدّم للطالب " + checked.student_name + "؛ رصيده " +
                                           core::money_text(*credit) + " د.ل.",
                                       "amount"));
  }
  // The funds check is given the business day. Its refusal is tagged to the amount field through
  // about().
  if (auto funds = check_account_funds(conn, checked.account.id, refund.amount, day); !funds) {
    return std::unexpected(about(funds.error(), "amount"));
  }
  // The credit before the refund is returned for the voucher's before and after figures.
  return *credit;
}

Fields voucher_payload(const CreditRefundIn& refund, const CheckedRefund& checked, core::Dirhams credit_before,
                       const std::string& issued_at) {
  // credit_after uses plain subtraction. check_refund_funds has already computed the same
  // difference through checked_sub, so it cannot overflow here. Example: before 800 and refund 300
  // give after 500.
  return Fields{{"amount_dh", refund.amount},
                {"credit_after_dh", core::Dirhams(credit_before.value() - refund.amount.value())},
                {"credit_before_dh", credit_before},
                {"issued_at", issued_at},
                {"method", core::enum_text(checked.method)},
                {"money_account_name", checked.account.name},
                {"reason", checked.reason},
                {"student_name", checked.student_name},
                {"transfer_ref", checked.transfer_ref}};
}

}  // namespace

// All checks run before the first write, so a refusal leaves nothing behind. The entry and the
// voucher are created before the credit_refund row, because that row stores both of their ids.
StoreResult<CreditRefundOutcome> refund_student_credit(WriteTx& tx, std::string_view approval_id,
                                                       const CreditRefundIn& refund) {
  auto checked = check_refund(tx.conn(), refund);
  if (!checked) return std::unexpected(checked.error());
  // One business date drives both the funds check and the posted entry, so the two agree.
  const core::CalendarDate day = tx_business_date(tx);
  auto credit = check_refund_funds(tx.conn(), refund, *checked, day);
  if (!credit) return std::unexpected(credit.error());

  // The approval id goes on the journal entry, the credit_refund row and the activity row.
  const std::optional<std::string> approval{std::string(approval_id)};
  // The debit on 2200 lowers the advance credit held for the student, and the credit on the money
  // account's code records the cash or bank going out. Both lines carry the same amount and the
  // student id.
  std::vector<core::JournalLine> lines = {
      core::JournalLine{.student_id = refund.student_id, .debit_dh = refund.amount, .account = core::kStudentsAdvance},
      core::JournalLine{.student_id = refund.student_id,
                        .money_account_id = checked->account.id,
                        .credit_dh = refund.amount,
                        .account = core::money_account_code(checked->account.kind)},
  };
  auto entry = post_entry(tx, core::EntryKind::refund, "ردّ رصيد مقدّم إلى " + checked->student_name, std::move(lines),
                          day, approval);
  if (!entry) return std::unexpected(entry.error());
  // The time is taken once, so the voucher payload, the row's created_at and the returned outcome
  // all show the same moment.
  const std::string issued_at = tx.now_text();
  auto voucher =
      next_document(tx, tx.device_series(), DocType::refund, voucher_payload(refund, *checked, *credit, issued_at));
  if (!voucher) return std::unexpected(voucher.error());

  const std::string id = core::new_id();
  // business_date is taken from the posted entry, not from `day`. The journal record keeps only
  // the amount and the voucher serial.
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO credit_refund(id, student_id, amount_dh, method, money_account_id, transfer_ref, reason, "
      "approval_id, business_date, document_id, journal_entry_id, created_by, created_at) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)",
      {id, refund.student_id, refund.amount, core::enum_text(checked->method), checked->account.id,
       checked->transfer_ref, checked->reason, approval_id, entry->business_date, voucher->id, entry->id, tx.user_id,
       issued_at},
      "credit_refund", id, JournalOp::Insert, Fields{{"amount_dh", refund.amount}, {"serial", voucher->display_no}});
  if (!inserted) return std::unexpected(inserted.error());
  const std::string summary = core::fill_template(
      activity::kSummaryCreditRefund,
      {core::money_text(refund.amount), checked->student_name, voucher->display_no, checked->reason});
  if (auto logged = append_activity_log(tx, activity::kCreditRefund, "credit_refund", id, summary, approval_id);
      !logged) {
    return std::unexpected(logged.error());
  }
  return CreditRefundOutcome{id, voucher->display_no, checked->method, checked->student_name, issued_at, refund.amount};
}

}  // namespace zuvo::store
