// The payment records on the wire: a payment and a credit refund as the page sends them, and the
// answers that are records of the store (the payment preview with its shares and open dues, the
// receipt, the refund voucher), each described once.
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

// One open due of the student as the preview lists it, "overdue" when due before today.
template <>
struct RecordOf<core::OpenDue> {
  using R = core::OpenDue;
  static constexpr auto description = record<R>({"OpenDue"}, field("due_date", &R::due_date), field("id", &R::id),
                                                field("label", &R::label_ar), field("remaining", &R::open_dh));
};

template <>
struct RecordOf<store::OpenCharge> {
  using R = store::OpenCharge;
  static constexpr auto description = record<R>({"OpenCharge"}, field("due", &R::due).members_inline(),
                                                field("state", &R::overdue).words("overdue", "due"));
};

template <>
struct RecordOf<store::PaymentPreview> {
  using R = store::PaymentPreview;
  static constexpr auto description =
      record<R>({"PaymentPreview"}, field("allocations", &R::allocations), field("balance_after", &R::balance_after),
                field("credit_added", &R::credit_added), field("open_charges", &R::open_charges),
                field("student_balance", &R::student_balance));
};

// One allocation line of a receipt; a value the payload does not hold is written as null.
template <>
struct RecordOf<store::ReceiptLine> {
  using R = store::ReceiptLine;
  static constexpr auto description =
      record<R>({"ReceiptLine"}, field("amount", &R::amount), field("label", &R::label));
};

// The payment's own columns of a receipt (the document's payload stays inside).
template <>
struct RecordOf<store::ReceiptRow> {
  using R = store::ReceiptRow;
  static constexpr auto description =
      record<R>({"ReceiptRow"}, field("id", &R::id), field("serial", &R::serial), field("issued_at", &R::received_at),
                field("student_id", &R::student_id), field("student_name", &R::student_name),
                field("amount", &R::amount_dh), field("method", &R::method), field("transfer_ref", &R::transfer_ref),
                field("status", &R::status), field("credit_added", &R::credit_dh), field("issued_by", &R::issued_by));
};

// The receipt as the page reads it and prints it: the payment's columns beside the lines, their
// description and the student's balance.
template <>
struct RecordOf<store::ReceiptView> {
  using R = store::ReceiptView;
  static constexpr auto description =
      record<R>({"ReceiptView"}, field("receipt", &R::receipt).members_inline(), field("allocations", &R::allocations),
                field("description", &R::description), field("balance_after", &R::balance_after));
};

// Their tables are built once, in records.cpp, rather than in every file that reads or writes them.
extern template const RecordTable& table_of<store::PaymentIn>();
extern template const RecordTable& table_of<store::CreditRefundIn>();
extern template const RecordTable& table_of<store::CreditRefundOutcome>();
extern template const RecordTable& table_of<store::PreviewShare>();
extern template const RecordTable& table_of<core::OpenDue>();
extern template const RecordTable& table_of<store::OpenCharge>();
extern template const RecordTable& table_of<store::PaymentPreview>();
extern template const RecordTable& table_of<store::ReceiptLine>();
extern template const RecordTable& table_of<store::ReceiptRow>();
extern template const RecordTable& table_of<store::ReceiptView>();

}  // namespace zuvo::app
