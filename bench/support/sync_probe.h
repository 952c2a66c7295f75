// What the disk alone costs a commit at this moment: pages written to a scratch file and synced
// with fdatasync, as a commit appends its frames to the WAL and syncs it. Timed beside the
// program's own calls, it separates the disk's share of a write's time from the program's.
#pragma once

#include <filesystem>

namespace zuvo::bench {

class SyncProbe {
 public:
  // The scratch file is made in `folder` (on the disk the database is on) and removed at the end.
  explicit SyncProbe(const std::filesystem::path& folder);
  ~SyncProbe();
  SyncProbe(const SyncProbe&) = delete;
  SyncProbe& operator=(const SyncProbe&) = delete;

  // Appends `pages` pages of 4 KiB (each with a WAL frame's 24-byte head) and syncs them; the ms taken.
  double commit(int pages);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  long long offset_ = 0;
};

}  // namespace zuvo::bench
