// The bridge on the loopback server: the Host and key checks on each head, the embedded files,
// and the single dispatcher thread with its queue.
#include "platform/linux/http_bridge.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/linux/bridge_call.h"
#include "platform/linux/bridge_key.h"
#include "platform/linux/bridge_script.h"
#include "platform/linux/loopback_server.h"
#include "platform/linux/refusal_log.h"
#include "platform/linux/web_files.h"

namespace zuvo::platform {
namespace {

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

HttpAnswer empty_answer(int status) { return HttpAnswer{status, {}, {}}; }

// One page call's answer, given once from any thread; a call released unanswered ends in a server
// fault rather than leaving the page waiting.
class CallAnswer {
 public:
  explicit CallAnswer(AnswerSink sink) : sink_(std::move(sink)) {}
  ~CallAnswer() {
    if (answered_.exchange(true)) return;
    std::fputs("[zuvo] internal error: a command call ended without an answer\n", stderr);
    sink_(empty_answer(500));
  }
  void give(bool ok, std::string json) {
    if (answered_.exchange(true)) return;
    sink_(HttpAnswer{
        ok ? 200 : 422, {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}}, std::move(json)});
  }

 private:
  AnswerSink sink_;
  std::atomic<bool> answered_{false};
};

}  // namespace

// The bridge's side of the server: which requests may come in, and what each gets.
struct HttpBridge::Impl : HttpService {
  Impl(ShellConfig shell_config, std::string bridge_key)
      : config(std::move(shell_config)), key(std::move(bridge_key)), server(*this, ServerLimits{}) {}

  void prepare_files(std::uint16_t port) {
    std::string origin = "http://127.0.0.1:" + std::to_string(port);
    // The page and its script hold no key: anyone on this machine may fetch them.
    std::string script = served_bridge_script();
    files = std::make_unique<WebFiles>(config.files, script, content_security_policy(origin, script));
    host = "127.0.0.1:" + std::to_string(port);
  }

  // Everything here is decided on the head, before any body is read.
  std::optional<HttpAnswer> screen(const HttpHead& head) override {
    // A page of another site may reach this port by a name that resolves here: only the exact
    // loopback address and port are served.
    if (head.single("Host") != std::optional<std::string_view>(host)) return empty_answer(403);
    if (head.method == "GET" || head.method == "HEAD") {
      // Only a keyed call may make the server hold a body.
      bool body = head.count("Transfer-Encoding") > 0 || head.single("Content-Length").value_or("0") != "0";
      return body ? std::optional(empty_answer(400)) : std::nullopt;
    }
    if (head.method != "POST") return HttpAnswer{405, {{"Allow", "GET, HEAD, POST"}}, {}};
    if (!head.path.starts_with(kCallPrefix)) return empty_answer(404);
    // The key is compared as the bytes sent: Z85 holds "%", and no decoding may make another
    // text equal to it.
    std::optional<std::string_view> presented = head.single("Zuvo-Bridge-Key");
    if (!presented || !bridge_key_matches(*presented, key)) {
      refusals.refused(RefusalLog::Clock::now());
      return empty_answer(403);
    }
    refusals.accepted();
    return std::nullopt;
  }

  bool tick() override { return refusals.tick(RefusalLog::Clock::now()); }

  void handle(HttpRequest request, AnswerSink answer) override {
    if (request.head.method == "POST") {
      auto call = std::make_shared<CallAnswer>(std::move(answer));
      std::string name = request.head.path.substr(kCallPrefix.size());
      dispatcher.push(BridgeCall{std::move(name), std::move(request.body), false,
                                 [call](bool ok, std::string json) { call->give(ok, std::move(json)); }});
      return;
    }
    WebResponse file = files->serve(request.head.path, request.head.accepts_encoding("br"));
    if (file.status != 200) return answer(empty_answer(file.status));
    HttpAnswer reply{200, {{"Content-Type", file.content_type}}, std::move(file.body)};
    if (!file.csp.empty()) reply.fields.emplace_back("Content-Security-Policy", file.csp);
    if (!file.content_encoding.empty()) reply.fields.emplace_back("Content-Encoding", file.content_encoding);
    // The same path is sent compressed or not by what the client takes.
    reply.fields.emplace_back("Vary", "Accept-Encoding");
    reply.fields.emplace_back("Cache-Control", "no-store");
    reply.fields.emplace_back("X-Content-Type-Options", "nosniff");
    answer(std::move(reply));
  }

  static constexpr std::string_view kCallPrefix = "/ipc/";

  ShellConfig config;
  std::string key;
  std::string host;
  std::unique_ptr<WebFiles> files;
  RefusalLog refusals;  // touched only on the server's loop
  Dispatcher dispatcher{config};
  LoopbackServer server;
};

HttpBridge::HttpBridge(ShellConfig config, std::string key)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(key))) {}

HttpBridge::~HttpBridge() {
  stop();
  impl_->dispatcher.close();
}

std::expected<std::uint16_t, std::string> HttpBridge::start(std::uint16_t port) {
  impl_->dispatcher.start();
  auto bound = impl_->server.bind(port);
  if (bound) impl_->prepare_files(*bound);
  return bound;
}

void HttpBridge::serve() {
  impl_->server.run();
  impl_->refusals.flush();
}

void HttpBridge::stop() { impl_->server.stop(); }

}  // namespace zuvo::platform
