// The one way a student comes to owe money: a charge with its balanced entry, its instalments,
// the instructor's pay on what was billed, and the student's advance credit applied at once to
// whatever is now open. Runs inside the caller's write transaction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/billing.h"
#include "core/calendar.h"
#include "core/installment_plan.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct NewCharge {
  std::string student_id;
  std::optional<std::string> enrollment_id;
  std::string group_id;                              // a dimension of the entry and the group whose instructor may earn
  core::ChargeKind kind = core::ChargeKind::course;  // its income account follows from it
  std::string label;                                 // also the entry's memo
  core::Dirhams gross_dh;                            // >= 0
  core::Dirhams discount_dh;                         // 0 <= discount <= gross
  std::optional<std::string> discount_reason;
  std::optional<std::string> approval_id;   // the manager's approval of the discount
  std::optional<std::string> period_month;  // YYYY-MM of a monthly charge
  std::optional<std::string> fee_item_id;
  std::vector<core::PlannedInstallment> installments;
  core::CalendarDate posting_date;  // of the entry, the earning and the credit applied
};

// Posts the charge (Dr 1300 net when above 0, Cr income gross, Dr 4500 discount when above 0),
// writes the charge row and its instalments, lets a course or month earn percent-billed pay and
// applies the student's credit; gives the charge id. A charge of gross 0 is refused by the
// ledger ("an entry needs at least two lines"): callers skip it.
StoreResult<std::string> post_charge(WriteTx& tx, const NewCharge& charge);

}  // namespace zuvo::store
