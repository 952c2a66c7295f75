// The enrolment records on the wire: the enrolment as the page sends it to the preview and the
// commit, with its discount, fee items and first payment, and the dues the preview shows, each
// described once.
#pragma once

#include "app/frame/record.h"
#include "store/enroll/enrollment.h"

namespace zuvo::app {

template <>
struct RecordOf<store::DiscountIn> {
  using R = store::DiscountIn;
  // The reason becomes part of a charge label, so it stays on one line.
  static constexpr auto description =
      record<R>({"DiscountIn", RecordForm::named_or_list}, field("kind", &R::kind), field("type_id", &R::type_id),
                field("value", &R::value), field("reason", &R::reason));
};

template <>
struct RecordOf<store::FeeIn> {
  using R = store::FeeIn;
  static constexpr auto description =
      record<R>({"FeeIn", RecordForm::named_or_list}, field("fee_item_id", &R::fee_item_id), field("qty", &R::qty));
};

template <>
struct RecordOf<store::FirstPaymentIn> {
  using R = store::FirstPaymentIn;
  static constexpr auto description =
      record<R>({"FirstPaymentIn", RecordForm::named_or_list}, field("amount", &R::amount), field("method", &R::method),
                field("transfer_ref", &R::transfer_ref));
};

template <>
struct RecordOf<store::EnrollIn> {
  using R = store::EnrollIn;
  static constexpr auto description = record<R>(
      {"EnrollIn", RecordForm::named_or_list}, field("student_id", &R::student_id), field("group_id", &R::group_id),
      field("plan", &R::plan), field("installments_count", &R::installments_count),
      field("first_due_date", &R::first_due_date), field("discount", &R::discount),
      field("fee_items", &R::fee_items).or_default_on_null(), field("first_payment", &R::first_payment));
};

// One due of the quote's plan, as the preview shows it.
template <>
struct RecordOf<core::PlannedInstallment> {
  using R = core::PlannedInstallment;
  static constexpr auto description = record<R>({"PlannedInstallment"}, field("amount", &R::amount_dh),
                                                field("due_date", &R::due_date), field("seq", &R::seq));
};

}  // namespace zuvo::app
