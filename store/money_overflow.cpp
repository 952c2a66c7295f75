// The money overflow refusal.
#include "store/money_overflow.h"

namespace zuvo::store {

StoreError money_overflow_error() { return domain_error(core::kMoneyOverflowText); }

// Any failed MoneyResult becomes the overflow refusal, whatever its error; a good amount passes
// through.
StoreResult<core::Dirhams> money_checked(core::MoneyResult<core::Dirhams> amount) {
  if (!amount) return std::unexpected(money_overflow_error());
  return *amount;
}

}  // namespace zuvo::store
