// What the bridge says of calls it drops for a wrong or missing bridge key: one standard-error
// line per stretch of such calls, with their count, so a process that keeps knocking cannot fill
// the log. A stretch ends at the first call that carries the key, after a few quiet seconds, after
// a minute at most, or when the bridge stops.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace zuvo::platform {

class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;
  using Writer = std::function<void(const std::string& line)>;

  static constexpr Clock::duration kQuiet = std::chrono::seconds(5);
  static constexpr Clock::duration kLongest = std::chrono::minutes(1);

  // `write` takes each whole line; by default it goes to standard error.
  explicit RefusalLog(Writer write = {});

  // A call was dropped.
  void refused(Clock::time_point now);
  // A call carried the key: the stretch before it is over.
  void accepted() { flush(); }
  // Ends a stretch that has been quiet for kQuiet or open for kLongest; called about once a second.
  // Answers whether a stretch is still open, to be ended by a later tick.
  bool tick(Clock::time_point now);
  // Ends the stretch, if any.
  void flush();

 private:
  Writer write_;
  size_t dropped_ = 0;
  Clock::time_point began_;
  Clock::time_point last_;
};

}  // namespace zuvo::platform
