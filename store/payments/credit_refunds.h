// Paying a student's advance credit back, in cash or by transfer, under a manager's approval:
// one refund entry (Dr 2200 / Cr the cash box or bank), a numbered refund voucher (R-A-…), the
// credit_refund row and one activity row, inside the caller's write transaction on the
// transaction's business date.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/billing.h"
#include "core/money.h"
#include "core/sent_choice.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct CreditRefundIn {
  std::string student_id;
  core::Dirhams amount;
  core::SentChoice<core::PaymentMethod> method;  // an unknown one is refused by the checks
  std::optional<std::string> transfer_ref;
  std::string reason;
};

struct CreditRefundOutcome {
  std::string id;
  std::string serial;  // the voucher's display number
  core::PaymentMethod method = core::PaymentMethod::cash;
  std::string student_name;
  std::string issued_at;
  core::Dirhams amount;
};

// Refusals in order, each with its field: "اكتب مبلغاً أكبر من صفر." (amount), "اكتب سبب ردّ
// الرصيد." (reason), "اكتب رقم الحوالة أو مرجعها." (transfer_ref), "لم يُعثر على الطالب." (not
// found), "طريقة الدفع غير معروفة." (method), no active cash box or bank account (no field), the
// credit the student holds (amount), the cash box's funds (amount), a locked day.
StoreResult<CreditRefundOutcome> refund_student_credit(WriteTx& tx, std::string_view approval_id,
                                                       const CreditRefundIn& refund);

}  // namespace zuvo::store
