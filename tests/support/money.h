// Test conveniences for money: comparing an amount with a plain number in expectations and
// printing amounts readably when an expectation fails. Production code has neither.
#pragma once

#include <cstdint>
#include <ostream>

#include "core/money.h"

namespace zuvo::core {

inline bool operator==(Dirhams amount, std::int64_t dirhams) { return amount.value() == dirhams; }
inline bool operator==(BasisPoints rate, std::int64_t bp) { return rate.value() == bp; }
inline void PrintTo(Dirhams amount, std::ostream* out) { *out << amount.value() << " dh"; }
inline void PrintTo(BasisPoints rate, std::ostream* out) { *out << rate.value() << " bp"; }

}  // namespace zuvo::core
