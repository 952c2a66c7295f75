// The machine seam every test runs with: the platform's, with a clock tests can pin.
#pragma once

#include "wiring/platform_system.h"

namespace zuvo::test {

inline PlatformSystem& machine() {
  static PlatformSystem sys;
  return sys;
}

}  // namespace zuvo::test
