// The dispatcher under libFuzzer: each input is one bridge call, "<command name>\n<argument
// object as JSON text>", run against one database made fresh when the run starts, with the
// centre's manager signed in again before every call. A call must be answered exactly once, with
// a JSON value or a rejection (an error record or the bridge's plain text); the books must keep
// every ledger invariant. The sanitizers watch the rest.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/commands/registry.h"
#include "app/dispatch/call.h"
#include "app/dispatch/dispatcher.h"
#include "app/dispatch/json.h"
#include "app/shell.h"
#include "app/startup.h"
#include "core/system.h"
#include "store/connection.h"
#include "store/store.h"
#include "tests/support/ledger_invariants.h"

namespace {

using namespace zuvo;

// The machine as the fuzzer sees it: a fixed clock, a seeded random source, a seal that only
// marks the key, and no desktop to show anything on.
class FuzzSystem final : public core::System {
 public:
  std::int64_t clock_ms() override { return 1'741'600'800'000; }  // 2025-03-10, mid-day in the centre
  void random_bytes(std::span<std::uint8_t> out) override {
    for (std::uint8_t& byte : out) byte = static_cast<std::uint8_t>(random_());
  }
  std::expected<std::string, std::string> seal(std::string_view secret) override {
    return "fuzz:" + std::string(secret);
  }
  std::expected<std::string, std::string> unseal(std::string_view sealed) override {
    if (!sealed.starts_with("fuzz:")) return std::unexpected("not sealed here");
    return std::string(sealed.substr(5));
  }
  void show_error_box(std::string_view, std::string_view) override {}
  std::vector<std::string> printer_names() override { return {}; }
  std::optional<std::string> default_printer() override { return std::nullopt; }
  std::optional<std::uint64_t> free_bytes(const std::filesystem::path&) override { return 1ull << 30; }
  std::optional<std::uint64_t> filesystem_id(const std::filesystem::path&) override { return 1; }
  std::expected<void, std::string> show_in_file_manager(const std::filesystem::path&) override {
    return std::unexpected("no file manager here");
  }
  std::optional<std::filesystem::path> documents_dir() override { return std::nullopt; }

 private:
  std::mt19937_64 random_{7};
};

struct Run {
  FuzzSystem system;
  app::Shell shell;
  std::optional<core::SignedInUser> manager;
  std::size_t calls = 0;
};

Run* run = nullptr;

[[noreturn]] void fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "dispatch fuzz: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Answers one call and checks the answer's shape. Background commands answer from the shell's
// pool, so the answer is waited for (the pool also runs the hourly task, which never ends).
void call(std::string name, std::string_view body) {
  struct Answer {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    bool ok = false;
    std::string text;
  };
  auto answer = std::make_shared<Answer>();
  app::CallRecord record(std::move(name), body, false, [answer](bool resolved, std::string json) {
    std::lock_guard hold(answer->mutex);
    ++answer->count;
    answer->ok = resolved;
    answer->text = std::move(json);
    answer->arrived.notify_all();
  });
  if (!app::dispatch_command(app::command_table(), run->shell, std::move(record)))
    return;  // an unknown name: refused by the bridge
  std::unique_lock hold(answer->mutex);
  if (!answer->arrived.wait_for(hold, std::chrono::seconds(20), [&] { return answer->count > 0; })) {
    fail("no answer", "in 20 seconds");
  }
  if (answer->count != 1) fail("answered other than once", std::to_string(answer->count));
  const app::Json parsed = app::Json::parse(answer->text, nullptr, false);
  if (answer->ok && parsed.is_discarded()) fail("a result that is not JSON", answer->text);
  if (!answer->ok && parsed.is_discarded()) return;  // the bridge's own plain-text refusal
  if (!answer->ok &&
      !(parsed.is_string() || (parsed.is_object() && parsed.contains("code") && parsed.contains("message_ar")))) {
    fail("a rejection that is neither text nor an error record", answer->text);
  }
}

void check_books() {
  auto db = run->shell.state()->db.lock();
  if (!db) fail("the database lock", "poisoned");
  const std::vector<std::string> broken = test::broken_ledger_invariants((*db)->conn);
  if (!broken.empty()) fail("a ledger invariant broke", broken.front());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  run = new Run();
  core::install_system(run->system);
  std::string folder = (std::filesystem::temp_directory_path() / "zuvo-fuzz-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) fail("a data folder", "mkdtemp");
  ::setenv("ProgramData", folder.c_str(), 1);
  ::setenv("USERPROFILE", folder.c_str(), 1);
  if (auto started = app::start_store(run->shell); !started) {
    const auto* error = std::get_if<store::StoreError>(&started.error());
    fail("the start", error != nullptr ? error->display() : app::startup_failure_text(started.error(), folder));
  }
  call("setup_create_manager", R"({"input":{"full_name":"مدير المركز","username":"boss","password":"Fuzz-pass-1"}})");
  auto signed_in = run->shell.state()->signed_in.lock();
  run->manager = **signed_in;
  if (!run->manager) fail("the manager", "not signed in after setup");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line = input.find('\n');
  if (line == std::string_view::npos || line > 64) return -1;  // not a call: keep it out of the corpus
  {
    auto signed_in = run->shell.state()->signed_in.lock();
    **signed_in = run->manager;
  }
  call(std::string(input.substr(0, line)), input.substr(line + 1));
  if (++run->calls % 256 == 0) check_books();
  return 0;
}
