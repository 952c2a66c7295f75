// Payment methods and charge kinds as stored texts and as accounts.
#include "core/billing.h"

namespace zuvo::core {

std::optional<PaymentMethod> parse_payment_method(std::string_view text) {
  if (text == "cash") return PaymentMethod::cash;
  if (text == "transfer") return PaymentMethod::transfer;
  return std::nullopt;
}

AccountCode payment_method_account(PaymentMethod method) {
  return method == PaymentMethod::cash ? kCashAccount : kBankAccount;
}

std::string_view charge_kind_text(ChargeKind kind) {
  switch (kind) {
    case ChargeKind::course: return "course";
    case ChargeKind::monthly: return "monthly";
    case ChargeKind::fee_item: return "fee_item";
  }
  return "course";
}

AccountCode charge_income_account(ChargeKind kind) {
  switch (kind) {
    case ChargeKind::course: return kCourseFees;
    case ChargeKind::monthly: return kMonthlyFees;
    case ChargeKind::fee_item: return kExtraFees;
  }
  return kCourseFees;
}

}  // namespace zuvo::core
