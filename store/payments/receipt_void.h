// Voiding a receipt issued in error, inside the caller's write transaction on the transaction's
// business date: the payment's entry mirrored, the payment and its document marked void, the
// advance credit it created taken back from the newest credit batches when it has been spent,
// the instructor pay it produced cancelled, the credit left applied again, one activity row.
#pragma once

#include <string>
#include <string_view>

#include "core/calendar.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The reason recorded when a manager voids without sending an approval.
inline constexpr std::string_view kManagerVoidReason = "إلغاء بواسطة المدير";

struct ReceiptVoid {
  std::string payment_id;
  std::string reason;       // the approval's reason as sent, or kManagerVoidReason
  std::string approval_id;  // the manager's approval, recorded by the command
};

// Refusals in order: "لم يُعثر على الإيصال.", "هذا الإيصال ملغى من قبل.", a locked today, the cash
// box that would go below zero ("المبلغ أكبر مما في «…»؛ فيها … د.ل فقط."), a money account that
// no longer exists, and credit that was refunded ("لا يمكن إلغاء هذا الإيصال: الرصيد المقدّم الذي
// أنشأه رُدّ إلى الطالب.").
StoreResult<void> void_receipt(WriteTx& tx, const ReceiptVoid& request);

// Takes back whole credit batches (one credit_apply entry each), newest first, until at least
// `shortfall` is back on the student's advance credit; each batch is mirrored, its applications
// marked taken back and their earnings cancelled. Refused when the batches do not reach it.
StoreResult<void> void_payment_effects(WriteTx& tx, std::string_view student_id, core::Dirhams shortfall,
                                       const core::CalendarDate& date, const std::optional<std::string>& approval_id);

}  // namespace zuvo::store
