// The enrolment records on the wire: the enrolment as the page sends it to the preview and the
// commit, with its discount, fee items and first payment, and the answers (the quote with its
// lines and dues, the enrolment made with its first receipt), each described once.
#pragma once

#include "app/commands/payments/records.h"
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

// One line of the quote: the price, the discount (negative) or a fee.
template <>
struct RecordOf<core::QuoteLine> {
  using R = core::QuoteLine;
  static constexpr auto description =
      record<R>({"QuoteLine"}, field("amount", &R::amount_dh), field("kind", &R::kind), field("label", &R::label));
};

template <>
struct RecordOf<core::EnrollQuote> {
  using R = core::EnrollQuote;
  static constexpr auto description =
      record<R>({"EnrollQuote"}, field("group_full", &R::group_full), field("installments", &R::installments),
                field("lines", &R::lines), field("total", &R::total_dh));
};

// A monthly group's month as the page shows it: the full monthly fee beside the first month,
// which the centre may prorate.
struct MonthlyQuote {
  std::uint8_t billing_day = 0;
  core::Dirhams fee;
  core::Dirhams first_month;
};

template <>
struct RecordOf<MonthlyQuote> {
  using R = MonthlyQuote;
  static constexpr auto description = record<R>({"MonthlyQuote"}, field("billing_day", &R::billing_day),
                                                field("fee", &R::fee), field("first_month", &R::first_month));
};

// The preview's answer: the quote, its month when the group is monthly, and whether the commit
// will ask for a manager's approval.
struct EnrollPreview {
  core::EnrollQuote quote;
  std::optional<MonthlyQuote> monthly;
  bool needs_approval = false;
};

template <>
struct RecordOf<EnrollPreview> {
  using R = EnrollPreview;
  static constexpr auto description =
      record<R>({"EnrollPreview"}, field("quote", &R::quote).members_inline(), field("monthly", &R::monthly),
                field("needs_approval", &R::needs_approval));
};

struct EnrollmentRef {
  std::string id;
};

template <>
struct RecordOf<EnrollmentRef> {
  static constexpr auto description = record<EnrollmentRef>({"EnrollmentRef"}, field("id", &EnrollmentRef::id));
};

// The commit's answer: the enrolment made, and the receipt of its first payment when one was taken.
struct Enrolled {
  EnrollmentRef enrollment;
  std::optional<store::ReceiptView> receipt;
};

template <>
struct RecordOf<Enrolled> {
  static constexpr auto description =
      record<Enrolled>({"Enrolled"}, field("enrollment", &Enrolled::enrollment), field("receipt", &Enrolled::receipt));
};

// Their tables are built once, in records.cpp, rather than in every file that reads or writes them.
extern template const RecordTable& table_of<store::DiscountIn>();
extern template const RecordTable& table_of<store::FeeIn>();
extern template const RecordTable& table_of<store::FirstPaymentIn>();
extern template const RecordTable& table_of<store::EnrollIn>();
extern template const RecordTable& table_of<core::PlannedInstallment>();
extern template const RecordTable& table_of<core::QuoteLine>();
extern template const RecordTable& table_of<core::EnrollQuote>();
extern template const RecordTable& table_of<MonthlyQuote>();
extern template const RecordTable& table_of<EnrollPreview>();
extern template const RecordTable& table_of<EnrollmentRef>();
extern template const RecordTable& table_of<Enrolled>();

}  // namespace zuvo::app
