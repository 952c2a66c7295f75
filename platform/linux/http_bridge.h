// The loopback HTTP bridge of `zuvo --serve`: the embedded page on GET, command calls on
// POST /ipc/<command> with the key header, 127.0.0.1 only, every call handed to one dispatcher
// thread in arrival order.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace zuvo::platform {

class HttpBridge {
 public:
  // `key` is the bridge key every call must carry; nothing served without it holds it (the page
  // takes it from the address the program prints).
  HttpBridge(ShellConfig config, std::string key);
  ~HttpBridge();  // stops serving and ends the dispatcher thread
  HttpBridge(const HttpBridge&) = delete;
  HttpBridge& operator=(const HttpBridge&) = delete;

  // Runs the start-up hook on the dispatcher thread, waits for it, then binds 127.0.0.1:port
  // (0 picks a free port). Gives the bound port, or the reason binding failed.
  std::expected<std::uint16_t, std::string> start(std::uint16_t port);
  // Serves until stop(); returns once every request in flight has been answered.
  void serve();
  // Ends serve(); safe from any thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuvo::platform
