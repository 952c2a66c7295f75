// The machine seam every test runs with: the platform's, with a clock tests can pin.
#pragma once

#include "tests/support/pinned_machine.h"

namespace zuvo::test {

inline PinnedMachine& machine() {
  static PinnedMachine sys;
  return sys;
}

// Pins the clock for the lifetime of the object, so the pin is released even when an assertion
// ends the test early (a write transaction stamps this instant). Move it forward with `set`.
class PinnedClock {
 public:
  explicit PinnedClock(std::int64_t ms) { machine().pin_clock_ms(ms); }
  ~PinnedClock() { machine().unpin_clock(); }
  PinnedClock(const PinnedClock&) = delete;
  PinnedClock& operator=(const PinnedClock&) = delete;
  void set(std::int64_t ms) { machine().pin_clock_ms(ms); }
};

}  // namespace zuvo::test
