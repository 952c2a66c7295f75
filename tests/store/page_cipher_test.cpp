// The keyed page routines against the engine's own: each reads what the other wrote, in the file
// and in the write-ahead log, every page's MAC checks, and a page changed on disk is refused.
#include "store/page_cipher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "store/connection.h"
#include "store/database.h"
#include "tests/support/temp_dir.h"

namespace zuvo::store {
namespace {

constexpr std::string_view kKey =
    "PRAGMA key = \"x'00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210'\";";
constexpr int kRows = 400;  // about a hundred pages

Connection keyed(const std::filesystem::path& file) {
  auto conn = Connection::open(file);
  EXPECT_TRUE(conn);
  EXPECT_TRUE(conn->exec(kKey));
  return std::move(*conn);
}

// Rows whose text tells its own number, so a page read back wrong shows.
void write_rows(Connection& conn, int from, int to) {
  ASSERT_TRUE(
      conn.execute("WITH RECURSIVE n(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
                   "INSERT INTO t(id, body) SELECT i, printf('%0900d', i) FROM n",
                   {from, to}));
}

std::int64_t good_rows(Connection& conn) {
  return conn.query_int("SELECT count(*) FROM t WHERE body = printf('%0900d', id)").value_or(-1);
}

// What the engine's own check of every page's MAC reports (nothing when all pages check).
std::vector<std::string> page_check(Connection& conn) {
  return conn.query_text_list("PRAGMA cipher_integrity_check").value_or(std::vector<std::string>{"(failed)"});
}

void use(bool keyed_routines) {
  if (keyed_routines) {
    use_keyed_page_cipher();
  } else {
    use_engine_page_cipher();
  }
  ASSERT_EQ(keyed_page_cipher_in_use(), keyed_routines);
}

TEST(PageCipher, EachRoutineReadsWhatTheOtherWroteInTheFileAndTheLog) {
  struct Case {
    bool writer_keyed, reader_keyed;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.writer_keyed ? "keyed" : "engine") + " writes, " +
                 (c.reader_keyed ? "keyed" : "engine") + " reads");
    test::TempDir dir;
    const auto file = dir.path() / "pages.db";
    use(c.writer_keyed);
    Connection writer = keyed(file);
    ASSERT_TRUE(writer.exec("PRAGMA journal_mode = WAL; CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT);"));
    write_rows(writer, 1, kRows / 2);
    ASSERT_TRUE(writer.exec("PRAGMA wal_checkpoint(TRUNCATE);"));  // these pages now in the file
    write_rows(writer, kRows / 2 + 1, kRows);                      // these in the log only

    use(c.reader_keyed);
    Connection reader = keyed(file);
    EXPECT_EQ(good_rows(reader), kRows);
    EXPECT_EQ(page_check(reader), std::vector<std::string>{});
    // And back: a row the reader adds is read by the writer's routines.
    write_rows(reader, kRows + 1, kRows + 1);
    EXPECT_EQ(good_rows(writer), kRows + 1);
  }
  use_keyed_page_cipher();
}

TEST(PageCipher, APageChangedOnDiskIsRefused) {
  test::TempDir dir;
  const auto file = dir.path() / "pages.db";
  use(true);
  {
    Connection writer = keyed(file);
    ASSERT_TRUE(writer.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT);"));
    write_rows(writer, 1, kRows);
  }
  {
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(4096 * 5 + 100);  // inside the sixth page's encrypted data
    bytes.put('\x5a');
  }
  Connection reader = keyed(file);
  EXPECT_EQ(good_rows(reader), -1);  // the read fails rather than give altered rows
  EXPECT_EQ(page_check(reader), std::vector<std::string>{"HMAC verification failed for page 6"});
}

TEST(PageCipher, TheProgramsConnectionsUseTheKeyedRoutines) {
  use_engine_page_cipher();
  test::TempDir dir;
  auto conn = open_database(dir.path());
  ASSERT_TRUE(conn);
  EXPECT_TRUE(keyed_page_cipher_in_use());
}

}  // namespace
}  // namespace zuvo::store
