/*
 * Times what a commit's disk work costs alone. The constructor creates or truncates the scratch
 * file and stops the process if it cannot. Each commit writes one buffer of frames at the running
 * offset, syncs it with fdatasync and returns the milliseconds those two calls took. The offset is
 * shared across commits and goes back to the start once it passes 16 MiB, so the file stays
 * bounded. The destructor closes the descriptor and deletes the file.
 */
#include "bench/support/sync_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/bench_app.h"

namespace zuvo::bench {
namespace {

// One page plus its frame head, so a commit of 2 pages writes 8240 bytes.
constexpr long long kFrameBytes = 4096 + 24;
// Starts again from the file's beginning past 16 MiB, as the WAL is reused after a checkpoint.
constexpr long long kRestartAt = 16LL * 1024 * 1024;

}  // namespace

SyncProbe::SyncProbe(const std::filesystem::path& folder) : path_(folder / "sync-probe.tmp") {
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    std::fprintf(stderr, "cannot make %s\n", path_.c_str());
    std::exit(1);
  }
}

SyncProbe::~SyncProbe() {
  ::close(fd_);
  std::filesystem::remove(path_);
}

double SyncProbe::commit(int pages) {
  std::vector<char> frames(static_cast<std::size_t>(kFrameBytes * pages), '\x5a');
  // The check runs before the write, so the file can grow past 16 MiB by up to one commit's
  // frames.
  if (offset_ > kRestartAt) offset_ = 0;
  // The clock covers only pwrite and fdatasync, not the buffer's allocation and fill.
  const auto start = Clock::now();
  const auto wrote = ::pwrite(fd_, frames.data(), frames.size(), offset_);
  const bool synced = ::fdatasync(fd_) == 0;
  const double took = ms_since(start);
  // A short write or a failed sync stops the process, so no timing from a partial write is ever
  // returned.
  if (wrote != static_cast<ssize_t>(frames.size()) || !synced) {
    std::fprintf(stderr, "the sync probe could not write %s\n", path_.c_str());
    std::exit(1);
  }
  offset_ += static_cast<long long>(frames.size());
  return took;
}

}  // namespace zuvo::bench
