// The WAL hook on the writer, the checkpointing thread and its connection.
#include "store/wal_checkpoints.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "store/database.h"

namespace zuvo::store {
namespace {

// The engine's own automatic checkpoint threshold, given back to the writer when the checkpointer goes.
constexpr int kEngineCheckpointPages = 1000;

// The WAL header's salt-1 and salt-2 (bytes 16 to 23 of the file).
constexpr int kWalSaltsOffset = 16;

// The size of the WAL file as the connection's own open file gives it (0 with no WAL open).
std::int64_t wal_file_size(sqlite3* db) {
  sqlite3_file* wal = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK) return 0;
  sqlite3_int64 size = 0;
  if (wal == nullptr || wal->pMethods == nullptr || wal->pMethods->xFileSize(wal, &size) != SQLITE_OK) return 0;
  return size;
}

std::string engine_text(int rc) { return StoreError::sqlite(SqliteError{rc & 0xff, rc, sqlite3_errstr(rc)}).display(); }

}  // namespace

void WalCheckpointerDelete::operator()(WalCheckpointer* checkpointer) const { delete checkpointer; }

StoreResult<WalCheckpointerPtr> WalCheckpointer::attach(const std::filesystem::path& data_dir, Connection& writer,
                                                        CheckpointReport report, CheckpointLimits limits) {
  auto own = open_keyed_connection(data_dir);
  if (!own) return std::unexpected(own.error());
  // The checkpoint syncs the database file before the WAL may be reused, as a full sync asks. No
  // busy wait: the checkpointer never holds up the writer, and what is busy now is tried later.
  if (auto set = own->exec("PRAGMA synchronous = FULL;"); !set) return std::unexpected(set.error());
  if (int rc = sqlite3_busy_timeout(own->raw(), 0); rc != SQLITE_OK) {
    return std::unexpected(StoreError::sqlite(own->last_error(rc)));
  }
  WalCheckpointerPtr checkpointer;
  try {
    checkpointer.reset(new WalCheckpointer(std::move(*own), writer.raw(), std::move(report), limits));
  } catch (const std::system_error& failure) {  // no thread could be started
    return std::unexpected(StoreError::sqlite(binding_error(std::string("checkpoint thread: ") + failure.what())));
  }
  // Replaces the engine's automatic checkpoint, which is itself a WAL hook of this kind.
  sqlite3_wal_hook(writer.raw(), &WalCheckpointer::on_commit, checkpointer.get());
  return checkpointer;
}

WalCheckpointer::WalCheckpointer(Connection own, sqlite3* writer, CheckpointReport report, CheckpointLimits limits)
    : own_(std::move(own)), writer_(writer), report_(std::move(report)), limits_(limits), thread_([this] { run(); }) {}

WalCheckpointer::~WalCheckpointer() {
  // `sqlite3_wal_autocheckpoint` installs the engine's own WAL hook in place of this one, so no
  // commit after this reaches the pointer to this object, and the writer's WAL stays bounded.
  sqlite3_wal_autocheckpoint(writer_, kEngineCheckpointPages);
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// A run of the WAL is told by the salts in its header, as the engine itself tells its frames
// apart. The WAL's file format is published and fixed: each restart writes a new header with
// salt-1 one higher and salt-2 drawn at random, and a frame counts only while its salts match the
// header's. The header is read through the writer's own open WAL file (`SQLITE_FCNTL_JOURNAL_POINTER`
// and that file's `xRead`), so the file is not opened a second time and no private state of the
// engine is read. Only the writer restarts the WAL, and this runs on its thread between its
// commits, so the header read is the one its last commit wrote. The frame count alone cannot tell:
// a new run that grows past the old one's length looks like the old one grown.
WalCheckpointer::WalRun WalCheckpointer::read_wal_run(sqlite3* db) {
  sqlite3_file* wal = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK) return {};
  if (wal == nullptr || wal->pMethods == nullptr) return {};
  unsigned char salts[8] = {};
  if (wal->pMethods->xRead(wal, salts, sizeof salts, kWalSaltsOffset) != SQLITE_OK) return {};
  std::uint64_t value = 0;
  for (unsigned char byte : salts) value = (value << 8) | byte;
  return {value, true};
}

int WalCheckpointer::on_commit(void* self, sqlite3* db, const char* /*name*/, int pages) {
  auto* checkpointer = static_cast<WalCheckpointer*>(self);
  const CheckpointLimits& limits = checkpointer->limits_;
  const WalRun run = read_wal_run(db);
  if (!run.known) {
    checkpointer->report_failure(checkpointer->header_failure_reported_, "the WAL header could not be read",
                                 "each commit is taken to start the WAL over");
  }
  bool catch_up = false;
  {
    std::lock_guard hold(checkpointer->mutex_);
    if (!run.known || run != checkpointer->run_) {  // this commit started the WAL over
      checkpointer->run_ = run;
      checkpointer->copied_ = 0;
    }
    checkpointer->wal_pages_ = pages;
    ++checkpointer->commits_;
    checkpointer->last_commit_ = Clock::now();
    // The last few commits, so the next write starts the WAL over; or, past the bound, whatever
    // the checkpointer (behind, or failing) left.
    catch_up = (pages >= limits.urgent_pages && checkpointer->uncopied() <= limits.catch_up_pages) ||
               pages >= limits.writer_pages;
  }
  if (catch_up) {
    // A checkpoint already running on the checkpointer's connection answers busy at once; the next
    // commit tries again.
    int frames = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    if (rc == SQLITE_OK) {
      std::lock_guard hold(checkpointer->mutex_);
      checkpointer->copied_ = std::max(checkpointer->copied_, copied);
    } else if ((rc & 0xff) != SQLITE_BUSY) {
      checkpointer->report_failure(checkpointer->checkpoint_failure_reported_,
                                   "a WAL checkpoint failed: " + engine_text(rc), "the next commits try again");
    }
  }
  bool wake = false;
  {
    std::lock_guard hold(checkpointer->mutex_);
    // Only a change in what the thread is to do wakes it: WAL to copy for a thread asleep, or a WAL
    // grown urgent for one waiting for quiet (not for one backing off after a failure).
    wake = (checkpointer->waiting_ == Next::sleep &&
            ((pages >= limits.start_pages && checkpointer->uncopied() > 0) || checkpointer->cut_due_)) ||
           (checkpointer->waiting_ == Next::wait && checkpointer->setbacks_ == 0 && checkpointer->urgent());
  }
  if (wake) checkpointer->wake_.notify_one();
  return SQLITE_OK;
}

void WalCheckpointer::run() {
  std::unique_lock hold(mutex_);
  while (!stopping_) {
    Clock::time_point until{};
    waiting_ = next(Clock::now(), until);
    switch (waiting_) {
      case Next::sleep: wake_.wait(hold); break;
      case Next::wait: wake_.wait_until(hold, until); break;
      case Next::copy: copy(hold); break;
    }
  }
}

WalCheckpointer::Next WalCheckpointer::next(Clock::time_point now, Clock::time_point& until) const {
  const bool copy_due = wal_pages_ >= limits_.start_pages && uncopied() > 0;
  if (!copy_due && !cut_due_) return Next::sleep;
  // Another checkpoint held the WAL (the writer's own, inside a commit): the next commit says
  // what it left.
  if (busy_ && commits_ == covered_) return Next::sleep;
  if (setbacks_ > 0) {
    if (now < retry_at_) {
      until = retry_at_;
      return Next::wait;
    }
    // The back-off is spent: only a new commit earns another try.
    if (retry_delay() >= limits_.retry_max && commits_ == covered_) return Next::sleep;
    return Next::copy;
  }
  // Writes go on: copy while far behind, and leave the last few commits to the writer.
  if (copy_due && urgent()) return Next::copy;
  until = last_commit_ + (copy_due ? limits_.settle : limits_.cut_after);
  return now >= until ? Next::copy : Next::wait;
}

void WalCheckpointer::copy(std::unique_lock<std::mutex>& hold) {
  covered_ = commits_;
  const WalRun run = run_;
  const bool idle = Clock::now() - last_commit_ >= limits_.cut_after;
  hold.unlock();
  // Passive: copies what no reader still needs and never blocks the writer, which goes on
  // appending to the WAL meanwhile; the WAL is reused from its start once all of it is copied.
  int frames = 0;
  int copied = 0;
  const int rc = sqlite3_wal_checkpoint_v2(own_.raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
  std::string failure;
  if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) failure = StoreError::sqlite(own_.last_error(rc)).display();
  // The file is cut only once the program is idle: under writes the cut would stand in the
  // writer's way, and the file would grow straight back.
  const bool whole = rc == SQLITE_OK && copied >= frames;
  const bool oversized = whole && wal_file_size(own_.raw()) > limits_.wal_file_bytes;
  const bool cut = oversized && idle && cut_wal_file();
  hold.lock();
  ++checkpoints_;
  if (rc == SQLITE_OK && run == run_) copied_ = std::max(copied_, copied);
  if (cut && run == run_) copied_ = wal_pages_;  // a new, empty WAL, and no commit since
  busy_ = (rc & 0xff) == SQLITE_BUSY;
  cut_due_ = oversized && !cut;
  const bool cut_held_up = oversized && idle && !cut;
  if (busy_ || (whole && !cut_held_up)) {
    setbacks_ = 0;
  } else {
    // Failed, held back by a reader, or the cut held up: try again after a wait that doubles.
    ++setbacks_;
    retry_at_ = Clock::now() + std::min(retry_delay(), limits_.retry_max);
  }
  if (!failure.empty()) {
    hold.unlock();
    report_failure(checkpoint_failure_reported_, "a WAL checkpoint failed: " + failure,
                   "it is tried again after a pause, and the writer copies the WAL itself past its bound");
    hold.lock();
  }
}

bool WalCheckpointer::cut_wal_file() {
  // Truncate: copies what is left, starts the WAL over and cuts its file to nothing, holding the
  // writer's lock for that short while. It runs only while no one reads from the WAL or writes;
  // else it answers busy at once (no busy wait) and is tried again later.
  return sqlite3_wal_checkpoint_v2(own_.raw(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
}

std::chrono::milliseconds WalCheckpointer::retry_delay() const {
  return limits_.retry * (std::int64_t{1} << std::clamp(setbacks_ - 1, 0, 30));
}

void WalCheckpointer::report_failure(std::atomic<bool>& reported, std::string_view what, std::string_view then) {
  if (reported.exchange(true)) return;
  std::string line(what);
  line += "; ";
  line += then;
  line += " (said once)";
  if (report_) report_(line);
}

std::uint64_t WalCheckpointer::checkpoints() const {
  std::lock_guard hold(mutex_);
  return checkpoints_;
}

}  // namespace zuvo::store
