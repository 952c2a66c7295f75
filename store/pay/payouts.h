// Paying a person part or all of what is owed, in cash from the default cash box or by transfer
// from the default bank account: the checks of a request (reading only), then, inside the
// caller's write transaction, the owed check, the payout entry (Dr 2100 / Cr 1100 or 1200), the
// numbered voucher (P-A-000001, ...) with its frozen copy, the payout row and its activity row.
#pragma once

#include <optional>
#include <string>

#include "core/accounts.h"
#include "core/billing.h"
#include "core/calendar.h"
#include "core/money.h"
#include "core/sent_choice.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// `payout_create`'s input.
struct PayoutIn {
  std::string instructor_id;
  core::Dirhams amount;
  core::SentChoice<core::PaymentMethod> method;  // an unknown one is refused by the checks
  std::optional<std::string> transfer_ref;
  std::optional<std::string> note;
};

// A checked request.
struct PayoutRequest {
  std::string payout_id;  // new, chosen before the transaction
  std::string instructor_id;
  core::Dirhams amount;
  core::PaymentMethod method = core::PaymentMethod::cash;
  std::optional<std::string> transfer_ref;  // trimmed, none when blank
  std::optional<std::string> note;          // trimmed, none when blank
  core::CalendarDate today;                 // the date of the funds check and of the entry
  std::string money_account_id;
  core::AccountCode account_code = core::kCashAccount;
  std::string full_name;
  std::string kind;
  std::optional<std::string> job_title;
  std::string issued_by_name;  // empty when the user is unknown
};

// In order: "اكتب مبلغاً أكبر من صفر." (amount); "المبلغ غير صالح." (amount, above
// kAmountLimit); for cash "لا توجد خزينة مفعّلة."; for transfer "اكتب رقم الحوالة أو مرجعها."
// (transfer_ref) then "لا يوجد حساب مصرفي مفعّل. ..."; another method "طريقة الصرف غير معروفة."
// (method); "لم يُعثر على المدرّب." (instructor_id, not found); for cash the box's funds on
// `today` and later days ("المبلغ أكبر مما في «...»؛ ..." with field amount, or the account's
// not-found). Reads only.
StoreResult<PayoutRequest> prepare_payout(Connection& conn, const PayoutIn& input,
                                          const std::optional<std::string>& user_id, const core::CalendarDate& today);

// Writes the payout (created_by = the transaction's user). Refusals: "لا يوجد مبلغ مستحق {for}
// {name} الآن." and "المبلغ أكبر من المستحق {for} {name}؛ المستحق الآن {owed} د.ل." (amount),
// "money overflow", the locked-day text.
StoreResult<void> create_payout(WriteTx& tx, const PayoutRequest& request);

}  // namespace zuvo::store
