// Allocating an amount over open dues.
#include "core/dues.h"

#include <algorithm>

namespace zuvo::core {

AllocationPlan allocate_payment(Dirhams amount, const std::vector<OpenDue>& dues) {
  // Sorting pointers leaves the caller's vector in the order it was given.
  std::vector<const OpenDue*> open;
  for (const OpenDue& due : dues) {
    if (due.open_dh.is_positive()) open.push_back(&due);
  }
  std::sort(open.begin(), open.end(), [](const OpenDue* a, const OpenDue* b) {
    if (a->due_date != b->due_date) return a->due_date < b->due_date;
    return a->id < b->id;
  });
  AllocationPlan plan{{}, amount};
  // Example: 250 spread over dues of 100 (January) and 200 (February) gives shares of 100 and 150,
  // with a remainder of 0.
  for (const OpenDue* due : open) {
    if (plan.remainder.is_zero()) break;
    const Dirhams take = std::min(due->open_dh, plan.remainder);
    // Only a negative amount leads here: its remainder is below zero, so min picks it and every
    // due is skipped, leaving the amount as the remainder.
    if (take.value() < 1) continue;
    plan.allocations.push_back(Allocation{due->id, take});
    plan.remainder = Dirhams(plan.remainder.value() - take.value());  // take <= remainder
  }
  return plan;
}

}  // namespace zuvo::core
