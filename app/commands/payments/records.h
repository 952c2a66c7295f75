// The payment records on the wire: a payment and a credit refund as the page sends them, and the
// pieces of the answers that are records of the store (a share of a previewed payment, a
// receipt's allocation line, the refund voucher), each described once.
#pragma once

#include "app/frame/record.h"
#include "store/payments/credit_refunds.h"
#include "store/payments/payments.h"
#include "store/payments/receipts.h"

namespace zuvo::app {

template <>
struct RecordOf<store::PaymentIn> {
  using R = store::PaymentIn;
  static constexpr auto description =
      record<R>({"PaymentIn", RecordForm::named_or_list}, field("student_id", &R::student_id),
                field("amount", &R::amount), field("method", &R::method), field("transfer_ref", &R::transfer_ref));
};

template <>
struct RecordOf<store::CreditRefundIn> {
  using R = store::CreditRefundIn;
  static constexpr auto description = record<R>(
      {"CreditRefundIn", RecordForm::named_or_list}, field("student_id", &R::student_id), field("amount", &R::amount),
      field("method", &R::method), field("transfer_ref", &R::transfer_ref), field("reason", &R::reason).multiline());
};

// The voucher the page prints (the refund's id stays inside).
template <>
struct RecordOf<store::CreditRefundOutcome> {
  using R = store::CreditRefundOutcome;
  static constexpr auto description =
      record<R>({"CreditRefundOutcome"}, field("amount", &R::amount), field("issued_at", &R::issued_at),
                field("method", &R::method), field("serial", &R::serial), field("student_name", &R::student_name));
};

// One share of a previewed payment; `charge_id` names the instalment, as the page expects.
template <>
struct RecordOf<store::PreviewShare> {
  using R = store::PreviewShare;
  static constexpr auto description = record<R>({"PreviewShare"}, field("amount", &R::amount_dh),
                                                field("charge_id", &R::installment_id), field("label", &R::label));
};

// One allocation line of a receipt; a value the payload does not hold is written as null.
template <>
struct RecordOf<store::ReceiptLine> {
  using R = store::ReceiptLine;
  static constexpr auto description =
      record<R>({"ReceiptLine"}, field("amount", &R::amount), field("label", &R::label));
};

}  // namespace zuvo::app
