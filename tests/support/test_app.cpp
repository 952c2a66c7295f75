// The test application: environment, start-up through the hook, and calls through the dispatcher.
#include "tests/support/test_app.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "app/commands/registry.h"
#include "app/dispatch/dispatcher.h"
#include "store/connection.h"
#include "store/store.h"
#include "store/store_error.h"
#include "tests/support/test_system.h"

namespace zuvo::test {

std::string Reply::code() const {
  // Plain-text rejections, such as the unknown-command reply, are JSON strings, not objects, so
  // they give "".
  if (ok || !json.is_object() || !json.contains("code") || !json["code"].is_string()) return {};
  return json["code"].get<std::string>();
}

std::string Reply::message() const {
  if (ok || !json.is_object() || !json.contains("message_ar") || !json["message_ar"].is_string()) return {};
  return json["message_ar"].get<std::string>();
}

void expect_refusal(const Reply& reply, std::string_view code, std::string_view message,
                    std::optional<std::string> field) {
  ASSERT_FALSE(reply.ok) << reply;
  EXPECT_EQ(reply.code(), code) << reply;
  EXPECT_EQ(reply.message(), message) << reply;
  // With no field given, the reply must have no "field" key at all, not merely an empty one.
  if (field) {
    EXPECT_EQ(reply.json.value("field", ""), *field) << reply;
  } else {
    EXPECT_FALSE(reply.json.contains("field")) << reply;
  }
}

std::ostream& operator<<(std::ostream& out, const Reply& reply) {
  return out << (reply.ok ? "resolved " : "rejected ") << reply.text;
}

TestApp::TestApp(Options options) : options_(options) {
  // Set before start so the store opens under this test's own folder.
  point_environment();
  if (options_.open) start();
}

TestApp::~TestApp() {
  close();
  // The clock is released after the Shell is gone, and only if this app pinned it.
  if (clock_pinned_) machine().unpin_clock();
}

// setenv overwrites and is process-wide, so try_start sets it again in case another TestApp has
// changed it.
void TestApp::point_environment() const { ::setenv("ProgramData", root_.path().c_str(), 1); }

std::expected<void, app::StartupFailure> TestApp::try_start() {
  // The old Shell is destroyed before a new one opens the same folder.
  close();
  point_environment();
  shell_ = std::make_unique<app::Shell>();
  return app::start_store(*shell_, app::StartupOptions{options_.jobs});
}

void TestApp::start() {
  auto started = try_start();
  // A failed ASSERT ends only start(), not the calling test.
  ASSERT_TRUE(started) << app::startup_failure_text(started.error(), data_dir());
}

void TestApp::close() { shell_.reset(); }

void TestApp::reopen() { start(); }

app::AppState& TestApp::state() {
  app::AppState* state = shell_ ? shell_->state() : nullptr;
  if (state == nullptr) throw std::logic_error("the test app is not started");
  return *state;
}

core::Locked<store::Store>::Guard TestApp::store() {
  auto guard = state().db.lock();
  if (!guard) throw std::logic_error("the db lock is broken");
  // The db lock is held for as long as the returned guard lives. count and texts release it after
  // one statement.
  return std::move(*guard);
}

std::int64_t TestApp::count(std::string_view sql, store::Params params) {
  auto value = store()->conn.query_int(sql, params);
  if (!value) throw std::runtime_error(value.error().display());
  return *value;
}

std::vector<std::string> TestApp::texts(std::string_view sql, store::Params params) {
  auto values = store()->conn.query_text_list(sql, params);
  if (!values) throw std::runtime_error(values.error().display());
  return *values;
}

Reply TestApp::call(std::string_view name, const app::Json& args) { return call_text(name, args.dump()); }

Reply TestApp::call_text(std::string_view name, std::string_view args_json) {
  if (!shell_) throw std::logic_error("the test app is not started");
  // The promise is shared so the callback, copied into the record, stays valid even after a
  // 60-second timeout has returned.
  auto answer = std::make_shared<std::promise<Reply>>();
  std::future<Reply> answered = answer->get_future();
  app::CallRecord record(std::string(name), args_json, false, [answer](bool ok, std::string json) {
    Reply reply;
    reply.ok = ok;
    reply.json = app::Json::parse(json, nullptr, false);
    reply.text = std::move(json);
    answer->set_value(std::move(reply));
  });
  // dispatch_command gives false for a name it does not know, and the reply is then built here.
  if (!app::dispatch_command(app::command_table(), *shell_, std::move(record))) {
    // What the shell answers for a name the dispatcher does not know.
    std::string text = app::to_json_text(app::Json("Command " + std::string(name) + " not found"));
    return Reply{false, text, app::Json::parse(text)};
  }
  // Commands may answer on other threads; waiting is bounded so a lost answer fails the test
  // instead of hanging it.
  if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "command " << name << " was never answered";
    return Reply{false, "\"never answered\"", app::Json("never answered")};
  }
  return answered.get();
}

void TestApp::set_now_ms(std::int64_t ms) {
  machine().pin_clock_ms(ms);
  // Recorded so the destructor releases the pin.
  clock_pinned_ = true;
}

}  // namespace zuvo::test
