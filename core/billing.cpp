// Payment methods and charge kinds as stored texts and as accounts.
#include "core/billing.h"

#include "core/sent_choice.h"

namespace zuvo::core {

namespace {
// Each method is paired with its stored text. The two functions below read this one table in both
// directions.
constexpr ChoiceText<PaymentMethod> kPaymentMethods[] = {{PaymentMethod::cash, "cash"},
                                                         {PaymentMethod::transfer, "transfer"}};
}  // namespace

std::string_view enum_text(PaymentMethod method) { return text_in(kPaymentMethods, method); }
bool parse_enum(std::string_view text, PaymentMethod& out) { return parse_in(kPaymentMethods, text, out); }

// Any method other than cash, which is transfer among the two enumerators, goes through the bank
// account.
AccountCode payment_method_account(PaymentMethod method) {
  return method == PaymentMethod::cash ? kCashAccount : kBankAccount;
}

// The return after the switch covers a value outside the enumerators, for example one made by a
// cast, which reads as "course".
std::string_view charge_kind_text(ChargeKind kind) {
  switch (kind) {
    case ChargeKind::course: return "course";
    case ChargeKind::monthly: return "monthly";
    case ChargeKind::fee_item: return "fee_item";
  }
  return "course";
}

// A value outside the enumerators falls back to the course-fees account, as in charge_kind_text.
AccountCode charge_income_account(ChargeKind kind) {
  switch (kind) {
    case ChargeKind::course: return kCourseFees;
    case ChargeKind::monthly: return kMonthlyFees;
    case ChargeKind::fee_item: return kExtraFees;
  }
  return kCourseFees;
}

}  // namespace zuvo::core
