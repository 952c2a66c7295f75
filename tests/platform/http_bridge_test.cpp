// The loopback HTTP bridge in-process: key and Host checks, answers by status, unknown names,
// calls on one dispatcher thread in arrival order after the start-up hook, late answers from
// other threads, and a call released unanswered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/bridge_script.h"
#include "platform/linux/http_bridge.h"
#include "platform/linux/refusal_log.h"
#include "tests/support/http_peer.h"

namespace zuvo {
std::span<const platform::EmbeddedFile> embedded_web_files();  // generated from ui/dist
}

namespace zuvo::platform {
namespace {

constexpr std::string_view kKey = "HelloWorldHelloWorld";

// What the fake command handler saw.
struct Seen {
  std::mutex mutex;
  std::vector<std::string> calls;  // "name args"
  std::vector<std::thread::id> threads;
  std::thread::id hook_thread;
  std::atomic<bool> hook_done{false};
  bool hook_done_at_first_call = false;
};

class HttpBridgeTest : public testing::Test {
 protected:
  void SetUp() override {
    ShellConfig config;
    config.files = embedded_web_files();
    config.startup_hook = [this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      seen_.hook_thread = std::this_thread::get_id();
      seen_.hook_done = true;
    };
    config.command_handler = [this](BridgeCall&& call) { return handle(std::move(call)); };
    bridge_ = std::make_unique<HttpBridge>(std::move(config), std::string(kKey));
    auto port = bridge_->start(0);
    ASSERT_TRUE(port.has_value()) << port.error();
    port_ = *port;
    server_ = std::thread([this] { bridge_->serve(); });
  }

  void TearDown() override {
    bridge_->stop();  // again, when a test has stopped it
    if (server_.joinable()) server_.join();
    bridge_.reset();
    for (std::thread& t : late_) t.join();
  }

  // The commands: "echo" resolves with its arguments, "refuse" rejects with an error record,
  // "later" answers from another thread, "drop" releases the call unanswered.
  bool handle(BridgeCall&& call) {
    {
      std::lock_guard lock(seen_.mutex);
      if (seen_.calls.empty()) seen_.hook_done_at_first_call = seen_.hook_done;
      seen_.calls.push_back(call.name + " " + call.args_json);
      seen_.threads.push_back(std::this_thread::get_id());
    }
    if (call.name == "echo") {
      call.respond(true, call.args_json);
    } else if (call.name == "refuse") {
      call.respond(false, R"({"code":"validation","message_ar":"اكتب الاسم الكامل."})");
    } else if (call.name == "later") {
      late_.emplace_back([respond = std::move(call.respond)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        respond(true, "\"done\"");
      });
    } else if (call.name != "drop") {
      return false;
    }
    return true;
  }

  // One request on a connection of its own, as a page opens them; `host` replaces the server's own.
  std::optional<test::HttpReply> ask(std::string request, const std::string& host = "") {
    if (!host.empty()) {
      const std::string own = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
      request.replace(request.find(own), own.size(), "Host: " + host + "\r\n");
    }
    test::HttpPeer peer(port_);
    if (!peer.send_all(request)) return std::nullopt;
    return peer.read_reply();
  }

  std::optional<test::HttpReply> post(const std::string& command, const std::string& body, std::string_view key = kKey,
                                      const std::string& host = "") {
    // Browsers accept Brotli; answers must not be recompressed for them (seconds for a page load).
    std::string fields = "Accept-Encoding: br, gzip\r\nContent-Type: application/json\r\n";
    if (!key.empty()) fields += "Zuvo-Bridge-Key: " + std::string(key) + "\r\n";
    return ask(test::http_request("POST", "/ipc/" + command, port_, fields, body), host);
  }

  Seen seen_;
  std::unique_ptr<HttpBridge> bridge_;
  std::uint16_t port_ = 0;
  std::thread server_;
  std::vector<std::thread> late_;
};

TEST_F(HttpBridgeTest, AnswersByStatus) {
  struct Case {
    std::string command;
    std::string body;
    int status;
    std::string answer;
  };
  const Case cases[] = {
      {"echo", R"({"input":{"full_name":"سالم"}})", 200, R"({"input":{"full_name":"سالم"}})"},
      {"echo", "not json at all", 200, "not json at all"},  // the app side reads it as {}
      {"refuse", "{}", 422, R"({"code":"validation","message_ar":"اكتب الاسم الكامل."})"},
      {"app_inf", "{}", 422, "\"Command app_inf not found\""},
      {"later", "{}", 200, "\"done\""},
  };
  for (const Case& c : cases) {
    auto result = post(c.command, c.body);
    ASSERT_TRUE(result) << c.command;
    EXPECT_EQ(result->status, c.status) << c.command;
    EXPECT_EQ(result->body, c.answer) << c.command;
    EXPECT_EQ(result->field("Content-Type"), "application/json") << c.command;
    EXPECT_EQ(result->field("Content-Encoding"), "") << c.command;
  }
}

TEST_F(HttpBridgeTest, DropsCallsWithAWrongOrMissingKeyAndSaysSoOncePerStretch) {
  testing::internal::CaptureStderr();
  for (std::string_view key : {"HelloWorldHelloWorlX", "", "helloworldhelloworld"}) {
    auto result = post("echo", "{}", key);
    ASSERT_TRUE(result) << key;
    EXPECT_EQ(result->status, 403) << key;
    EXPECT_EQ(result->body, "") << key;
  }
  // The next call that carries the key ends the stretch; a stretch still open is said at the stop.
  ASSERT_TRUE(post("echo", "{}"));
  ASSERT_TRUE(post("echo", "{}", "stale"));
  bridge_->stop();
  server_.join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[zuvo] bridge: dropped 3 calls with a wrong or missing bridge key\n"
            "[zuvo] bridge: dropped 1 call with a wrong or missing bridge key\n");
  std::lock_guard lock(seen_.mutex);
  EXPECT_EQ(seen_.calls, std::vector<std::string>{"echo {}"}) << "a dropped call must never reach the handler";
}

// The server makes no wake-ups while idle, yet a stretch of refusals whose connections have all
// closed is still said once it has been quiet.
TEST_F(HttpBridgeTest, SaysAStretchOfRefusalsAfterItsQuietWithNoConnectionOpen) {
  testing::internal::CaptureStderr();
  auto result = post("echo", "{}", "stale");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 403);
  std::this_thread::sleep_for(RefusalLog::kQuiet + std::chrono::milliseconds(2'500));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[zuvo] bridge: dropped 1 call with a wrong or missing bridge key\n");
}

TEST_F(HttpBridgeTest, RefusesEveryHostButItsOwnAddress) {
  const std::string port = std::to_string(port_);
  for (const std::string& host :
       std::vector<std::string>{"localhost:" + port, "127.0.0.1", "127.0.0.1:1", "evil.example:" + port}) {
    auto call = post("echo", "{}", kKey, host);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->status, 403) << host;
    auto page = ask(test::http_request("GET", "/", port_), host);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 403) << host;
    EXPECT_EQ(page->body, "") << host;
  }
  std::lock_guard lock(seen_.mutex);
  EXPECT_TRUE(seen_.calls.empty());
}

TEST_F(HttpBridgeTest, ASecondServerCannotShareThePort) {
  // Sharing would split the page's calls between two servers with different keys.
  HttpBridge second(ShellConfig{embedded_web_files(), {}, {}}, "ABCDEabcdeABCDEabcde");
  auto bound = second.start(port_);
  ASSERT_FALSE(bound.has_value());
  EXPECT_NE(bound.error().find("cannot listen on 127.0.0.1:" + std::to_string(port_)), std::string::npos);
}

TEST_F(HttpBridgeTest, ServesThePageWithItsPolicyNamingThisPort) {
  auto page = ask(test::http_request("GET", "/students", port_, "Accept-Encoding: br, gzip\r\n"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->field("Content-Encoding"), "");
  std::string policy = page->field("Content-Security-Policy");
  EXPECT_NE(policy.find("connect-src 'self' ipc: http://127.0.0.1:" + std::to_string(port_) + ";"), std::string::npos)
      << policy;
  EXPECT_NE(page->body.find(served_bridge_script()), std::string::npos);
  EXPECT_EQ(page->body.find(kKey), std::string::npos);
}

TEST_F(HttpBridgeTest, RunsTheHookFirstThenEveryCallOnOneThreadInArrivalOrder) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(post("echo", std::to_string(i)));
  std::lock_guard lock(seen_.mutex);
  EXPECT_TRUE(seen_.hook_done_at_first_call);
  ASSERT_EQ(seen_.calls, (std::vector<std::string>{"echo 0", "echo 1", "echo 2", "echo 3", "echo 4"}));
  for (std::thread::id id : seen_.threads) EXPECT_EQ(id, seen_.hook_thread);
}

TEST_F(HttpBridgeTest, TakesABurstOfConcurrentCallsOneAtATimeWithoutStalling) {
  std::vector<std::thread> clients;
  std::atomic<int> answered{0};
  auto begun = std::chrono::steady_clock::now();
  for (int i = 0; i < 12; ++i) {
    clients.emplace_back([&, i] {
      auto result = post("echo", std::to_string(i));
      if (result && result->status == 200 && result->body == std::to_string(i)) ++answered;
    });
  }
  for (std::thread& t : clients) t.join();
  // A full listen queue drops connections that then wait a whole second for their retry.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(900));
  EXPECT_EQ(answered, 12);
  std::lock_guard lock(seen_.mutex);
  EXPECT_EQ(seen_.calls.size(), 12u);
  for (std::thread::id id : seen_.threads) EXPECT_EQ(id, seen_.hook_thread);
}

TEST_F(HttpBridgeTest, ACallReleasedUnansweredEndsWithAServerFaultInsteadOfHanging) {
  testing::internal::CaptureStderr();
  auto result = post("drop", "{}");
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 500);
  auto next = post("echo", "{}");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

TEST_F(HttpBridgeTest, ReadsPipelinedChunkedAndContinuedRequestsOnOneConnection) {
  test::HttpPeer peer(port_);
  const std::string key_field = "Zuvo-Bridge-Key: " + std::string(kKey) + "\r\n";
  // Two calls sent back to back, the second in odd-sized chunks, then a HEAD.
  std::string chunked = test::http_request("POST", "/ipc/echo", port_, key_field + "Transfer-Encoding: chunked\r\n");
  chunked += "3\r\n[1,\r\nA;x=y\r\n2,3,4,5,6]\r\n0\r\n\r\n";
  ASSERT_TRUE(peer.send_all(test::http_request("POST", "/ipc/echo", port_, key_field, "first") + chunked +
                            test::http_request("HEAD", "/", port_)));
  for (std::string_view expected : {"first", "[1,2,3,4,5,6]"}) {
    auto reply = peer.read_reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, expected);
  }
  auto head = peer.read_reply(true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_GT(std::stoul(head->field("Content-Length")), 0u);
  EXPECT_EQ(head->body, "");

  // A client that waits to be told to send its body.
  ASSERT_TRUE(peer.send_all(
      test::http_request("POST", "/ipc/echo", port_, key_field + "Expect: 100-continue\r\nContent-Length: 4\r\n")));
  auto go_on = peer.read_reply();
  ASSERT_TRUE(go_on);
  EXPECT_EQ(go_on->status, 100);
  ASSERT_TRUE(peer.send_all("true"));
  auto reply = peer.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "true");
  std::lock_guard lock(seen_.mutex);
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"echo first", "echo [1,2,3,4,5,6]", "echo true"}));
}

TEST_F(HttpBridgeTest, StoppingWaitsForTheCallInFlight) {
  test::HttpPeer peer(port_);
  ASSERT_TRUE(peer.send_all(
      test::http_request("POST", "/ipc/later", port_, "Zuvo-Bridge-Key: " + std::string(kKey) + "\r\n", "{}")));
  for (;;) {  // until the call has reached the handler
    {
      std::lock_guard lock(seen_.mutex);
      if (!seen_.calls.empty()) break;
    }
    std::this_thread::yield();
  }
  bridge_->stop();
  server_.join();
  auto reply = peer.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "\"done\"");
  EXPECT_EQ(reply->field("Connection"), "close");
}

}  // namespace
}  // namespace zuvo::platform
