// Calls dropped for a wrong or missing bridge key: one line per stretch with its count, a stretch
// ended by a keyed call, by quiet, by its length or at the stop, so a flood writes a line a minute.
#include "platform/linux/refusal_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuvo::platform {
namespace {

using namespace std::chrono_literals;

class RefusalLogTest : public testing::Test {
 protected:
  RefusalLog log_{[this](const std::string& line) { lines_.push_back(line); }};
  std::vector<std::string> lines_;
  const RefusalLog::Clock::time_point t0_ = RefusalLog::Clock::now();
};

std::string line(size_t count) {
  return "[zuvo] bridge: dropped " + std::to_string(count) + (count == 1 ? " call" : " calls") +
         " with a wrong or missing bridge key\n";
}

TEST_F(RefusalLogTest, SaysAStretchOnceWhenItHasBeenQuiet) {
  EXPECT_FALSE(log_.tick(t0_)) << "nothing open, no further tick wanted";
  for (auto at : {0s, 1s, 2s}) log_.refused(t0_ + at);
  EXPECT_TRUE(log_.tick(t0_ + 6s)) << "four seconds after the last: still open";
  EXPECT_TRUE(lines_.empty());
  EXPECT_FALSE(log_.tick(t0_ + 7s)) << "said, so no further tick wanted";
  log_.tick(t0_ + 8s);
  EXPECT_EQ(lines_, std::vector<std::string>{line(3)});
}

TEST_F(RefusalLogTest, AKeyedCallOrTheStopEndsTheStretch) {
  log_.accepted();
  log_.flush();
  EXPECT_TRUE(lines_.empty()) << "nothing dropped, nothing said";
  log_.refused(t0_);
  log_.refused(t0_);
  log_.accepted();
  log_.refused(t0_ + 1s);
  log_.flush();
  EXPECT_EQ(lines_, (std::vector<std::string>{line(2), line(1)}));
}

TEST_F(RefusalLogTest, AFloodWritesALineAMinuteCountingEveryCall) {
  size_t dropped = 0;
  for (auto at = 0ms; at < 3min; at += 10ms) {
    log_.refused(t0_ + at);
    ++dropped;
    if (at % 1s == 0ms) log_.tick(t0_ + at);
  }
  log_.flush();
  ASSERT_EQ(lines_.size(), 3u);  // after a minute, after the next minute, and the rest at the stop
  size_t said = 0;
  for (const std::string& text : lines_) said += std::stoul(text.substr(text.find("dropped ") + 8));
  EXPECT_EQ(said, dropped);
}

}  // namespace
}  // namespace zuvo::platform
