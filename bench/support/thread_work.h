// The work the calling thread did between two readings, in measures the machine's load does not
// move much: the instructions it retired in user space (a hardware counter; none where the system
// does not offer one) and its CPU time.
#pragma once

#include <cstdint>
#include <optional>

namespace zuvo::bench {

struct ThreadWork {
  std::optional<std::uint64_t> instructions;
  double cpu_ms = 0;
};

class ThreadWorkMeter {
 public:
  ThreadWorkMeter();  // opens the counter of the calling thread; read it on that thread only
  ~ThreadWorkMeter();
  ThreadWorkMeter(const ThreadWorkMeter&) = delete;
  ThreadWorkMeter& operator=(const ThreadWorkMeter&) = delete;

  // The thread's totals so far; subtract two readings for the work between them.
  ThreadWork now() const;

 private:
  int fd_ = -1;
};

ThreadWork operator-(const ThreadWork& after, const ThreadWork& before);

}  // namespace zuvo::bench
