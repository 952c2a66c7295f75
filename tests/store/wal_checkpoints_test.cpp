// The WAL's checkpoints off the writer's path: commits leave the WAL to grow until the checkpointer
// copies it, after which it is reused from its start; past its bound the writer checkpoints itself.
#include "store/wal_checkpoints.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "store/connection.h"
#include "store/database.h"
#include "tests/support/temp_dir.h"

namespace zuvo::store {
namespace {

// Frames in the writer's WAL now (a passive checkpoint reports them, copying what it can).
int wal_frames(Connection& conn) {
  int frames = -1, copied = -1;
  EXPECT_EQ(sqlite3_wal_checkpoint_v2(conn.raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied), SQLITE_OK);
  return frames;
}

// `count` commits of two pages or so each.
void commit_rows(Connection& conn, int count) {
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(conn.execute("INSERT INTO t(v) VALUES (zeroblob(4000))", {}));
  }
}

Connection open_writer(const test::TempDir& dir) {
  auto conn = open_database(dir.path());
  EXPECT_TRUE(conn) << conn.error().display();
  EXPECT_TRUE(conn->exec("CREATE TABLE t(v BLOB)"));
  return std::move(*conn);
}

TEST(WalCheckpoints, CommitsLeaveTheWalToTheCheckpointerWhichCopiesItForReuse) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  auto checkpointer =
      WalCheckpointer::attach(dir.path(), writer, {.start_pages = 50, .settle = std::chrono::milliseconds(5)});
  ASSERT_TRUE(checkpointer) << checkpointer.error().display();

  // Past the engine's own threshold of 1000 pages, no commit checkpointed.
  commit_rows(writer, 600);
  std::uint64_t before = (*checkpointer)->checkpoints();
  EXPECT_EQ(before, 0u);

  std::atomic<bool> stop = false;
  std::thread running([&] {
    (*checkpointer)->run([&](std::chrono::milliseconds wait) {
      std::this_thread::sleep_for(wait);
      return stop.load();
    });
  });
  for (int waited = 0; (*checkpointer)->checkpoints() == 0 && waited < 500; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop = true;
  running.join();
  EXPECT_EQ((*checkpointer)->checkpoints(), 1u);

  // The WAL was copied whole, so the next commit starts it again from its first frame.
  commit_rows(writer, 1);
  EXPECT_LE(wal_frames(writer), 4);
  EXPECT_EQ(writer.query_int("SELECT count(*) FROM t").value_or(-1), 601);
}

// Under writes without a pause the checkpointer copies the WAL but a commit lands before the next
// write begins, so no write finds it wholly copied; the writer copies those last few pages itself,
// and its next write starts the WAL over long before the writer's bound.
TEST(WalCheckpoints, AfterTheCheckpointerTheWriterCopiesTheLastFewPagesAndTheWalStartsOver) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  auto checkpointer = WalCheckpointer::attach(
      dir.path(), writer, {.start_pages = 50, .urgent_pages = 100, .writer_pages = 1000, .catch_up_pages = 20});
  ASSERT_TRUE(checkpointer) << checkpointer.error().display();
  commit_rows(writer, 60);  // past the urgent size

  // The checkpointer copies the WAL while the burst's next write is under way.
  ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE"));
  commit_rows(writer, 1);
  (*checkpointer)->run([&](std::chrono::milliseconds) { return (*checkpointer)->checkpoints() > 0; });
  ASSERT_EQ((*checkpointer)->checkpoints(), 1u);
  ASSERT_TRUE(writer.exec("COMMIT"));  // a few pages the checkpointer has not copied
  commit_rows(writer, 1);              // begins with the WAL wholly copied, so starts it over

  EXPECT_LE(wal_frames(writer), 4);
  EXPECT_EQ(writer.query_int("SELECT count(*) FROM t").value_or(-1), 62);
}

TEST(WalCheckpoints, PastItsBoundTheWriterCheckpointsInsideItsCommit) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  auto checkpointer =
      WalCheckpointer::attach(dir.path(), writer, {.start_pages = 50, .urgent_pages = 100, .writer_pages = 300});
  ASSERT_TRUE(checkpointer) << checkpointer.error().display();
  // No checkpointer runs: the writer alone keeps the WAL under its bound.
  commit_rows(writer, 500);
  EXPECT_LT(wal_frames(writer), 300);
  EXPECT_EQ((*checkpointer)->checkpoints(), 0u);
}

TEST(WalCheckpoints, AWrongKeyLeavesTheWriterAsItWas) {
  test::TempDir dir;
  Connection writer = open_writer(dir);
  std::filesystem::remove(dir.path() / kKeyFileName);
  auto checkpointer = WalCheckpointer::attach(dir.path(), writer);
  EXPECT_FALSE(checkpointer);
  // The engine's own automatic checkpoint still bounds the WAL at its 1000 pages.
  commit_rows(writer, 1200);
  EXPECT_LT(wal_frames(writer), 1010);
}

}  // namespace
}  // namespace zuvo::store
