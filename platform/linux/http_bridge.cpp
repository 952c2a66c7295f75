// cpp-httplib server, the Host and key checks, and the single dispatcher thread with its queue.
#include "platform/linux/http_bridge.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/linux/bridge_call.h"
#include "platform/linux/bridge_key.h"
#include "platform/linux/bridge_script.h"
#include "platform/linux/web_files.h"

namespace zuvo::platform {
namespace {

constexpr size_t kLargestBody = 64 * 1024 * 1024;  // a centre's logo travels inside a call

// One thread runs the start-up hook, then the queued calls one at a time, in arrival order.
class Dispatcher {
 public:
  explicit Dispatcher(ShellConfig& config) : config_(config) {}
  ~Dispatcher() { close(); }

  // Starts the thread; returns once the start-up hook has run on it.
  void start() {
    std::promise<void> hook_done;
    auto done = hook_done.get_future();
    thread_ = std::thread([this, &hook_done] {
      if (config_.startup_hook) config_.startup_hook();
      hook_done.set_value();
      run();
    });
    done.wait();
  }

  void push(BridgeCall call) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(call));
    wake_.notify_one();
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    for (;;) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
      if (queue_.empty()) return;
      BridgeCall call = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      deliver_call(config_.command_handler, std::move(call));
    }
  }

  ShellConfig& config_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<BridgeCall> queue_;
  bool closed_ = false;
};

// The library listens with a backlog of 5, so a burst of a page's parallel requests can find the
// queue full and wait a second for a SYN retry; listening again on the bound socket widens it.
class LoopbackServer : public httplib::Server {
 public:
  void widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }
};

// Sets the body as a sized content provider: the library recompresses plain bodies for clients
// that accept Brotli at its highest quality, which costs far more than sending them over loopback.
void set_body(httplib::Response& response, std::string body, const std::string& content_type) {
  auto owned = std::make_shared<std::string>(std::move(body));
  response.set_content_provider(owned->size(), content_type,
                                [owned](size_t offset, size_t length, httplib::DataSink& sink) {
                                  return sink.write(owned->data() + offset, length);
                                });
}

struct Answer {
  bool ok = false;
  std::string json;
};

// The responder of one HTTP call: the first answer wins; when every copy is gone unanswered the
// promise breaks and the waiting request learns it.
Responder promise_responder(std::shared_ptr<std::promise<Answer>> answer) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [answer = std::move(answer), answered](bool ok, std::string json) {
    if (answered->exchange(true)) return;
    answer->set_value(Answer{ok, std::move(json)});
  };
}

}  // namespace

struct HttpBridge::Impl {
  Impl(ShellConfig shell_config, std::string bridge_key) : config(std::move(shell_config)), key(std::move(bridge_key)) {}

  void install_routes(std::uint16_t port) {
    std::string origin = "http://127.0.0.1:" + std::to_string(port);
    std::string script = bridge_script(BridgeTransport::http, key);
    files = std::make_unique<WebFiles>(config.files, script, content_security_policy(origin, script));
    host = "127.0.0.1:" + std::to_string(port);

    server.set_payload_max_length(kLargestBody);
    // A page of another site may reach this port by a name that resolves here: only the exact
    // loopback address and port are served.
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      if (request.get_header_value("Host") == host) return httplib::Server::HandlerResponse::Unhandled;
      response.status = 403;
      return httplib::Server::HandlerResponse::Handled;
    });
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      WebResponse file = files->serve(request.path);
      response.status = file.status;
      if (file.status != 200) return;
      if (!file.csp.empty()) response.set_header("Content-Security-Policy", file.csp);
      response.set_header("Cache-Control", "no-store");
      response.set_header("X-Content-Type-Options", "nosniff");
      set_body(response, std::move(file.body), file.content_type);
    });
    server.Post("/ipc/(.*)", [this](const httplib::Request& request, httplib::Response& response) {
      handle_call(request, response);
    });
  }

  void handle_call(const httplib::Request& request, httplib::Response& response) {
    if (!bridge_key_matches(request.get_header_value("Zuvo-Bridge-Key"), key)) {
      std::fputs("[zuvo] bridge: dropped a call with a wrong or missing bridge key\n", stderr);
      response.status = 403;
      return;
    }
    auto answer = std::make_shared<std::promise<Answer>>();
    std::future<Answer> reply = answer->get_future();
    dispatcher.push(BridgeCall{request.matches[1].str(), request.body, false, promise_responder(std::move(answer))});
    try {
      Answer got = reply.get();
      response.status = got.ok ? 200 : 422;
      response.set_header("Cache-Control", "no-store");
      set_body(response, std::move(got.json), "application/json");
    } catch (const std::future_error&) {
      std::fputs("[zuvo] internal error: a command call ended without an answer\n", stderr);
      response.status = 500;
    }
  }

  ShellConfig config;
  std::string key;
  std::string host;
  std::unique_ptr<WebFiles> files;
  LoopbackServer server;
  Dispatcher dispatcher{config};
  // stop() may come before serve() has begun listening: it then keeps serve() from starting.
  std::atomic<bool> stopping{false};
  std::atomic<bool> serving{false};
};

HttpBridge::HttpBridge(ShellConfig config, std::string key)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(key))) {}

HttpBridge::~HttpBridge() {
  stop();
  impl_->dispatcher.close();
}

std::expected<std::uint16_t, std::string> HttpBridge::start(std::uint16_t port) {
  impl_->dispatcher.start();
  // The library's default also sets SO_REUSEPORT, which lets a second server share the port and
  // take half of the page's calls; only reusing an address in TIME_WAIT is wanted.
  impl_->server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  int bound = port == 0 ? impl_->server.bind_to_any_port("127.0.0.1")
                        : (impl_->server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) {
    return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
  }
  impl_->server.widen_backlog();
  impl_->install_routes(static_cast<std::uint16_t>(bound));
  return static_cast<std::uint16_t>(bound);
}

void HttpBridge::serve() {
  impl_->serving = true;
  if (!impl_->stopping) impl_->server.listen_after_bind();
  impl_->serving = false;
}

void HttpBridge::stop() {
  impl_->stopping = true;
  while (impl_->serving && !impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_->server.stop();
}

}  // namespace zuvo::platform
