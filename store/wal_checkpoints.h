// Checkpoints of the write-ahead log, taken off the path of the calls. The engine's automatic
// checkpoint runs inside whichever commit takes the WAL past 1000 pages (about one write in
// twenty), so that write waits for the whole copy into the database file and its sync. Here the
// writer's automatic checkpoint is turned off and a hook notes the WAL's size after each commit; a
// checkpointer with a connection of its own copies the WAL into the database file once the writes
// have settled. What a commit promises is unchanged: each commit still syncs the WAL itself.
// The WAL stays bounded: past `urgent_pages` the checkpointer no longer waits for quiet, and past
// `writer_pages` (the checkpointer fell behind or stopped) the writer checkpoints inside its own
// commit, as the engine did before.
//
// The WAL starts again from its first frame only in a write that begins once all of it is copied.
// Under writes without a pause (the start-up jobs, a busy desk) the checkpointer, a thread apart,
// never finishes between one commit and the next write; left to it, the WAL would reach
// `writer_pages` and one write would copy thousands of pages. So the checkpointer copies while it
// is far behind and leaves the last few commits to the writer: once the WAL is past `urgent_pages`
// and no more than `catch_up_pages` are left to copy, the commit copies them itself (a few pages),
// and its next write starts the WAL over.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "store/connection.h"
#include "store/store_error.h"

struct sqlite3;

namespace zuvo::store {

struct CheckpointLimits {
  int start_pages = 1000;   // the WAL size from which a checkpoint is due (the engine's own figure)
  int urgent_pages = 2000;  // from here on, checkpoint without waiting for the writes to settle
  // From here on the writer checkpoints inside its commit whatever is left (16 MiB of WAL).
  int writer_pages = 4000;
  // Past `urgent_pages`, a commit that leaves at most this many pages uncopied copies them itself.
  int catch_up_pages = 256;
  std::chrono::milliseconds settle{100};  // the quiet after the last commit before a checkpoint
  // How often the checkpointer looks while writes go on, so a burst is met before the writer's bound.
  std::chrono::milliseconds poll{10};
};

class WalCheckpointer {
 public:
  // Opens the checkpointer's own connection on the database in `data_dir` and takes over the
  // checkpoints of `writer`, which keeps the checkpointer alive until the writer is closed. On
  // failure `writer` keeps its automatic checkpoint.
  static StoreResult<std::shared_ptr<WalCheckpointer>> attach(const std::filesystem::path& data_dir, Connection& writer,
                                                              CheckpointLimits limits = {});
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Checkpoints as the writes settle. `pause(d)` waits up to d and answers true when the
  // checkpointer is to stop (the shell's own wait, which its stop cuts short); it is asked every
  // `poll` while writes go on and every 50 ms otherwise, so that a burst is met before the WAL
  // reaches its urgent size.
  void run(const std::function<bool(std::chrono::milliseconds)>& pause);

  // Checkpoints this checkpointer has run (the writer's own ones are not counted).
  std::uint64_t checkpoints() const;

 private:
  using Clock = std::chrono::steady_clock;
  WalCheckpointer(Connection own, CheckpointLimits limits);
  static int on_commit(void* self, sqlite3* db, const char* name, int pages);
  // Whether a checkpoint is due now; else how long to wait before asking again.
  bool due(std::chrono::milliseconds& wait) const;
  // Pages of a WAL of `pages` frames that the last checkpoint left uncopied.
  int uncopied(int pages) const { return pages - std::min(pages, copied_); }

  Connection own_;
  const CheckpointLimits limits_;
  mutable std::mutex mutex_;
  int wal_pages_ = 0;                // the WAL's size after the last commit
  int copied_ = 0;                   // of this WAL, the pages the checkpointer last saw copied
  std::uint64_t wal_starts_ = 0;     // times the WAL was seen to start over (a commit left it smaller)
  std::uint64_t commits_ = 0;        // commits seen
  std::uint64_t covered_ = 0;        // commits the last checkpoint started after
  Clock::time_point last_commit_{};  // when the last commit ended
  std::uint64_t checkpoints_ = 0;
};

}  // namespace zuvo::store
