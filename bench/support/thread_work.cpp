// The calling thread's retired user-space instructions (perf_event_open) and CPU time.
#include "bench/support/thread_work.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace zuvo::bench {

// Counts from the moment it is opened, because the zeroed attributes leave the counter enabled.
ThreadWorkMeter::ThreadWorkMeter() {
  perf_event_attr attr;
  std::memset(&attr, 0, sizeof attr);
  attr.size = sizeof attr;
  attr.type = PERF_TYPE_HARDWARE;
  attr.config = PERF_COUNT_HW_INSTRUCTIONS;
  attr.exclude_kernel = 1;  // allowed without privileges; the engine's work is all in user space
  attr.exclude_hv = 1;
  // pid 0 and cpu −1 count the calling thread on whatever CPU it runs. When the call fails it
  // returns −1, and now() then reports no instruction count.
  fd_ = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
}

ThreadWorkMeter::~ThreadWorkMeter() {
  if (fd_ >= 0) ::close(fd_);
}

ThreadWork ThreadWorkMeter::now() const {
  ThreadWork work;
  if (fd_ >= 0) {
    std::uint64_t count = 0;
    // Without a read format set, the read yields the bare 64-bit count. A short or failed read
    // leaves the count absent.
    if (::read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) work.instructions = count;
  }
  timespec cpu{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  // For example, 2 s and 500000 ns give 2000.5 ms.
  work.cpu_ms = static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
  return work;
}

// The difference holds an instruction count only when both readings hold one. CPU time is always
// subtracted.
ThreadWork operator-(const ThreadWork& after, const ThreadWork& before) {
  ThreadWork work;
  if (after.instructions && before.instructions) work.instructions = *after.instructions - *before.instructions;
  work.cpu_ms = after.cpu_ms - before.cpu_ms;
  return work;
}

}  // namespace zuvo::bench
