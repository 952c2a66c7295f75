// The application as the page sees it, for tests: a fresh temporary ProgramData per test, a
// Shell, the store opened through the very start-up hook the program uses, and `call` driving the
// dispatcher with JSON (background commands are waited for). `reopen` starts again on the same
// data folder, as a second start of the program would.
//
//   test::TestApp app;
//   auto info = app.call("app_info");
//   ASSERT_TRUE(info.ok) << info;
//   EXPECT_EQ(info.json["schema_version"], 9);
//   EXPECT_EQ(app.count("SELECT count(*) FROM device"), 1);
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/dispatch/call.h"
#include "app/dispatch/json.h"
#include "app/shell.h"
#include "app/startup.h"
#include "store/connection.h"
#include "tests/support/temp_dir.h"

namespace zuvo::test {

// One answered call: `ok` false for a rejection (an error record, or the bridge's plain text).
struct Reply {
  bool ok = false;
  std::string text;  // the JSON text the page receives
  app::Json json;    // the same, parsed

  // The error record's code and message ("" when the call succeeded or was refused as plain text).
  std::string code() const;
  std::string message() const;
};
std::ostream& operator<<(std::ostream& out, const Reply& reply);

// Expects an error record with this code and message, and `field` exactly (none: no field key),
// so one row of a refusal table is one call.
void expect_refusal(const Reply& reply, std::string_view code, std::string_view message,
                    std::optional<std::string> field = std::nullopt);

class TestApp {
 public:
  struct Options {
    bool open = true;  // false: only the folder; call start() after preparing it
    std::span<const app::StartupJob> jobs = app::startup_jobs();
  };

  TestApp() : TestApp(Options{}) {}
  explicit TestApp(Options options);
  ~TestApp();
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;

  // Runs the start-up hook (without the fatal exit) on a new Shell; asserts that it succeeds.
  void start();
  // The same, giving the failure instead.
  std::expected<void, app::StartupFailure> try_start();
  // Ends this run of the program (the Shell, its tasks and the connection go), keeping the folder.
  void close();
  // close() then start(): a second start on the same data folder.
  void reopen();

  // Calls a command with a JSON argument object and waits for its answer.
  Reply call(std::string_view name, const app::Json& args = app::Json::object());
  // The same with the arguments as JSON text.
  Reply call_text(std::string_view name, std::string_view args_json);

  app::Shell& shell() { return *shell_; }
  app::AppState& state();
  // The Store under its `db` lock, for reading what the commands wrote.
  core::Locked<store::Store>::Guard store();
  // Runs `write` with fixture rows of type `Rows` on the store's connection, the `db` lock held
  // only for the call.
  template <class Rows, class F>
  auto with_rows(F&& write) {
    auto guard = store();
    Rows rows(guard->conn);
    return write(rows);
  }
  std::int64_t count(std::string_view sql, store::Params params = {});
  std::vector<std::string> texts(std::string_view sql, store::Params params = {});

  // The temporary ProgramData folder, and the data folder Zuvo inside it.
  const std::filesystem::path& program_data() const { return root_.path(); }
  std::filesystem::path data_dir() const { return root_.path() / "Zuvo"; }

  // Pins the machine clock (Unix ms) for this test; released when the app is destroyed.
  void set_now_ms(std::int64_t ms);

 private:
  void point_environment() const;

  Options options_;
  TempDir root_;
  std::unique_ptr<app::Shell> shell_;
  bool clock_pinned_ = false;
};

}  // namespace zuvo::test
