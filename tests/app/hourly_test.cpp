// The hourly task's loop: a pass under the db lock with today's business date, one line for a
// failed pass, and silence once the lock is broken.
#include "app/hourly.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

std::atomic<int> passes{0};

store::StoreResult<void> every_other_pass_fails(store::Store& store, const core::CalendarDate& today) {
  int n = ++passes;
  if (n % 2 == 0) return std::unexpected(store::domain_error("pass " + std::to_string(n) + " on " + core::format_date(today)));
  return store.conn.exec("SELECT 1");
}

bool wait_until(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(HourlyTask, FailedPassesAreReportedAndABrokenLockSilencesThem) {
  test::TestApp app;
  app.set_now_ms(1'711'922'400'000);  // business date 2024-04-01
  passes = 0;
  testing::internal::CaptureStderr();
  spawn_hourly_task(app.shell(), every_other_pass_fails, std::chrono::milliseconds(5));
  ASSERT_TRUE(wait_until([] { return passes >= 4; }));

  // An abnormal failure while the lock is held breaks it; later passes then do nothing.
  try {
    auto held = app.state().db.lock();
    throw std::runtime_error("abnormal failure");
  } catch (const std::runtime_error&) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int after_break = passes;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  app.shell().stop();
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(passes, after_break);
  EXPECT_NE(err.find("[zuvo] hourly accrual skipped: pass 2 on 2024-04-01\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[zuvo] hourly accrual skipped: pass 4 on 2024-04-01\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("pass 1 "), std::string::npos);
  EXPECT_EQ(err.find("pass 3 "), std::string::npos);
  EXPECT_EQ(err.find("poisoned"), std::string::npos);
}

}  // namespace
}  // namespace zuvo::app
