// `zuvo --serve`: the page and the bridge over loopback HTTP until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/linux/bridge_key.h"
#include "platform/linux/http_bridge.h"
#include "platform/platform.h"

namespace zuvo::platform {
namespace {

// The stop signals only write a byte into this pipe (threads that existed before serving may take
// the signal); a waiting thread reads it and stops the server as ordinary code.
int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
  int saved = errno;
  [[maybe_unused]] ssize_t written = write(stop_pipe[1], "s", 1);
  errno = saved;
}

bool install_stop_signals() {
  if (pipe(stop_pipe) != 0) return false;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

}  // namespace

int run_serve(ShellConfig config, std::uint16_t port) {
  if (!install_stop_signals()) {
    std::perror("[zuvo] error while running Zuvo: cannot install the stop signals");
    return 101;
  }
  std::string key = new_bridge_key();
  HttpBridge bridge(std::move(config), key);
  auto bound = bridge.start(port);
  if (!bound) {
    std::fprintf(stderr, "[zuvo] error while running Zuvo: %s\n", bound.error().c_str());
    return 101;
  }
  std::atomic<bool> done{false};
  std::thread stopper([&bridge, &done] {
    char byte = 0;
    while (!done) {
      if (read(stop_pipe[0], &byte, 1) == 1 && !done) bridge.stop();
    }
  });

  std::printf("zuvo: serving %s\n", served_address(*bound, key).c_str());
  std::fflush(stdout);
  bridge.serve();
  // The stopper waits until told that serving is over, so it never outlives the bridge.
  done = true;
  [[maybe_unused]] ssize_t written = write(stop_pipe[1], "d", 1);
  stopper.join();
  return 0;
}

}  // namespace zuvo::platform
