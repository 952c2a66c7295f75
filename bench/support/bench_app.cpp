// The benchmarks' machine seam, the program started on a data folder, and timed dispatcher calls.
#include "bench/support/bench_app.h"

#include <time.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <future>

#include "app/commands/registry.h"
#include "app/dispatch/call.h"
#include "app/dispatch/dispatcher.h"
#include "app/startup.h"

namespace zuvo::bench {

// Returns the span in milliseconds as a double, keeping the fractions below one millisecond.
double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double ms_since(Clock::time_point start) { return ms_between(start, Clock::now()); }

namespace {

// A CPU clock's reading (a thread's or the process's), in ms.
double cpu_ms(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

// Every bench helper stops this way: it prints the message prefixed with "bench:" and exits with
// code 1.
void fail(std::string_view what) {
  std::fprintf(stderr, "bench: %.*s\n", static_cast<int>(what.size()), what.data());
  std::exit(1);
}

// After this call, random_bytes draws from generator_, so runs with the same seed get the same
// bytes.
void BenchSystem::seed(std::uint64_t seed) {
  std::lock_guard lock(mutex_);
  generator_.seed(seed);
  seeded_ = true;
}

void BenchSystem::random_bytes(std::span<std::uint8_t> out) {
  std::lock_guard lock(mutex_);
  // Until seed is called, the bytes come from the platform's own source.
  if (!seeded_) return PlatformSystem::random_bytes(out);
  // Each byte is a fresh draw shifted right by 56 bits.
  for (std::uint8_t& byte : out) byte = static_cast<std::uint8_t>(generator_() >> 56);
}

void BenchSystem::set_day(const core::CalendarDate& date) {
  // Pins the clock to 10:00 of that day: the day's number times 86,400,000 ms, plus 36,000,000.
  // For example, day 1 gives 122,400,000 ms.
  pin_clock_ms(core::day_number(date) * 86'400'000 + 10 * 3'600'000);
}

BenchSystem& bench_system() {
  // A static initialised through a lambda, so the system is made and installed exactly once; later
  // calls return the same object.
  static BenchSystem* installed = [] {
    static BenchSystem system;
    core::install_system(system);
    return &system;
  }();
  return *installed;
}

BenchApp::BenchApp(const std::filesystem::path& program_data) {
  // Makes sure the bench system is installed before the store starts.
  bench_system();
  ::setenv("ProgramData", program_data.c_str(), 1);
  shell_ = std::make_unique<app::Shell>();
  // The CPU clocks are read before and after the start: the thread clock counts only this thread,
  // while the process clock also includes work done on other threads.
  const double thread_cpu = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
  const double process_cpu = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
  auto start = Clock::now();
  auto started = app::start_store(*shell_);
  start_ms_ = ms_since(start);
  start_cpu_ms_ = cpu_ms(CLOCK_THREAD_CPUTIME_ID) - thread_cpu;
  start_all_cpu_ms_ = cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process_cpu;
  // A start that failed is still timed, then ends the run with the start-up failure text for the
  // Zuvo folder.
  if (!started) fail("the start-up hook failed: " + app::startup_failure_text(started.error(), program_data / "Zuvo"));
}

// Stops the shell and waits for its tasks before destroying it, so no pooled task runs on a shell
// that no longer exists.
BenchApp::~BenchApp() {
  shell_->stop();
  shell_->join_tasks();
  shell_.reset();
}

app::AppState& BenchApp::state() {
  app::AppState* state = shell_->state();
  if (state == nullptr) fail("no application state");
  return *state;
}

// The guard is moved out to the caller, and the store stays locked until the caller drops it.
core::Locked<store::Store>::Guard BenchApp::store() {
  auto guard = state().db.lock();
  if (!guard) fail("the db lock is broken");
  return std::move(*guard);
}

Answer BenchApp::call(std::string_view name, const Json& args) {
  struct Answered {
    bool ok = false;
    std::string text;
    Clock::time_point at;
  };
  // The promise is shared with the callback, which may run on a pool thread after dispatch_command
  // has returned.
  auto answered = std::make_shared<std::promise<Answered>>();
  std::future<Answered> reply = answered->get_future();
  const std::string body = args.dump();
  auto start = Clock::now();
  app::CallRecord record(std::string(name), body, false, [answered](bool ok, std::string json) {
    answered->set_value(Answered{ok, std::move(json), Clock::now()});
  });
  // dispatch_command returning false means the name was not found in the command table.
  if (!app::dispatch_command(app::command_table(), *shell_, std::move(record)))
    fail("unknown command " + std::string(name));
  auto returned_at = Clock::now();
  // Background commands answer from the pool: wait for them.
  if (reply.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
    fail(std::string(name) + " never answered");
  Answered got = reply.get();
  Answer answer;
  answer.ok = got.ok;
  answer.text = std::move(got.text);
  answer.answered_ms = ms_between(start, got.at);
  // answered_ms ends when the callback ran. returned_ms ends at whichever came later, the dispatch
  // returning or the answer; for example, a return at 5 ms and an answer at 40 ms gives 40.
  answer.returned_ms = ms_between(start, std::max(returned_at, got.at));
  return answer;
}

// Fails on a refused answer and parses the answer's text as JSON.
Json BenchApp::ok(std::string_view name, const Json& args) {
  Answer answer = call(name, args);
  if (!answer.ok) fail(std::string(name) + " was refused: " + answer.text + "\n  arguments: " + args.dump());
  return Json::parse(answer.text);
}

void sign_in_manager(BenchApp& app) {
  const Json credentials = {{"username", kManagerUsername}, {"password", kManagerPassword}};
  // Logs in first and creates the manager only if that fails, so a data folder that already has
  // one is reused as it is.
  if (app.call("auth_login", credentials).ok) return;
  app.ok("setup_create_manager",
         {{"input", {{"full_name", "مدير المركز"}, {"username", kManagerUsername}, {"password", kManagerPassword}}}});
  app.ok("auth_login", credentials);
}

}  // namespace zuvo::bench
