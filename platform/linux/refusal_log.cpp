// Stretches of dropped calls, counted and said once each.
#include "platform/linux/refusal_log.h"

#include <cstdio>

namespace zuvo::platform {

// Without a writer, lines go to standard error.
RefusalLog::RefusalLog(Writer write) : write_(std::move(write)) {
  if (!write_) write_ = [](const std::string& line) { std::fputs(line.c_str(), stderr); };
}

// The first drop of a stretch marks its start.
void RefusalLog::refused(Clock::time_point now) {
  if (dropped_ == 0) began_ = now;
  ++dropped_;
  last_ = now;
}

bool RefusalLog::tick(Clock::time_point now) {
  // A stretch is written once drops stop for kQuiet or it has run kLongest; true keeps the ticks
  // coming while drops are still counted.
  if (dropped_ > 0 && (now - last_ >= kQuiet || now - began_ >= kLongest)) flush();
  return dropped_ > 0;
}

void RefusalLog::flush() {
  if (dropped_ == 0) return;
  write_("[zuvo] bridge: dropped " + std::to_string(dropped_) + (dropped_ == 1 ? " call" : " calls") +
         " with a wrong or missing bridge key\n");
  dropped_ = 0;
}

}  // namespace zuvo::platform
