// The receipt void and the take-back of spent credit.
#include "store/payments/receipt_void.h"

#include <optional>
#include <vector>

#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/dates.h"
#include "store/documents.h"
#include "store/finance/accounts.h"
#include "store/journal_fields.h"
#include "store/ledger.h"
#include "store/money_overflow.h"
#include "store/pay/hooks.h"
#include "store/payments/student_credit.h"
#include "store/posting.h"
#include "store/store.h"
#include "store/students/students.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

struct VoidedPayment {
  std::string status;
  std::string journal_entry_id;
  std::string document_id;
  std::string student_id;
  core::Dirhams amount_dh;
  core::Dirhams credit_dh;
  std::string money_account_id;
};

// Gives the payment only when its row exists and its status is "valid". A failed query passes
// through as is, no row becomes the not-found refusal, and any other status becomes the
// already-voided refusal. All of this is read before anything is written.
StoreResult<VoidedPayment> load_valid_payment(Connection& conn, std::string_view payment_id) {
  auto payment = conn.query_one(
      "SELECT status, journal_entry_id, document_id, student_id, amount_dh, credit_dh, money_account_id FROM payment "
      "WHERE id = ?1",
      {payment_id}, [](Row& row) {
        return VoidedPayment{row.text(0),    row.text(1),    row.text(2), row.text(3),
                             row.dirhams(4), row.dirhams(5), row.text(6)};
      });
  // The outer expected carries a query failure, and the inner optional is empty when no payment
  // has this id.
  if (!payment) return std::unexpected(payment.error());
  if (!*payment) return std::unexpected(domain_error("لم يُعثر على الإيصال."));
  if ((*payment)->status != "valid") return std::unexpected(domain_error("هذا الإيصال ملغى من قبل."));
  return std::move(**payment);
}

// One credit_apply entry, with the summed amount of those of its credit_application rows not yet
// taken back.
struct CreditBatch {
  std::string entry_id;
  core::Dirhams applied;
};

// Marks every application of the batch taken back by the batch's reversal and cancels the pay
// earned on them.
StoreResult<void> take_back_batch(WriteTx& tx, const CreditBatch& batch, const core::CalendarDate& date,
                                  const std::optional<std::string>& approval_id) {
  // The reversal is posted first because its id is what each application row records in
  // reversed_entry_id. That marking is also what keeps the batch out of the unreversed batches
  // that void_payment_effects selects.
  auto reversal =
      post_reversal(tx, batch.entry_id, "استرداد رصيد مقدّم بعد إلغاء الإيصال الذي أنشأه", date, approval_id);
  if (!reversal) return std::unexpected(reversal.error());
  auto rows =
      tx.conn().query_text_list("SELECT id FROM credit_application WHERE journal_entry_id = ?1", {batch.entry_id});
  if (!rows) return std::unexpected(rows.error());
  for (const std::string& id : *rows) {
    auto marked =
        exec_journaled(tx, "UPDATE credit_application SET reversed_entry_id = ?2 WHERE id = ?1", {id, reversal->id},
                       "credit_application", id, JournalOp::Reverse, Fields{{"reversed_entry_id", reversal->id}});
    if (!marked) return std::unexpected(marked.error());
  }
  // Finds the earnings booked against this batch's entry and posts their reversal as of the same
  // date.
  auto earnings = find_earnings(tx.conn(), EarningsOf::credit_applications, batch.entry_id);
  if (!earnings) return std::unexpected(earnings.error());
  auto cancelled =
      post_earning_reversal(tx, *earnings, "unapply", "استرداد رصيد مقدّم بعد إلغاء إيصاله", core::format_date(date));
  if (!cancelled) return std::unexpected(cancelled.error());
  return {};
}

// Today must be open, and a cash box must still hold the money on today and every later day.
StoreResult<void> check_void_allowed(WriteTx& tx, const VoidedPayment& payment, const core::CalendarDate& today) {
  // Only the guard's refusal is used here. A locked today stops the void before any write.
  if (auto open = check_posting_date(tx, core::format_date(today)); !open) return std::unexpected(open.error());
  auto funds = check_account_funds(tx.conn(), payment.money_account_id, payment.amount_dh, today);
  // A money account gone from under its payment is one more reason the receipt cannot be voided.
  if (!funds && funds.error().refusal() == RefusalKind::not_found) {
    return std::unexpected(StoreError::domain(funds.error().text(), funds.error().field()));
  }
  // Any other result, including a cash box that would go below zero, is returned unchanged.
  return funds;
}

// Mirrors the payment's entry and marks the payment and its receipt void.
StoreResult<void> reverse_payment(WriteTx& tx, const ReceiptVoid& request, const VoidedPayment& payment,
                                  const core::CalendarDate& today) {
  // The reason is written three times: in the reversal's memo after a prefix, on the payment row
  // next to void_entry_id, and on the voided document.
  auto reversal = post_reversal(tx, payment.journal_entry_id, "إلغاء: " + request.reason, today, request.approval_id);
  if (!reversal) return std::unexpected(reversal.error());
  auto marked = exec_journaled(tx, "UPDATE payment SET status = 'void', void_entry_id = ?2 WHERE id = ?1",
                               {request.payment_id, reversal->id}, "payment", request.payment_id, JournalOp::Void,
                               Fields{{"reason", request.reason}});
  if (!marked) return std::unexpected(marked.error());
  return void_document(tx, payment.document_id, request.reason, request.approval_id);
}

// Credit this payment created that the student no longer holds (spent on dues or refunded) must
// come back before the payment's own reversal takes the whole of it away.
StoreResult<void> take_back_spent_credit(WriteTx& tx, const VoidedPayment& payment, const core::CalendarDate& today,
                                         const std::optional<std::string>& approval_id) {
  auto credit = student_credit_balance(tx.conn(), payment.student_id);
  if (!credit) return std::unexpected(credit.error());
  // Worked case: the payment created 300 of credit and the student now holds 120, so 180 must come
  // back from spent batches. When the student holds 300 or more, the shortfall is zero or below
  // and nothing is taken back.
  auto shortfall = money_checked(core::checked_sub(payment.credit_dh, *credit));
  if (!shortfall) return std::unexpected(shortfall.error());
  if (shortfall->value() < 1) return {};
  return void_payment_effects(tx, payment.student_id, *shortfall, today, approval_id);
}

StoreResult<void> log_void(WriteTx& tx, std::string_view payment_id, const VoidedPayment& payment,
                           const ReceiptVoid& request) {
  struct Names {
    std::string serial;
    std::string student;
  };
  // The document and the student are joined in one select. If either row is missing there is no
  // result, and that is reported as a store error rather than a domain refusal.
  auto names = tx.conn().query_one(
      "SELECT d.display_no, st.full_name FROM document d, student st WHERE d.id = ?1 AND st.id = ?2",
      {payment.document_id, payment.student_id}, [](Row& row) {
        return Names{row.text(0), row.text(1)};
      });
  if (!names) return std::unexpected(names.error());
  if (!*names) return std::unexpected(StoreError::sqlite(binding_error("query returned no rows")));
  // The summary is filled with the receipt number, the amount as text, the student's name and the
  // void reason, in that order.
  const std::string summary =
      core::fill_template(activity::kSummaryPaymentVoid,
                          {(*names)->serial, core::money_text(payment.amount_dh), (*names)->student, request.reason});
  return append_activity_log(tx, activity::kPaymentVoid, "payment", payment_id, summary, request.approval_id);
}

}  // namespace

StoreResult<void> void_payment_effects(WriteTx& tx, std::string_view student_id, core::Dirhams shortfall,
                                       const core::CalendarDate& date, const std::optional<std::string>& approval_id) {
  // Batches are ordered newest first by the largest rowid among their applications. The sums can
  // overflow, so a failure goes through money_overflow_or.
  auto batches = tx.conn().query(
      "SELECT journal_entry_id, sum(amount_dh) FROM credit_application WHERE student_id = ?1 "
      "AND reversed_entry_id IS NULL GROUP BY journal_entry_id ORDER BY max(rowid) DESC",
      {student_id}, [](Row& row) {
        return CreditBatch{row.text(0), row.dirhams(1)};
      });
  if (!batches) return std::unexpected(money_overflow_or(batches.error()));
  core::Dirhams taken;
  for (const CreditBatch& batch : *batches) {
    // Whole batches are taken, so the total can pass the shortfall. Example: a shortfall of 180
    // with batches of 100 and then 150 takes both, 250 in all, leaving 70 more credit than needed.
    if (taken >= shortfall) break;
    if (auto back = take_back_batch(tx, batch, date, approval_id); !back) return std::unexpected(back.error());
    auto sum = money_checked(core::checked_add(taken, batch.applied));
    if (!sum) return std::unexpected(sum.error());
    taken = *sum;
  }
  // The student's unreversed batches together fall short of what the payment's credit needs back,
  // so the void is refused.
  if (taken < shortfall) {
    return std::unexpected(domain_error("لا يمكن إلغاء هذا الإيصال: الرصيد المقدّم الذي أنشأه رُدّ إلى الطالب."));
  }
  return {};
}

// The order matters. Checks come first and write nothing. Spent credit is restored before the
// payment's own reversal, then earnings are cancelled, and then the credit is reapplied to the
// dues that reopened. The activity row comes last.
StoreResult<void> void_receipt(WriteTx& tx, const ReceiptVoid& request) {
  auto payment = load_valid_payment(tx.conn(), request.payment_id);
  if (!payment) return std::unexpected(payment.error());
  const core::CalendarDate today = tx_business_date(tx);
  // The helpers take an optional approval, so the request's string is wrapped here and is always
  // present.
  const std::optional<std::string> approval = request.approval_id;
  if (auto allowed = check_void_allowed(tx, *payment, today); !allowed) return std::unexpected(allowed.error());
  if (auto back = take_back_spent_credit(tx, *payment, today, approval); !back) return std::unexpected(back.error());
  if (auto reversed = reverse_payment(tx, request, *payment, today); !reversed) {
    return std::unexpected(reversed.error());
  }
  if (auto unearned = reverse_payment_earnings(tx, request.payment_id, core::format_date(today)); !unearned) {
    return std::unexpected(unearned.error());
  }
  // Credit taken back beyond the shortfall, and any credit held, settles the dues reopened.
  if (auto applied = apply_student_credit(tx, payment->student_id, today); !applied) {
    return std::unexpected(applied.error());
  }
  return log_void(tx, request.payment_id, *payment, request);
}

}  // namespace zuvo::store
