// Checkpoints of the write-ahead log, taken off the path of the calls. The engine's automatic
// checkpoint runs inside whichever commit takes the WAL past 1000 pages (about one write in
// twenty), so that write waits for the whole copy into the database file and its sync. Here the
// writer's automatic checkpoint is turned off and a hook notes the WAL's size after each commit; a
// checkpointer with a connection of its own copies the WAL into the database file once the writes
// have settled. What a commit promises is unchanged: each commit still syncs the WAL itself.
// The WAL stays bounded: past `urgent_pages` the checkpointer no longer waits for quiet, and past
// `writer_pages` (the checkpointer fell behind or stopped) the writer checkpoints inside its own
// commit, as the engine did before.
#pragma once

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
  // From here on the writer checkpoints inside its commit (16 MiB of WAL). Under writes without a
  // pause (the start-up jobs) the checkpointer never finds the WAL wholly copied between two
  // commits, which the WAL needs to start again from its beginning; the writer's own checkpoint
  // then copies what little is left and lets it.
  int writer_pages = 4000;
  std::chrono::milliseconds settle{100};  // the quiet after the last commit before a checkpoint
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
  // checkpointer is to stop (the shell's own wait, which its stop cuts short); it is asked at
  // least every 200 ms, so a checkpoint comes at most that late.
  void run(const std::function<bool(std::chrono::milliseconds)>& pause);

  // Checkpoints this checkpointer has run (the writer's own ones are not counted).
  std::uint64_t checkpoints() const;

 private:
  using Clock = std::chrono::steady_clock;
  WalCheckpointer(Connection own, CheckpointLimits limits);
  static int on_commit(void* self, sqlite3* db, const char* name, int pages);
  // Whether a checkpoint is due now; else how long to wait before asking again.
  bool due(std::chrono::milliseconds& wait) const;

  Connection own_;
  const CheckpointLimits limits_;
  mutable std::mutex mutex_;
  int wal_pages_ = 0;                // the WAL's size after the last commit
  std::uint64_t commits_ = 0;        // commits seen
  std::uint64_t covered_ = 0;        // commits the last checkpoint started after
  Clock::time_point last_commit_{};  // when the last commit ended
  std::uint64_t checkpoints_ = 0;
};

}  // namespace zuvo::store
