// What each paid person has earned, been paid and is owed: the owed figure every pay check uses,
// the balance rows of the instructors screen and its report, one person's statement, and a payout
// read back as its voucher. Reads only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "core/pay_rules.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The sum of all the person's earnings (any source and sign) and of their valid payouts; (0, 0)
// for an id that names nobody.
struct OwedSums {
  core::Dirhams earned;
  core::Dirhams paid;
};
StoreResult<OwedSums> owed_sums(Connection& conn, std::string_view person_id);
// earned − paid; "money overflow" when it does not fit.
StoreResult<core::Dirhams> owed_of(const OwedSums& sums);
StoreResult<core::Dirhams> owed_amount(Connection& conn, std::string_view person_id);

struct InstructorGroupPay {
  std::string group_id;
  std::string group_name;  // "{course} — {group}"
  core::PayRule rule;      // the rule in force for this person in this group
  core::Dirhams earned;    // the person's earnings that carry this group
};

struct InstructorBalance {
  std::string instructor_id;
  std::string instructor_name;
  std::string kind;
  std::optional<std::string> job_title;
  core::Dirhams earned;
  core::Dirhams paid;
  core::Dirhams owed;
  std::vector<InstructorGroupPay> by_group;  // always empty for staff
};

struct EarningRow {
  std::string id;
  std::string at;          // created_at
  std::string group_name;  // empty without a group
  std::string source;
  std::string description_ar;
  core::Dirhams amount;
};

// One payout voucher as stored, with the names it shows today.
struct PayoutView {
  std::string id;
  std::string serial;
  std::string instructor_id;
  std::string instructor_name;
  core::Dirhams amount;
  std::string method;
  std::optional<std::string> transfer_ref;
  std::optional<std::string> note;
  std::string paid_at;
  std::string issued_by_name;  // empty when the issuing user is unknown
  core::Dirhams owed_before;
  core::Dirhams owed_after;
  std::string status;
};

struct InstructorStatement {
  InstructorBalance balance;
  std::vector<EarningRow> earnings;  // newest first
  std::vector<PayoutView> payouts;   // newest first, valid and void
};

// A person as the balance rows read them.
struct PersonRow {
  std::string id;
  std::string full_name;
  std::string kind;
  std::optional<std::string> job_title;
  std::string default_pay_rule;  // the stored text
  std::string status;
};

// Every person by full name who is active or is owed (either way) anything. Fails whole on the
// first error, "money overflow" included.
StoreResult<std::vector<InstructorBalance>> list_instructor_balances(Connection& conn);

// The person's balance row, earnings and payouts; "لم يُعثر على المدرّب." (not found) for an id
// that names nobody.
StoreResult<InstructorStatement> load_statement(Connection& conn, std::string_view person_id);

// None for an id that names no payout.
StoreResult<std::optional<PayoutView>> load_payout(Connection& conn, std::string_view payout_id);

}  // namespace zuvo::store
