// Earning adjustments.
#include "store/pay/earning_adjustments.h"

#include "core/ids.h"
#include "core/pay_earnings.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/pay/balances.h"
#include "store/pay/earnings.h"
#include "store/pay/instructors.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {

// Checks run in a fixed order: reason, zero amount, limit, then the person. The field checks
// refuse before any read.
StoreResult<Adjustment> prepare_adjustment(Connection& conn, const AdjustIn& input, const core::CalendarDate& today) {
  std::string reason(core::trim(input.reason));
  // The reason is trimmed first, so "  ab  " counts 2 characters and is refused.
  if (core::char_count(reason) < 3) return std::unexpected(field_error("اكتب سبب المكافأة أو الخصم.", "reason"));
  if (input.amount.is_zero()) {
    return std::unexpected(field_error("اكتب مبلغ المكافأة أو الخصم (لا يكون صفراً).", "amount"));
  }
  if (!core::within_amount_limit(input.amount.value())) {
    return std::unexpected(field_error(core::kInvalidAmountMessage, "amount"));
  }
  struct Person {
    std::string full_name;
    std::string kind;
  };
  auto person =
      conn.query_one("SELECT full_name, kind FROM instructor WHERE id = ?1", {input.instructor_id}, [](Row& row) {
        return Person{row.text(0), row.text(1)};
      });
  if (!person) return std::unexpected(person.error());
  if (!*person) {
    return std::unexpected(StoreError::domain("لم يُعثر على المدرّب.", "instructor_id", RefusalKind::not_found));
  }
  // The sign picks the word that prefixes the description; a zero amount never reaches here.
  const std::string label = input.amount.is_positive() ? "مكافأة" : "خصم";
  return Adjustment{
      input.instructor_id,   std::move((*person)->full_name), std::move((*person)->kind), input.amount, reason,
      label + ": " + reason, "manual:" + core::new_id(),      core::format_date(today)};
}

StoreResult<std::string> post_adjustment(WriteTx& tx, const Adjustment& adjustment) {
  // Only deductions are limited; a bonus posts whatever is owed.
  if (adjustment.amount.is_negative()) {
    // Read through the transaction's own connection, so earlier writes in the same transaction
    // count.
    auto owed = owed_amount(tx.conn(), adjustment.instructor_id);
    if (!owed) return std::unexpected(owed.error());
    // Example: owed 150 and a deduction of -200 give -50 and are refused. A deduction of -150
    // leaves 0 and goes through.
    auto after = core::checked_add(*owed, adjustment.amount);
    if (!after) return std::unexpected(domain_error(core::kMoneyOverflowText));
    if (after->is_negative()) {
      return std::unexpected(field_error("الخصم أكبر من المستحق " + std::string(for_person_word(adjustment.kind)) +
                                             " " + adjustment.full_name + "؛ المستحق الآن " + core::money_text(*owed) +
                                             " د.ل.",
                                         "amount"));
    }
  }
  // Staff earnings go to the staff salary account and everyone else's to the instructor pay
  // account. The earning has no group and source `adjustment`.
  auto posted = post_instructor_earning(
      tx, NewEarning{adjustment.instructor_id, std::nullopt, EarningSource::adjustment, adjustment.source_id,
                     adjustment.amount, adjustment.description, adjustment.business_date,
                     adjustment.kind == "staff" ? core::kStaffSalaryAccount : core::kInstructorPayAccount});
  if (!posted) return std::unexpected(posted.error());
  // `post_instructor_earning` gives none for a zero amount or a key already earned; an empty
  // result here is reported as an invalid amount.
  if (!*posted) return std::unexpected(field_error(core::kInvalidAmountMessage, "amount"));

  // The log shows a deduction as a positive figure. If negation fails, the signed amount is shown
  // instead.
  auto magnitude = core::checked_neg(adjustment.amount);
  const std::string amount_text =
      core::money_text(adjustment.amount.is_negative() && magnitude ? *magnitude : adjustment.amount);
  const std::string summary =
      adjustment.amount.is_positive()
          ? core::fill_template(activity::kSummaryEarningBonus, {amount_text, for_person_word(adjustment.kind),
                                                                 adjustment.full_name, adjustment.reason})
          : core::fill_template(activity::kSummaryEarningDeduction,
                                {amount_text, person_word(adjustment.kind), adjustment.full_name, adjustment.reason});
  // The activity row points at the new earning's id, logged in the same transaction as the
  // earning.
  if (auto logged = append_activity_log(tx, activity::kEarningAdjust, "instructor_earning", **posted, summary);
      !logged) {
    return std::unexpected(logged.error());
  }
  return std::move(**posted);
}

}  // namespace zuvo::store
