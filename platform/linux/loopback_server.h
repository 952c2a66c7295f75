// A small HTTP/1.1 server on 127.0.0.1 on one Boost.Asio event loop, reading requests with
// Boost.Beast: every connection is a reader and a pending wait rather than a thread, so an idle or
// slow connection never holds up another. Resources stay bounded: a fixed number of connections
// (the longest-quiet one gives way to a newcomer), size limits on heads and bodies, and timeouts
// for connections that stop making progress. Boost stays inside the .cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/http_messages.h"

namespace zuvo::platform {

struct HttpAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> fields;  // Content-Length and Connection are added
  std::string body;
};

struct HttpRequest {
  HttpHead head;
  std::string body;
};

// Gives the answer of one request, from any thread. Only the first answer counts; when every copy
// is gone unanswered the request is answered 500.
using AnswerSink = std::function<void(HttpAnswer)>;

// What the program does with requests.
class HttpService {
 public:
  virtual ~HttpService() = default;
  // Called as soon as a head has arrived, before any byte of its body is read. An answer refuses
  // the request: it is sent, and the connection closed with the body unread.
  virtual std::optional<HttpAnswer> screen(const HttpHead& head) = 0;
  // Called with each whole request, in the order their last bytes arrived.
  virtual void handle(HttpRequest request, AnswerSink answer) = 0;
  // Called on the loop about once a second while a connection is open, and after that while the
  // last call answered true: what it still waits on. An idle server never wakes.
  virtual bool tick() { return false; }
};

struct ServerLimits {
  size_t max_connections = 256;
  ReaderLimits request;
  std::chrono::seconds idle_timeout{60};   // a kept-alive connection with no request begun
  std::chrono::seconds stall_timeout{15};  // a request or an answer that stopped moving
};

class LoopbackServer {
 public:
  LoopbackServer(HttpService& service, ServerLimits limits);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Listens on 127.0.0.1:port (0: a free port); gives the bound port or the system's reason.
  std::expected<std::uint16_t, std::string> bind(std::uint16_t port);
  // Runs the loop until stop(); then stops accepting, drops connections with no request in hand,
  // and returns once every request already handed to the service has been answered.
  void run();
  // Ends run(), or keeps it from starting; safe from any thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuvo::platform
