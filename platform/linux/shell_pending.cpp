// The window and the loopback server are being built; until then the program cannot show its page.
#include <cstdio>

#include "platform/platform.h"

namespace zuvo::platform {

int run_window(ShellConfig) {
  std::fputs("zuvo: the window is not available in this build\n", stderr);
  return 1;
}

int run_serve(ShellConfig, std::uint16_t) {
  std::fputs("zuvo: serving is not available in this build\n", stderr);
  return 1;
}

}  // namespace zuvo::platform
