// Holds the installed machine seam (see system.h).
#include "core/system.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace zuvo::core {
namespace {
std::atomic<System*> installed{nullptr};
}

System& system() {
  // Acquire pairs with the release store in install_system, so a System installed on one thread is
  // seen fully built by any thread reading it.
  System* sys = installed.load(std::memory_order_acquire);
  if (sys == nullptr) {
    std::fputs("[zuvo] fatal: no system seam installed\n", stderr);
    std::abort();
  }
  return *sys;
}

void install_system(System& sys) { installed.store(&sys, std::memory_order_release); }

}  // namespace zuvo::core
