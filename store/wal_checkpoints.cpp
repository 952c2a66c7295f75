// The commit hook, the checkpointer's loop and its connection.
#include "store/wal_checkpoints.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "store/connection.h"
#include "store/database.h"

namespace zuvo::store {

StoreResult<std::shared_ptr<WalCheckpointer>> WalCheckpointer::attach(const std::filesystem::path& data_dir,
                                                                      Connection& writer, CheckpointLimits limits) {
  auto own = open_keyed_connection(data_dir);
  if (!own) return std::unexpected(own.error());
  // The checkpoint syncs the database file before the WAL may be reused, as a full sync asks.
  if (auto set = own->exec("PRAGMA synchronous = FULL;"); !set) return std::unexpected(set.error());
  std::shared_ptr<WalCheckpointer> checkpointer(new WalCheckpointer(std::move(*own), limits));
  // The writer holds a share of the checkpointer until it is closed: the engine calls a function's
  // destroy callback when its connection closes, and this function is never called otherwise.
  auto* held = new std::shared_ptr<WalCheckpointer>(checkpointer);
  if (int rc = sqlite3_create_function_v2(
          writer.raw(), "zuvo_wal_checkpointer", 0, SQLITE_UTF8, held,
          [](sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }, nullptr, nullptr,
          [](void* share) { delete static_cast<std::shared_ptr<WalCheckpointer>*>(share); });
      rc != SQLITE_OK) {
    return std::unexpected(StoreError::sqlite(writer.last_error(rc)));  // the engine destroyed `held`
  }
  // Replaces the engine's automatic checkpoint, which is itself a commit hook of this kind.
  sqlite3_wal_hook(writer.raw(), &WalCheckpointer::on_commit, checkpointer.get());
  return checkpointer;
}

WalCheckpointer::WalCheckpointer(Connection own, CheckpointLimits limits) : own_(std::move(own)), limits_(limits) {}

int WalCheckpointer::on_commit(void* self, sqlite3* db, const char* /*name*/, int pages) {
  auto* checkpointer = static_cast<WalCheckpointer*>(self);
  const CheckpointLimits& limits = checkpointer->limits_;
  int uncopied = 0;
  {
    std::lock_guard hold(checkpointer->mutex_);
    if (pages < checkpointer->wal_pages_) {  // this write started the WAL over
      ++checkpointer->wal_starts_;
      checkpointer->copied_ = 0;
    }
    checkpointer->wal_pages_ = pages;
    ++checkpointer->commits_;
    checkpointer->last_commit_ = Clock::now();
    uncopied = checkpointer->uncopied(pages);
  }
  // The last few commits, so the next write starts the WAL over; or, past the bound, whatever the
  // checkpointer (behind or gone) left. A checkpoint already running elsewhere answers busy at
  // once; the next commit tries again.
  const bool catch_up = pages >= limits.urgent_pages && uncopied <= limits.catch_up_pages;
  if (catch_up || pages >= limits.writer_pages) {
    (void)sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  return SQLITE_OK;
}

bool WalCheckpointer::due(std::chrono::milliseconds& wait) const {
  using std::chrono::milliseconds;
  wait = milliseconds(50);
  if (commits_ == covered_) return false;
  const auto quiet = std::chrono::duration_cast<milliseconds>(Clock::now() - last_commit_);
  if (quiet < limits_.settle) wait = std::min(limits_.poll, limits_.settle - quiet);
  if (wal_pages_ < limits_.start_pages) return false;
  if (quiet >= limits_.settle) return true;
  // Writes go on: copy while far behind, and leave the last few commits to the writer.
  return wal_pages_ >= limits_.urgent_pages && uncopied(wal_pages_) > limits_.catch_up_pages;
}

void WalCheckpointer::run(const std::function<bool(std::chrono::milliseconds)>& pause) {
  std::chrono::milliseconds wait{0};
  while (!pause(wait)) {
    std::unique_lock hold(mutex_);
    if (!due(wait)) continue;
    covered_ = commits_;
    const std::uint64_t wal_start = wal_starts_;
    hold.unlock();
    // Passive: copies what no reader still needs and never blocks the writer, which goes on
    // appending to the WAL meanwhile; the WAL is reused from its start once all of it is copied.
    int frames = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(own_.raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    hold.lock();
    if (rc == SQLITE_OK && wal_starts_ == wal_start) copied_ = copied;
    ++checkpoints_;
    wait = std::chrono::milliseconds(0);
  }
}

std::uint64_t WalCheckpointer::checkpoints() const {
  std::lock_guard hold(mutex_);
  return checkpoints_;
}

}  // namespace zuvo::store
