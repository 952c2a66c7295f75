// Taking a payment and previewing one.
#include "store/payments/payments.h"

#include <map>

#include "core/billing.h"
#include "core/ids.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/dates.h"
#include "store/documents.h"
#include "store/finance/payment_methods.h"
#include "store/journal_fields.h"
#include "store/money_overflow.h"
#include "store/pay/hooks.h"
#include "store/payments/open_dues.h"
#include "store/payments/student_credit.h"
#include "store/posting.h"
#include "store/store.h"
#include "store/students/students.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Where the money goes and who pays it, once every check has passed.
struct CheckedPayment {
  core::PaymentMethod method = core::PaymentMethod::cash;
  std::string money_account_id;
  std::string student_name;
};

// Checks run in this order: amount, method, transfer reference, money account, student. Any method
// other than cash draws the default bank account. Unlike the amount and transfer checks, the
// unknown-method and missing-student refusals carry no field.
StoreResult<CheckedPayment> check_payment(Connection& conn, const PaymentIn& payment) {
  if (payment.amount.value() < 1) return std::unexpected(field_error("اكتب مبلغاً أكبر من صفر.", "amount"));
  const std::optional<core::PaymentMethod>& method = payment.method.known();
  if (!method) return std::unexpected(domain_error("طريقة الدفع غير معروفة."));
  // A missing reference is treated like an empty one. A reference made only of white space is
  // refused for a transfer.
  if (*method == core::PaymentMethod::transfer && core::trim(payment.transfer_ref.value_or("")).empty()) {
    return std::unexpected(field_error("اكتب رقم الحوالة أو مرجعها.", "transfer_ref"));
  }
  auto account = default_money_account(conn, *method == core::PaymentMethod::cash ? "cash" : "bank");
  if (!account) return std::unexpected(account.error());
  auto student = get_student(conn, payment.student_id);
  if (!student) return std::unexpected(student.error());
  if (!*student) return std::unexpected(domain_error("لم يُعثر على الطالب."));
  return CheckedPayment{*method, std::move(*account), std::move((*student)->full_name)};
}

// Dr cash or bank the amount; Cr 1300 what settles dues; Cr 2200 what is left over.
std::vector<core::JournalLine> payment_lines(const PaymentIn& payment, const CheckedPayment& checked,
                                             core::Dirhams allocated, core::Dirhams remainder) {
  // The debit line is always present. Each credit line is added only when it is positive. Example:
  // a payment of 1000 against 700 of open dues gives Dr 1000, Cr 1300 for 700 and Cr 2200 for 300.
  // With no open dues, only the 2200 credit appears beside the debit.
  std::vector<core::JournalLine> lines = {core::JournalLine{.student_id = payment.student_id,
                                                            .money_account_id = checked.money_account_id,
                                                            .debit_dh = payment.amount,
                                                            .account = core::payment_method_account(checked.method)}};
  if (allocated.is_positive()) {
    lines.push_back(core::JournalLine{
        .student_id = payment.student_id, .credit_dh = allocated, .account = core::kStudentsReceivable});
  }
  if (remainder.is_positive()) {
    lines.push_back(
        core::JournalLine{.student_id = payment.student_id, .credit_dh = remainder, .account = core::kStudentsAdvance});
  }
  return lines;
}

Fields receipt_payload(const PaymentIn& payment, const CheckedPayment& checked, const std::vector<PaymentShare>& shares,
                       core::Dirhams remainder) {
  // The receipt lists each settled instalment with its label and amount. The leftover is shown as
  // credit_dh.
  FieldValue::List allocations;
  for (const PaymentShare& share : shares) {
    allocations.emplace_back(Fields{{"amount_dh", share.amount_dh}, {"label", share.label}});
  }
  return Fields{{"allocations", std::move(allocations)},
                {"amount_dh", payment.amount},
                {"credit_dh", remainder},
                {"method", core::enum_text(checked.method)},
                {"student_name", checked.student_name},
                {"transfer_ref", payment.transfer_ref}};
}

StoreResult<void> insert_payment_row(WriteTx& tx, const std::string& id, const PaymentIn& payment,
                                     const CheckedPayment& checked, const IssuedDocument& receipt,
                                     core::Dirhams remainder, const std::string& entry_id) {
  // The receipt id and the entry id must already exist, because this row stores both. credit_dh
  // holds the part that was not allocated.
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO payment(id, student_id, document_id, method, money_account_id, amount_dh, credit_dh, transfer_ref, "
      "received_at, journal_entry_id, issued_by) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
      {id, payment.student_id, receipt.id, core::enum_text(checked.method), checked.money_account_id, payment.amount,
       remainder, payment.transfer_ref, tx.now_text(), entry_id, tx.user_id},
      "payment", id, JournalOp::Insert, Fields{{"amount_dh", payment.amount}, {"serial", receipt.display_no}});
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

// One allocation row per instalment settled, each earning what a percent-collected instructor is
// owed on the money collected.
StoreResult<void> record_allocations(WriteTx& tx, const std::string& payment_id,
                                     const std::vector<core::Allocation>& allocations, const IssuedDocument& receipt,
                                     const std::string& student_name, const core::CalendarDate& day) {
  // One description, built from the receipt number, is shared by every earning this payment
  // creates.
  const std::string description = "دفعة الإيصال " + receipt.display_no;
  for (const core::Allocation& share : allocations) {
    const std::string id = core::new_id();
    auto inserted = exec_journaled(
        tx, "INSERT INTO payment_allocation(id, payment_id, installment_id, amount_dh) VALUES (?1,?2,?3,?4)",
        {id, payment_id, share.installment_id, share.amount_dh}, "payment_allocation", id, JournalOp::Insert,
        Fields{{"amount_dh", share.amount_dh}});
    if (!inserted) return std::unexpected(inserted.error());
    // The earning is posted right after its allocation row and is given that row's id, so each
    // earning can be traced to one allocation.
    if (auto earned =
            earn_on_installment(tx, id, share.installment_id, share.amount_dh, description, student_name, day);
        !earned) {
      return std::unexpected(earned.error());
    }
  }
  return {};
}

// The label of each instalment an allocation names (every one comes from these dues).
class DueLabels {
 public:
  explicit DueLabels(const std::vector<core::OpenDue>& dues) {
    // If dues ever repeated an id, the first label would be kept, because std::map::emplace does
    // not overwrite.
    for (const core::OpenDue& due : dues) labels_.emplace(due.id, due.label_ar);
  }
  std::string of(const std::string& installment_id) const {
    auto found = labels_.find(installment_id);
    // An id that is not in the dues gives an empty label instead of an error.
    return found == labels_.end() ? std::string() : found->second;
  }

 private:
  std::map<std::string, std::string> labels_;
};

}  // namespace

// The flow is: check, split the amount over open dues oldest first, post the entry, issue the
// receipt, insert the payment and its allocations, log, then apply student credit. Any failure
// returns at once inside the caller's transaction.
StoreResult<PaymentOutcome> commit_payment(WriteTx& tx, const PaymentIn& payment) {
  auto checked = check_payment(tx.conn(), payment);
  if (!checked) return std::unexpected(checked.error());
  auto dues = open_installments(tx.conn(), payment.student_id);
  if (!dues) return std::unexpected(dues.error());
  const core::AllocationPlan plan = core::allocate_payment(payment.amount, *dues);
  const DueLabels labels(*dues);
  // The allocated shares are added in a MoneySum and then checked with money_checked, so an
  // overflowing total is refused before anything is written.
  core::MoneySum allocated_sum;
  std::vector<PaymentShare> shares;
  for (const core::Allocation& share : plan.allocations) {
    allocated_sum.add(share.amount_dh);
    shares.push_back(PaymentShare{labels.of(share.installment_id), share.amount_dh});
  }
  auto allocated = money_checked(allocated_sum.total());
  if (!allocated) return std::unexpected(allocated.error());

  const core::CalendarDate day = tx_business_date(tx);
  auto entry = post_entry(tx, core::EntryKind::payment, "قبض من " + checked->student_name,
                          payment_lines(payment, *checked, *allocated, plan.remainder), day, std::nullopt);
  if (!entry) return std::unexpected(entry.error());
  auto receipt = next_document(tx, tx.device_series(), DocType::receipt,
                               receipt_payload(payment, *checked, shares, plan.remainder));
  if (!receipt) return std::unexpected(receipt.error());

  const std::string payment_id = core::new_id();
  if (auto row = insert_payment_row(tx, payment_id, payment, *checked, *receipt, plan.remainder, entry->id); !row) {
    return std::unexpected(row.error());
  }
  if (auto recorded = record_allocations(tx, payment_id, plan.allocations, *receipt, checked->student_name, day);
      !recorded) {
    return std::unexpected(recorded.error());
  }
  const std::string summary = core::fill_template(
      activity::kSummaryPayment, {core::money_text(payment.amount), checked->student_name, receipt->display_no});
  if (auto logged = append_activity_log(tx, activity::kPayment, "payment", payment_id, summary); !logged) {
    return std::unexpected(logged.error());
  }
  // apply_student_credit runs last, on the same business day, after this payment's own allocations
  // are written.
  if (auto applied = apply_student_credit(tx, payment.student_id, day); !applied) {
    return std::unexpected(applied.error());
  }
  return PaymentOutcome{payment_id, receipt->display_no, std::move(shares), plan.remainder};
}

// Reads only. The balance is due_now − credit, and balance_after is that balance minus the amount.
// Example: due_now 1200, credit 200 and an amount of 500 give a balance of 1000 and 500 after.
StoreResult<PaymentPreview> preview_payment(Connection& conn, std::string_view student_id, core::Dirhams amount,
                                            const core::CalendarDate& today) {
  auto dues = open_installments(conn, student_id);
  if (!dues) return std::unexpected(dues.error());
  auto owed = student_dues(conn, student_id, today);
  if (!owed) return std::unexpected(owed.error());
  PaymentPreview preview;
  auto balance = money_checked(core::checked_sub(owed->due_now, owed->credit));
  if (!balance) return std::unexpected(balance.error());
  preview.student_balance = *balance;
  auto after = money_checked(core::checked_sub(*balance, amount));
  if (!after) return std::unexpected(after.error());
  preview.balance_after = *after;

  // A zero amount skips allocation, leaving the allocations empty and credit_added at its default.
  if (!amount.is_zero()) {
    const core::AllocationPlan plan = core::allocate_payment(amount, *dues);
    const DueLabels labels(*dues);
    for (const core::Allocation& share : plan.allocations) {
      preview.allocations.push_back(
          PreviewShare{share.installment_id, labels.of(share.installment_id), share.amount_dh});
    }
    preview.credit_added = plan.remainder;
  }
  for (core::OpenDue& due : *dues) {
    // A due is overdue only when its date is strictly before today, so an instalment due today is
    // not overdue.
    const bool overdue = due.due_date < today;
    preview.open_charges.push_back(OpenCharge{std::move(due), overdue});
  }
  return preview;
}

}  // namespace zuvo::store
