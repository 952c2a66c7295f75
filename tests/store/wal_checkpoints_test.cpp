// The WAL's checkpoints off the writer's path: commits leave the WAL to grow until the checkpointer
// copies it, after which it is reused from its start and its file cut back once writes settle; past
// its bound the writer checkpoints itself; an idle checkpointer sleeps; a failing one says so once
// and backs off.
#include "store/wal_checkpoints.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/connection.h"
#include "store/database.h"
#include "tests/support/temp_dir.h"

namespace zuvo::store {
namespace {

using std::chrono::milliseconds;

// Frames in the writer's WAL now, and how many of them are in the database file (a passive
// checkpoint reports them, copying what it can).
struct WalState {
  int frames = -1;
  int copied = -1;
};
WalState wal_state(Connection& conn) {
  WalState state;
  EXPECT_EQ(sqlite3_wal_checkpoint_v2(conn.raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &state.frames, &state.copied),
            SQLITE_OK);
  return state;
}
int wal_frames(Connection& conn) { return wal_state(conn).frames; }

// `count` commits of two pages or so each (about one page each within one transaction).
void commit_rows(Connection& conn, int count) {
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(conn.execute("INSERT INTO t(v) VALUES (zeroblob(4000))", {}));
  }
}

// The same rows in one commit.
void commit_in_one(Connection& conn, int count) {
  ASSERT_TRUE(conn.exec("BEGIN"));
  commit_rows(conn, count);
  ASSERT_TRUE(conn.exec("COMMIT"));
}

Connection open_writer(const test::TempDir& dir) {
  auto conn = open_database(dir.path());
  EXPECT_TRUE(conn) << conn.error().display();
  EXPECT_TRUE(conn->exec("CREATE TABLE t(v BLOB)"));
  return std::move(*conn);
}

// Waits up to two seconds for `done`.
bool eventually(const std::function<bool()>& done) {
  for (int waited = 0; waited < 400; ++waited) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return done();
}

// The lines a checkpointer said.
struct Said {
  std::mutex mutex;
  std::vector<std::string> lines;
  CheckpointReport sink() {
    return [this](std::string_view line) {
      std::lock_guard hold(mutex);
      lines.emplace_back(line);
    };
  }
  std::vector<std::string> taken() {
    std::lock_guard hold(mutex);
    return lines;
  }
};

// Times the threads of this process other than the caller were switched out of their own accord:
// each time one slept and was woken.
long other_threads_wake_ups() {
  long total = 0;
  const std::string self = std::to_string(::gettid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:")) total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

TEST(WalCheckpoints, TheCheckpointerCopiesTheWalOnceWritesSettleAndThenSleepsUntilTheNextCommit) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  auto checkpointer = WalCheckpointer::attach(
      dir.path(), writer, {}, {.start_pages = 50, .settle = milliseconds(5), .cut_after = milliseconds(5)});
  ASSERT_TRUE(checkpointer) << checkpointer.error().display();

  // Past the engine's own threshold of 1000 pages, and the checkpointer copies it once quiet.
  commit_in_one(writer, 1200);
  ASSERT_TRUE(eventually([&] { return (*checkpointer)->checkpoints() > 0; }));

  // Everything is copied: the thread sleeps until a commit, with no wake-up of its own.
  const long wake_ups = other_threads_wake_ups();
  const std::uint64_t checkpoints = (*checkpointer)->checkpoints();
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(other_threads_wake_ups(), wake_ups);
  EXPECT_EQ((*checkpointer)->checkpoints(), checkpoints);

  // The WAL was copied whole, so the next commit starts it again from its first frame.
  commit_rows(writer, 1);
  EXPECT_LE(wal_frames(writer), 4);
  EXPECT_EQ(writer.query_int("SELECT count(*) FROM t").value_or(-1), 1201);
}

// A restart is told by the WAL's header, not by its length: a new run exactly as long as the copied
// one before it is still copied.
TEST(WalCheckpoints, ANewRunOfTheWalAsLongAsTheCopiedOneIsCopiedToo) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  ASSERT_TRUE(
      writer.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                  "INSERT INTO t(v) SELECT zeroblob(1000) FROM n"));
  ASSERT_TRUE(checkpoint_wal(writer));  // an empty WAL to start from
  auto checkpointer = WalCheckpointer::attach(dir.path(), writer, {}, {.start_pages = 20, .settle = milliseconds(5)});
  ASSERT_TRUE(checkpointer) << checkpointer.error().display();

  // The same rows rewritten in place with new bytes: each commit writes the same pages, so each run
  // the same frames.
  std::vector<int> frames;
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(writer.exec("UPDATE t SET v = randomblob(1000)"));
    ASSERT_TRUE(eventually([&] { return (*checkpointer)->checkpoints() > static_cast<std::uint64_t>(run); }))
        << "run " << run << " was not copied";
    const WalState state = wal_state(writer);
    EXPECT_EQ(state.copied, state.frames);
    frames.push_back(state.frames);
  }
  EXPECT_GE(frames[0], 20);
  EXPECT_EQ(frames[1], frames[0]);
}

// Under writes without a pause the checkpointer copies the WAL but a commit lands before the next
// write begins, so no write finds it wholly copied; the writer copies those last few pages itself,
// and its next write starts the WAL over long before the writer's bound.
TEST(WalCheckpoints, AfterTheCheckpointerTheWriterCopiesTheLastFewPagesAndTheWalStartsOver) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  auto checkpointer = WalCheckpointer::attach(dir.path(), writer, {},
                                              {.start_pages = 50,
                                               .urgent_pages = 100,
                                               .writer_pages = 1000,
                                               .catch_up_pages = 20,
                                               .settle = milliseconds(10'000)});
  ASSERT_TRUE(checkpointer) << checkpointer.error().display();
  // One commit past the urgent size, copied without waiting for quiet while the burst's next write
  // is under way.
  commit_in_one(writer, 120);
  ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE"));
  commit_rows(writer, 1);
  ASSERT_TRUE(eventually([&] { return (*checkpointer)->checkpoints() > 0; }));
  ASSERT_TRUE(writer.exec("COMMIT"));  // a few pages the checkpointer has not copied
  commit_rows(writer, 1);              // begins with the WAL wholly copied, so starts it over

  EXPECT_LE(wal_frames(writer), 4);
  EXPECT_EQ(writer.query_int("SELECT count(*) FROM t").value_or(-1), 122);
}

// Once a burst is copied and the writes settle, the WAL file is cut back instead of keeping the
// burst's megabytes; while a reader still reads from the WAL the cut waits for it, without holding
// anyone up, and the next write starts the WAL over from its first frame.
TEST(WalCheckpoints, OnceABurstSettlesTheWalFileIsCutBack) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  constexpr std::uintmax_t limit = 256 << 10;
  auto checkpointer = WalCheckpointer::attach(
      dir.path(), writer, {},
      {.settle = milliseconds(5), .retry = milliseconds(10), .wal_file_bytes = limit, .cut_after = milliseconds(20)});
  ASSERT_TRUE(checkpointer) << checkpointer.error().display();
  std::filesystem::path wal = dir.path() / kDatabaseFileName;
  wal += "-wal";

  commit_in_one(writer, 1200);  // about 1,200 pages, near 5 MiB
  ASSERT_GT(std::filesystem::file_size(wal), limit);
  auto reader = open_database(dir.path());
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->exec("BEGIN"));
  EXPECT_EQ(reader->query_int("SELECT count(*) FROM t").value_or(-1), 1200);
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_GT(std::filesystem::file_size(wal), limit) << "cut under a reader";
  commit_rows(writer, 1);  // a writer is not held up meanwhile
  ASSERT_TRUE(reader->exec("COMMIT"));

  EXPECT_TRUE(eventually([&] { return std::filesystem::file_size(wal) <= limit; }));
  commit_rows(writer, 1);
  EXPECT_LE(wal_frames(writer), 4);
  EXPECT_LE(std::filesystem::file_size(wal), limit);
  EXPECT_EQ(writer.query_int("SELECT count(*) FROM t").value_or(-1), 1202);
}

TEST(WalCheckpoints, PastItsBoundTheWriterCheckpointsInsideItsCommit) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  // A settle the test never reaches: only the writer checkpoints.
  auto checkpointer = WalCheckpointer::attach(
      dir.path(), writer, {},
      {.start_pages = 50, .urgent_pages = 100'000, .writer_pages = 300, .settle = milliseconds(60'000)});
  ASSERT_TRUE(checkpointer) << checkpointer.error().display();
  commit_rows(writer, 500);
  EXPECT_LT(wal_frames(writer), 300);
  EXPECT_EQ((*checkpointer)->checkpoints(), 0u);
}

// A file-size limit below the database file's next page makes every checkpoint fail while it holds.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() { lift(); }
  void lift() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &before_);
    if (set_) ::signal(SIGXFSZ, old_handler_);
    set_ = false;
  }
  bool set() const { return set_; }

 private:
  rlimit before_{};
  sighandler_t old_handler_ = SIG_DFL;
  bool set_ = false;
};

TEST(WalCheckpoints, AFailingCheckpointIsSaidOnceAndBacksOffUntilTheNextCommit) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  Said said;
  auto checkpointer = WalCheckpointer::attach(
      dir.path(), writer, said.sink(),
      {.start_pages = 50, .settle = milliseconds(500), .retry = milliseconds(10), .retry_max = milliseconds(40)});
  ASSERT_TRUE(checkpointer) << checkpointer.error().display();

  // A WAL to copy, and no room to copy it into the database file by the time the writes settle.
  commit_in_one(writer, 100);
  FileSizeLimit limit(std::filesystem::file_size(dir.path() / kDatabaseFileName));
  ASSERT_TRUE(limit.set());
  ASSERT_TRUE(eventually([&] { return (*checkpointer)->checkpoints() > 0; }));
  // It backs off, and once its back-off is spent it waits for a commit.
  std::this_thread::sleep_for(milliseconds(200));
  const std::uint64_t tries = (*checkpointer)->checkpoints();
  EXPECT_LE(tries, 4u);
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ((*checkpointer)->checkpoints(), tries);
  const std::vector<std::string> lines = said.taken();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("a WAL checkpoint failed: database error: ")) << lines[0];

  // With room again, the next commit brings a checkpoint that copies the WAL, and the commit after
  // it starts the WAL over.
  limit.lift();
  commit_rows(writer, 1);
  ASSERT_TRUE(eventually([&] { return (*checkpointer)->checkpoints() > tries; }));
  commit_rows(writer, 1);
  EXPECT_LE(wal_frames(writer), 4);
  EXPECT_EQ(said.taken().size(), 1u);
}

TEST(WalCheckpoints, AWrongKeyLeavesTheWriterAsItWas) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  std::filesystem::remove(dir.path() / kKeyFileName);
  auto checkpointer = WalCheckpointer::attach(dir.path(), writer, {});
  EXPECT_FALSE(checkpointer);
  // The engine's own automatic checkpoint still bounds the WAL at its 1000 pages.
  commit_rows(writer, 1200);
  EXPECT_LT(wal_frames(writer), 1010);
}

// Once the checkpointer is gone its WAL hook is too: commits reach the engine's automatic
// checkpoint again, never the object that is no more.
TEST(WalCheckpoints, OnceTheCheckpointerIsGoneTheWriterCheckpointsAsTheEngineDoes) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  auto checkpointer = WalCheckpointer::attach(dir.path(), writer, {}, {.settle = milliseconds(60'000)});
  ASSERT_TRUE(checkpointer) << checkpointer.error().display();
  checkpointer->reset();
  commit_rows(writer, 1200);
  EXPECT_LT(wal_frames(writer), 1010);
}

}  // namespace
}  // namespace zuvo::store
