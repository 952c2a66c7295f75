// The hourly task's loop: a pass under the db lock with today's business date, one line for a
// failed pass, and silence once the lock is broken.
#include "app/hourly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "store/connection.h"
#include "store/pay/accrual.h"
#include "store/store.h"
#include "tests/support/pay_rows.h"
#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

// The counter is incremented on the hourly task's thread and read on the test's, hence atomic.
// Each test that uses it resets it first.
std::atomic<int> passes{0};

// Odd passes run a trivial query and succeed. Even passes fail with a message naming the pass
// number and the business date passed in.
store::StoreResult<void> every_other_pass_fails(store::Store& store, const core::CalendarDate& today) {
  int n = ++passes;
  if (n % 2 == 0)
    return std::unexpected(store::domain_error("pass " + std::to_string(n) + " on " + core::format_date(today)));
  return store.conn.exec("SELECT 1");
}

// Polls every 10 ms, up to 500 times (about five seconds), and returns the condition's last value
// so that a timeout fails the assertion.
bool wait_until(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(HourlyTask, FailedPassesAreReportedAndABrokenLockSilencesThem) {
  test::TestApp app;
  app.set_now_ms(1'711'922'400'000);  // business date 2024-04-01
  passes = 0;
  // Capturing starts before the task is spawned, so no line from its first passes is lost.
  testing::internal::CaptureStderr();
  spawn_hourly_task(app.shell(), every_other_pass_fails, std::chrono::milliseconds(5));
  // Four passes means passes 2 and 4 have failed and written their lines.
  ASSERT_TRUE(wait_until([] { return passes >= 4; }));

  // An abnormal failure while the lock is held breaks it; later passes then do nothing.
  try {
    auto held = app.state().db.lock();
    throw std::runtime_error("abnormal failure");
  } catch (const std::runtime_error&) {
  }
  // The first wait lets a pass already running finish. Over the next 60 ms, twelve 5 ms periods,
  // the count must not move.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int after_break = passes;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  app.shell().stop();
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(passes, after_break);
  // Each failed pass writes one line: the fixed prefix, then the error's message.
  EXPECT_NE(err.find("[zuvo] hourly accrual skipped: pass 2 on 2024-04-01\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[zuvo] hourly accrual skipped: pass 4 on 2024-04-01\n"), std::string::npos) << err;
  // Successful passes write nothing.
  EXPECT_EQ(err.find("pass 1 "), std::string::npos);
  EXPECT_EQ(err.find("pass 3 "), std::string::npos);
  // Once the lock is broken, later passes stop without writing a line about it.
  EXPECT_EQ(err.find("poisoned"), std::string::npos);
}

// The instants of the passes of one task, on the steady clock.
std::mutex pass_times_mutex;
// Entries are appended on the task's thread and read on the test's, both under pass_times_mutex.
std::vector<std::chrono::steady_clock::time_point> pass_times;

store::StoreResult<void> note_the_time(store::Store&, const core::CalendarDate&) {
  std::lock_guard hold(pass_times_mutex);
  pass_times.push_back(std::chrono::steady_clock::now());
  return {};
}

std::size_t passes_noted() {
  std::lock_guard hold(pass_times_mutex);
  return pass_times.size();
}

TEST(HourlyTask, TheFirstPassComesOnePeriodAfterTheStartAndEachWaitFollowsAPass) {
  test::TestApp app;
  pass_times.clear();
  constexpr auto period = std::chrono::milliseconds(80);
  const auto started = std::chrono::steady_clock::now();
  spawn_hourly_task(app.shell(), note_the_time, period);
  ASSERT_TRUE(wait_until([] { return passes_noted() >= 3; }));
  app.shell().stop();

  std::lock_guard hold(pass_times_mutex);
  // The first pass waits a whole period after the spawn rather than running at once.
  EXPECT_GE(pass_times[0] - started, period);
  // Each gap between consecutive passes is at least one period.
  for (std::size_t i = 1; i < pass_times.size(); ++i) EXPECT_GE(pass_times[i] - pass_times[i - 1], period) << i;
}

std::atomic<int> accrual_passes{0};

// Counts each pass, then runs the real hourly job on the same store and date.
store::StoreResult<void> counted_accrual(store::Store& store, const core::CalendarDate& today) {
  ++accrual_passes;
  return hourly_job()(store, today);
}

TEST(HourlyTask, APassRunsThePayAccrualAndAFailedRunLeavesNothingButItsLine) {
  test::TestApp app;
  app.set_now_ms(1'741'687'200'000);  // 2025-03-11 12:00 at the centre
  {
    auto store = app.store();
    test::PayRows rows(store->conn);
    // Sets up an instructor paid 15000 per session, with one session of the group on 2025-03-10,
    // the day before the clock.
    const std::string person = rows.person({.default_pay_rule = R"({"kind":"per_session","rate":15000})"});
    rows.session(rows.group(rows.course(), {.instructor_id = person}), "2025-03-10");
    // The temporary trigger aborts any update of a session. Every accrual pass therefore fails
    // with "sessions are frozen" until the trigger is dropped.
    rows.exec(
        "CREATE TEMP TRIGGER sessions_frozen BEFORE UPDATE ON session BEGIN SELECT RAISE(ABORT, 'sessions are "
        "frozen'); END");
  }
  accrual_passes = 0;
  testing::internal::CaptureStderr();
  spawn_hourly_task(app.shell(), counted_accrual, std::chrono::milliseconds(5));
  ASSERT_TRUE(wait_until([] { return accrual_passes >= 2; }));
  // While the passes fail, no session has been marked held, so a failed run leaves no change
  // behind.
  EXPECT_EQ(app.count("SELECT count(*) FROM session WHERE status = 'held'"),
            0);  // a command gets the lock between passes
  {
    auto store = app.store();
    ASSERT_TRUE(store->conn.exec("DROP TRIGGER temp.sessions_frozen"));
  }
  // Once the trigger is gone, a pass succeeds and writes the earning.
  ASSERT_TRUE(wait_until([&] { return app.count("SELECT count(*) FROM instructor_earning") > 0; }));
  const int after_success = accrual_passes;
  ASSERT_TRUE(wait_until([&] { return accrual_passes >= after_success + 3; }));
  app.shell().stop();
  const std::string err = testing::internal::GetCapturedStderr();

  // Three more passes after the first success add no second earning for the same session.
  EXPECT_EQ(app.count("SELECT count(*) FROM instructor_earning"), 1);
  EXPECT_EQ(app.count("SELECT amount_dh FROM instructor_earning"), 15000);
  EXPECT_EQ(err.find("[zuvo] hourly accrual skipped: "), 0u) << err;
  EXPECT_NE(err.find("sessions are frozen\n"), std::string::npos) << err;
  // Every line is a whole "skipped" line; the passes after the trigger went wrote nothing.
  std::size_t lines = 0;
  // Counts the prefix's occurrences; each search starts one byte past the last match.
  for (std::size_t at = 0; (at = err.find("[zuvo] hourly accrual skipped: ", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')));
  // Only passes before the first success can have failed, so there are fewer lines than those
  // passes.
  EXPECT_LT(lines, static_cast<std::size_t>(after_success));
}

}  // namespace
}  // namespace zuvo::app
