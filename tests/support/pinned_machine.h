// The platform's machine seam with a clock that can be pinned to a fixed instant, for tests and
// benchmarks that need another "now" (a write transaction stamps it).
#pragma once

#include <atomic>
#include <cstdint>

#include "wiring/platform_system.h"

namespace zuvo::test {

class PinnedMachine : public PlatformSystem {
 public:
  std::int64_t clock_ms() override { return pinned_.load() ? pinned_ms_.load() : PlatformSystem::clock_ms(); }

  // Pins the clock to `ms` (move it by pinning again); unpin_clock gives the real clock back.
  void pin_clock_ms(std::int64_t ms) {
    pinned_ms_.store(ms);
    pinned_.store(true);
  }
  void unpin_clock() { pinned_.store(false); }

 private:
  std::atomic<bool> pinned_{false};
  std::atomic<std::int64_t> pinned_ms_{0};
};

}  // namespace zuvo::test
