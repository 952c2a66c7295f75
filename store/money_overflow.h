// The money overflow refusal every summing step of the store gives.
#pragma once

#include "core/money.h"
#include "store/store_error.h"

namespace zuvo::store {

// The Domain refusal "money overflow".
StoreError money_overflow_error();
// The amount, or the money overflow refusal.
StoreResult<core::Dirhams> money_checked(core::MoneyResult<core::Dirhams> amount);

}  // namespace zuvo::store
