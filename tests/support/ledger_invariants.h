// The books' invariants, asked of the stored rows in one place by every suite that writes money
// (the crash trials, the disk-full runs, the fuzzing, the billing and finance properties): the
// engine's integrity check, every entry sealed and balanced, a trial balance of zero, each
// student's dues equal to charges less allocations less applied credit, no credit below zero,
// each kept total equal to a fresh sum, and document numbers without gaps.
#pragma once

#include <string>
#include <vector>

#include "store/connection.h"

namespace zuvo::test {

// One line per invariant that does not hold ("name: what was found"); empty when all hold.
std::vector<std::string> broken_ledger_invariants(store::Connection& conn);

}  // namespace zuvo::test
