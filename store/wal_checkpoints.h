// Checkpoints of the write-ahead log, taken off the path of the calls. The engine's automatic
// checkpoint runs inside whichever commit takes the WAL past 1000 pages, so that write waits for
// the whole copy into the database file and its sync. Here a WAL hook (`sqlite3_wal_hook`) on the
// writer replaces it: it notes the WAL's size after each commit, and a thread with a connection of
// its own copies the WAL into the database file once the writes have settled. What a commit
// promises is unchanged: each commit still syncs the WAL itself.
//
// The thread sleeps on a condition variable while there is nothing to copy: a commit wakes it only
// when the WAL has reached `start_pages` and is not yet copied, and a timed wait (the settle, or the
// back-off after a failed checkpoint) is only ever taken while there is WAL to copy.
//
// The WAL stays bounded: past `urgent_pages` the checkpointer no longer waits for quiet, and past
// `writer_pages` (the checkpointer fell behind, or its checkpoints fail) the writer checkpoints
// inside its own commit, as the engine did before. The WAL starts again from its first frame only
// in a write that begins once all of it is copied; under writes without a pause the checkpointer,
// a thread apart, never finishes between one commit and the next write. So it copies while far
// behind and leaves the last few commits to the writer: once the WAL is past `urgent_pages` and
// no more than `catch_up_pages` are left to copy, the commit copies them itself (a few pages), and
// its next write starts the WAL over. Once the program is idle and the WAL wholly copied, a WAL file
// grown past `wal_file_bytes` (by a burst of writes or a busy start) is started over and cut to
// nothing, so it does not keep its megabytes on disk.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "store/connection.h"
#include "store/store.h"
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
  // After a checkpoint that failed or could not copy everything, the wait before the next one;
  // doubled on each such checkpoint in a row. Past `retry_max` the checkpointer waits for the next
  // commit instead, so a checkpoint that keeps failing is not retried on its own forever.
  std::chrono::milliseconds retry{200};
  std::chrono::milliseconds retry_max{10'000};
  // A WAL file larger than this is cut to nothing once the program is idle: `cut_after` since the
  // last commit. Half again what `start_pages` fill, so a desk's WAL, copied at about that size,
  // keeps its file to reuse; a burst or a busy start (8 to 22 MB) gives back all it grew. The cut
  // holds the writer's lock for a moment (a write that comes then waits for it), so it waits for a
  // longer quiet than a checkpoint.
  std::int64_t wal_file_bytes = 6 << 20;
  std::chrono::milliseconds cut_after{2'000};
};

// Where the checkpointer says, once per kind, that something failed (one line, without the
// "[zuvo] " prefix, which the sink adds).
using CheckpointReport = std::function<void(std::string_view line)>;

class WalCheckpointer {
 public:
  // Opens the checkpointer's own connection on the database in `data_dir`, takes over the
  // checkpoints of `writer` and starts the checkpointing thread. `writer` must outlive the
  // checkpointer (the Store holds both, the checkpointer after the connection). On failure nothing
  // changed: `writer` keeps the engine's automatic checkpoint.
  static StoreResult<WalCheckpointerPtr> attach(const std::filesystem::path& data_dir, Connection& writer,
                                                CheckpointReport report, CheckpointLimits limits = {});
  // Gives the writer back the engine's automatic checkpoint (which replaces this WAL hook), then
  // stops the thread and closes its connection.
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Checkpoints this checkpointer has tried (the writer's own ones are not counted).
  std::uint64_t checkpoints() const;

 private:
  using Clock = std::chrono::steady_clock;
  // What the thread does next: sleep until a commit, wait until a time, or checkpoint now.
  enum class Next { sleep, wait, copy };
  // Identifies one run of the WAL from its first frame: a restart writes a new header.
  struct WalRun {
    std::uint64_t salts = 0;
    bool known = false;
    bool operator==(const WalRun&) const = default;
  };

  WalCheckpointer(Connection own, sqlite3* writer, CheckpointReport report, CheckpointLimits limits);
  static int on_commit(void* self, sqlite3* db, const char* name, int pages);
  static WalRun read_wal_run(sqlite3* db);
  // Starts the wholly copied WAL over and cuts its file to nothing; false when a reader or a writer
  // held it.
  bool cut_wal_file();
  void run();
  Next next(Clock::time_point now, Clock::time_point& until) const;  // REQUIRES: mutex_ held
  void copy(std::unique_lock<std::mutex>& hold);                     // REQUIRES: mutex_ held
  // The wait after the setbacks in a row so far, before `retry_max` caps it.  REQUIRES: mutex_ held
  std::chrono::milliseconds retry_delay() const;
  // Says `what` and what follows from it, the first time only.
  void report_failure(std::atomic<bool>& reported, std::string_view what, std::string_view then);
  // Pages of the WAL that no checkpoint has copied yet.
  int uncopied() const { return wal_pages_ > copied_ ? wal_pages_ - copied_ : 0; }
  // The WAL is far enough past `urgent_pages` for the checkpointer to copy it under writes.
  bool urgent() const { return wal_pages_ >= limits_.urgent_pages && uncopied() > limits_.catch_up_pages; }

  Connection own_;
  sqlite3* writer_;  // the Store's connection, which outlives this object
  const CheckpointReport report_;
  const CheckpointLimits limits_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  Next waiting_ = Next::copy;        // how the thread waits now (copy: it is not waiting)
  WalRun run_;                       // the WAL run the last commit wrote into
  int wal_pages_ = 0;                // the WAL's size after the last commit
  int copied_ = 0;                   // of this run, the pages a checkpoint was seen to copy
  std::uint64_t commits_ = 0;        // commits seen
  std::uint64_t covered_ = 0;        // commits the last checkpoint began after
  Clock::time_point last_commit_{};  // when the last commit ended
  bool busy_ = false;                // the last checkpoint met another one running
  bool cut_due_ = false;             // the WAL file is past `wal_file_bytes`: to be cut once quiet
  int setbacks_ = 0;                 // checkpoints in a row that failed or left pages uncopied
  Clock::time_point retry_at_{};     // no checkpoint before this, after a setback
  std::uint64_t checkpoints_ = 0;
  std::atomic<bool> checkpoint_failure_reported_ = false;
  std::atomic<bool> header_failure_reported_ = false;

  std::thread thread_;  // last: started once everything above is in place
};

}  // namespace zuvo::store
