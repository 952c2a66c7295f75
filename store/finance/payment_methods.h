// Which money account a payment method uses: the default active account of a kind, and the
// check that a named account may serve a method ("cash" from a cash box, "transfer" from a bank).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/billing.h"
#include "core/sent_choice.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The seeded account of the kind while it is active, else the oldest active one.
StoreResult<std::string> default_money_account(Connection& conn, std::string_view kind);

struct MethodAccount {
  std::string id;  // trimmed
  std::string kind;
  std::string name;
};

// The method must be a known one ("طريقة الدفع غير معروفة." otherwise); a blank or absent id means
// the default account of the needed kind; the account must exist, be active and be of that kind.
StoreResult<MethodAccount> check_method_account(Connection& conn, const core::SentChoice<core::PaymentMethod>& method,
                                                const std::optional<std::string>& money_account_id);

}  // namespace zuvo::store
