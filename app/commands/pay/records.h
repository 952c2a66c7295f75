// The pay records on the wire: the inputs of the person, adjustment and payout commands, and the
// person, balance, statement and payout voucher views, each described once. Views are written as
// JSON maps, so their keys go out in ascending byte order.
#pragma once

#include "app/frame/pay_rule_json.h"
#include "app/frame/record.h"
#include "store/pay/balances.h"
#include "store/pay/earning_adjustments.h"
#include "store/pay/instructors.h"
#include "store/pay/payouts.h"

namespace zuvo::app {

// ---- inputs

template <>
struct RecordOf<store::SalaryIn> {
  using R = store::SalaryIn;
  // A refused amount answers kInvalidAmountMessage against salary, which is the key InstructorIn
  // carries this record under, and not against amount.
  static constexpr auto description = record<R>(
      {"SalaryIn", RecordForm::named}, field("amount", &R::amount).refuse(core::kInvalidAmountMessage, "salary"),
      field("start_date", &R::start_date));
};

// `salary`: absent keeps the stored salary, null removes it.
template <>
struct RecordOf<store::InstructorIn> {
  using R = store::InstructorIn;
  // Only the named form is declared here, as for SalaryIn and PayoutIn, while AdjustIn below also
  // takes named_or_list. salary nests a SalaryIn, so its amount refusal comes from that record's
  // description.
  static constexpr auto description =
      record<R>({"InstructorIn", RecordForm::named}, field("id", &R::id), field("kind", &R::kind),
                field("full_name", &R::full_name), field("phone", &R::phone), field("job_title", &R::job_title),
                field("specialties", &R::specialties), field("default_pay_rule", &R::default_pay_rule),
                field("salary", &R::salary), field("status", &R::status));
};

template <>
struct RecordOf<store::AdjustIn> {
  using R = store::AdjustIn;
  // amount carries no refuse message here, unlike SalaryIn's, so a bad adjustment amount is
  // refused where the store prepares the adjustment.
  static constexpr auto description =
      record<R>({"AdjustIn", RecordForm::named_or_list}, field("instructor_id", &R::instructor_id),
                field("amount", &R::amount), field("reason", &R::reason));
};

template <>
struct RecordOf<store::PayoutIn> {
  using R = store::PayoutIn;
  // note is the only field of the four input records that is marked multiline.
  static constexpr auto description = record<R>(
      {"PayoutIn", RecordForm::named}, field("instructor_id", &R::instructor_id), field("amount", &R::amount),
      field("method", &R::method), field("transfer_ref", &R::transfer_ref), field("note", &R::note).multiline());
};

// ---- views

template <>
struct RecordOf<store::SalaryTerms> {
  using R = store::SalaryTerms;
  // Written under the name Salary, with the same two keys as the SalaryIn input.
  static constexpr auto description =
      record<R>({"Salary"}, field("amount", &R::amount), field("start_date", &R::start_date));
};

// A paid person; `salary` is null without one.
template <>
struct RecordOf<store::Instructor> {
  using R = store::Instructor;
  // This has the same nine keys as InstructorIn. Being a map, it sends them in ascending byte
  // order, so default_pay_rule goes first and status last whatever order is declared here.
  static constexpr auto description = record<R>(
      {"Instructor"}, field("id", &R::id), field("kind", &R::kind), field("full_name", &R::full_name),
      field("phone", &R::phone), field("job_title", &R::job_title), field("specialties", &R::specialties),
      field("default_pay_rule", &R::default_pay_rule), field("salary", &R::salary), field("status", &R::status));
};

template <>
struct RecordOf<store::InstructorGroupPay> {
  using R = store::InstructorGroupPay;
  // Its keys leave in ascending order: earned, group_id, group_name, rule.
  static constexpr auto description =
      record<R>({"InstructorGroupPay"}, field("group_id", &R::group_id), field("group_name", &R::group_name),
                field("rule", &R::rule), field("earned", &R::earned));
};

template <>
struct RecordOf<store::InstructorBalance> {
  using R = store::InstructorBalance;
  // owed is written as the store gives it, beside earned and paid; nothing in this description
  // derives one from the others.
  static constexpr auto description = record<R>(
      {"InstructorBalance"}, field("instructor_id", &R::instructor_id), field("instructor_name", &R::instructor_name),
      field("kind", &R::kind), field("job_title", &R::job_title), field("earned", &R::earned), field("paid", &R::paid),
      field("owed", &R::owed), field("by_group", &R::by_group));
};

template <>
struct RecordOf<store::EarningRow> {
  using R = store::EarningRow;
  // These are the rows of a statement's earnings, the one list that instructor_statement may cut
  // with first_earnings. Their keys leave as amount, at, description_ar, group_name, id, source.
  static constexpr auto description =
      record<R>({"EarningRow"}, field("id", &R::id), field("at", &R::at), field("group_name", &R::group_name),
                field("source", &R::source), field("description_ar", &R::description_ar), field("amount", &R::amount));
};

// The payout voucher as the page prints it.
template <>
struct RecordOf<store::PayoutView> {
  using R = store::PayoutView;
  // payout_create and payout_get both answer with this one view, so both print the same thirteen
  // keys.
  static constexpr auto description = record<R>(
      {"PayoutView"}, field("id", &R::id), field("serial", &R::serial), field("instructor_id", &R::instructor_id),
      field("instructor_name", &R::instructor_name), field("amount", &R::amount), field("method", &R::method),
      field("transfer_ref", &R::transfer_ref), field("note", &R::note), field("paid_at", &R::paid_at),
      field("issued_by_name", &R::issued_by_name), field("owed_before", &R::owed_before),
      field("owed_after", &R::owed_after), field("status", &R::status));
};

template <>
struct RecordOf<store::InstructorStatement> {
  using R = store::InstructorStatement;
  // A cut statement keeps balance and payouts whole and shortens only earnings, adding
  // earning_count beside them.
  static constexpr auto description = record<R>({"InstructorStatement"}, field("balance", &R::balance),
                                                field("earnings", &R::earnings), field("payouts", &R::payouts));
};

// Their tables are built once, in records.cpp, rather than in every file that reads or writes them.
extern template const RecordTable& table_of<store::SalaryIn>();
// Each extern line here needs its matching explicit instantiation in records.cpp, or no
// translation unit builds that table and the link fails.
extern template const RecordTable& table_of<store::InstructorIn>();
extern template const RecordTable& table_of<store::AdjustIn>();
extern template const RecordTable& table_of<store::PayoutIn>();
extern template const RecordTable& table_of<store::SalaryTerms>();
extern template const RecordTable& table_of<store::Instructor>();
extern template const RecordTable& table_of<store::InstructorGroupPay>();
extern template const RecordTable& table_of<store::InstructorBalance>();
extern template const RecordTable& table_of<store::EarningRow>();
extern template const RecordTable& table_of<store::PayoutView>();
extern template const RecordTable& table_of<store::InstructorStatement>();

}  // namespace zuvo::app
