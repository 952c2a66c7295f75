// A student's advance credit (account 2200, its balance read by `student_credit_balance` among the
// student's dues): spending it on the student's open instalments oldest first in one credit_apply
// entry, with the pay that instructors earn on money collected and one activity row. Runs inside
// the caller's write transaction.
#pragma once

#include <string_view>

#include "core/calendar.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// Applies the credit to the open dues and gives the total applied; 0, with nothing written, when
// the student holds no credit or owes nothing. The applications are dated on the day the entry
// is posted (a job's transaction rolls a locked day forward).
StoreResult<core::Dirhams> apply_student_credit(WriteTx& tx, std::string_view student_id,
                                                const core::CalendarDate& date);

}  // namespace zuvo::store
