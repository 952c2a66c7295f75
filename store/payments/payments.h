// Payments at the front desk: the checks, the spreading over the student's open dues oldest
// first, the entry, the numbered receipt, the payment and allocation rows, the pay earned on
// money collected, the activity row and the student's older credit applied to what stays open;
// and the preview of what an amount would do, which writes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/billing.h"
#include "core/calendar.h"
#include "core/dues.h"
#include "core/money.h"
#include "core/sent_choice.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// A payment as the page sends it (also the first payment of an enrolment).
struct PaymentIn {
  std::string student_id;
  core::Dirhams amount;                          // a negative amount is refused by the checks, not the decoding
  core::SentChoice<core::PaymentMethod> method;  // an unknown one is refused by the checks
  std::optional<std::string> transfer_ref;
};

struct PaymentShare {
  std::string label;  // the instalment's label
  core::Dirhams amount_dh;
};

struct PaymentOutcome {
  std::string payment_id;
  std::string receipt_no;  // the receipt's display number
  std::vector<PaymentShare> allocations;
  core::Dirhams credit_dh;  // the part that became advance credit
};

// The whole payment, on the transaction's business date, issued by the transaction's user.
// Refusals, all before any write: "اكتب مبلغاً أكبر من صفر." (field amount), "اكتب رقم الحوالة أو
// مرجعها." (field transfer_ref), "طريقة الدفع غير معروفة.", the missing cash box or bank account,
// "لم يُعثر على الطالب."; then the locked-day refusal of the posting.
StoreResult<PaymentOutcome> commit_payment(WriteTx& tx, const PaymentIn& payment);

struct OpenCharge {
  core::OpenDue due;
  bool overdue = false;  // due before today
};

struct PreviewShare {
  std::string installment_id;
  std::string label;
  core::Dirhams amount_dh;
};

struct PaymentPreview {
  std::vector<OpenCharge> open_charges;  // oldest due first
  std::vector<PreviewShare> allocations;
  core::Dirhams credit_added;     // 0 when the amount is 0
  core::Dirhams student_balance;  // due by today less advance credit
  core::Dirhams balance_after;    // student_balance less the amount
};

// What `amount` would do now; an unknown student simply has no dues. Reads only.
StoreResult<PaymentPreview> preview_payment(Connection& conn, std::string_view student_id, core::Dirhams amount,
                                            const core::CalendarDate& today);

}  // namespace zuvo::store
