// Money reaches a student's dues one way only: the open instalments oldest due date first (then
// id byte by byte), each taking the smaller of what it still owes and what is left; whatever
// remains is the caller's (advance credit for a payment).
#pragma once

#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"

namespace zuvo::core {

// One open instalment.
struct OpenDue {
  std::string id;
  CalendarDate due_date;
  Dirhams open_dh;  // amount less what is paid, > 0
  std::string label_ar;
};

// One share of an amount.
struct Allocation {
  std::string installment_id;
  Dirhams amount_dh;  // > 0
  friend bool operator==(const Allocation&, const Allocation&) = default;
};

struct AllocationPlan {
  std::vector<Allocation> allocations;  // oldest due first; only the last can be partial
  Dirhams remainder;
};

// Spreads `amount` over the dues whose open amount is above 0, in the order above whatever order
// they come in. An amount below 1 allocates nothing and is its own remainder. Cannot fail.
AllocationPlan allocate_payment(Dirhams amount, const std::vector<OpenDue>& dues);

}  // namespace zuvo::core
