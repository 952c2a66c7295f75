// The program as the benchmarks drive it: a machine seam with a clock the benchmark moves and a
// seeded random source (so a fixture is the same on every run), the start-up hook on a data
// folder, and calls through the dispatcher with the time each took to be answered and to return.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/dispatch/json.h"
#include "app/shell.h"
#include "core/calendar.h"
#include "tests/support/pinned_machine.h"

namespace zuvo::bench {

using Json = app::Json;
using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to);
double ms_since(Clock::time_point start);

// Ends the benchmark with a message: a benchmark that cannot set up has nothing to measure.
[[noreturn]] void fail(std::string_view what);

// The platform's seam with the clock pinned by the benchmark and, once seeded, random bytes from
// a seeded generator: ids and keys then repeat from run to run.
class BenchSystem : public test::PinnedMachine {
 public:
  void seed(std::uint64_t seed);
  void random_bytes(std::span<std::uint8_t> out) override;
  // 12:00 of `date` on the centre's clock (10:00 UTC).
  void set_day(const core::CalendarDate& date);

 private:
  std::mutex mutex_;
  bool seeded_ = false;
  std::mt19937_64 generator_;
};

BenchSystem& bench_system();  // installed by the first call

// One answered call.
struct Answer {
  bool ok = false;
  std::string text;
  double answered_ms = 0;  // from the call to its answer
  double returned_ms = 0;  // from the call to the dispatcher being free for the next one
};

class BenchApp {
 public:
  // Starts the program on `program_data` (the folder holding Zuvo/), timing the start-up hook.
  explicit BenchApp(const std::filesystem::path& program_data);
  ~BenchApp();
  BenchApp(const BenchApp&) = delete;
  BenchApp& operator=(const BenchApp&) = delete;

  double start_ms() const { return start_ms_; }
  // The CPU time of the start: the starting thread's, and the whole process's (the checkpointer's too).
  double start_cpu_ms() const { return start_cpu_ms_; }
  double start_all_cpu_ms() const { return start_all_cpu_ms_; }
  Answer call(std::string_view name, const Json& args = Json::object());
  // The call's parsed answer; any refusal ends the benchmark.
  Json ok(std::string_view name, const Json& args = Json::object());
  app::AppState& state();
  core::Locked<store::Store>::Guard store();

 private:
  std::unique_ptr<app::Shell> shell_;
  double start_ms_ = 0;
  double start_cpu_ms_ = 0;
  double start_all_cpu_ms_ = 0;
};

// The manager account every benchmark signs in with.
inline constexpr std::string_view kManagerUsername = "manager";
inline constexpr std::string_view kManagerPassword = "bench-Password-1";

// Signs the manager in (creating the account first on an empty centre).
void sign_in_manager(BenchApp& app);

}  // namespace zuvo::bench
