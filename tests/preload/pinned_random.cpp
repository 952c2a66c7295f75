// Preloaded into `zuvo --serve` by whole-process tests: the first 16-byte draw from the kernel's
// random source (the bridge key, drawn first at start-up) gives the bytes written as 32 hex digits
// in ZUVO_PINNED_RANDOM; every other draw is the kernel's own.
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> pinned_draw_taken{false};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool fill_pinned(unsigned char* out, const char* hex) {
  if (hex == nullptr || std::strlen(hex) != 32) return false;
  for (int i = 0; i < 16; ++i) {
    int high = hex_value(hex[2 * i]);
    int low = hex_value(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

}  // namespace

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  if (length == 16 && !pinned_draw_taken.exchange(true) &&
      fill_pinned(static_cast<unsigned char*>(buffer), std::getenv("ZUVO_PINNED_RANDOM"))) {
    return 16;
  }
  return syscall(SYS_getrandom, buffer, length, flags);
}
