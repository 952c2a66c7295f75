// Write transactions: journaled writes with the hybrid clock, the commit checks, rollback of
// abandoned and failed transactions, and the fields' JSON text.
#include "store/write_tx.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "tests/support/test_store.h"
#include "tests/support/test_system.h"

namespace zuvo::store {
namespace {

// Every stamp below begins from this millisecond count.
constexpr std::int64_t kT = 1'711'922'400'000;  // 2024-03-31T22:00:00.000Z

class WriteTxTest : public testing::Test {
 protected:
  void SetUp() override { test::machine().pin_clock_ms(kT); }
  void TearDown() override { test::machine().unpin_clock(); }

  // Inserts one preference row through exec_journaled.
  StoreResult<std::int64_t> put_pref(WriteTx& tx, std::string_view key, Fields fields = {}) {
    // ?2 takes the transaction's stamp text, so all rows of one transaction share it. The key
    // doubles as the journal row's entity id.
    return exec_journaled(tx, "INSERT INTO pref(key, value, updated_at) VALUES (?1, '1', ?2)", {key, tx.now_text()},
                          "pref", key, JournalOp::Insert, fields);
  }
  test::TestStore db;
};

TEST_F(WriteTxTest, CommittedWritesCarryOneJournalRowEachWithTheTransactionsStamp) {
  auto tx = begin_write(db.store, std::string("user-1"));
  ASSERT_TRUE(tx);
  EXPECT_EQ(tx->tx_now_ms, kT);
  EXPECT_EQ(tx->now_text(), "2024-03-31T22:00:00.000Z");
  // The transaction id is 36 characters long.
  EXPECT_EQ(tx->tx_id.size(), 36u);
  // The result is the number of rows the statement changed.
  ASSERT_EQ(put_pref(*tx, "a", {{"locked", true}, {"failed_attempts", 3}}).value(), 1);
  ASSERT_EQ(put_pref(*tx, "b").value(), 1);
  // One statement changing two rows is one write and one journal row, giving three of each after
  // three statements.
  ASSERT_EQ(exec_journaled(*tx, "UPDATE pref SET value = '2' WHERE key IN ('a', 'b')", {}, "pref", "a+b",
                           JournalOp::Update, {{"value", "2"}})
                .value(),
            2);
  EXPECT_EQ(tx->writes, 3u);
  EXPECT_EQ(tx->journal_rows, 3u);
  const std::string tx_id = tx->tx_id;
  ASSERT_TRUE(commit_write(std::move(*tx)));

  // Each stamp is the transaction's milliseconds, a four-digit counter rising by one per row, and
  // the series A. Field keys are sorted.
  EXPECT_EQ(
      db.texts("SELECT hlc || ' ' || device_series || ' ' || user_id || ' ' || entity || ' ' || entity_id || ' ' "
               "|| op || ' ' || fields FROM change_journal ORDER BY seq"),
      (std::vector<std::string>{"1711922400000-0000-A A user-1 pref a insert {\"failed_attempts\":3,\"locked\":true}",
                                "1711922400000-0001-A A user-1 pref b insert {}",
                                "1711922400000-0002-A A user-1 pref a+b update {\"value\":\"2\"}"}));
  // All three rows share the single transaction id.
  EXPECT_EQ(db.count("SELECT count(DISTINCT tx_id) FROM change_journal"), 1);
  EXPECT_EQ(db.texts("SELECT DISTINCT tx_id FROM change_journal"), std::vector<std::string>{tx_id});
  EXPECT_EQ(db.count("SELECT count(*) FROM pref WHERE value = '2'"), 2);
}

TEST_F(WriteTxTest, TheHybridClockMovesWithTheTransactionInstantOrCountsOn) {
  struct Step {
    std::int64_t now_ms;
    std::string_view want_hlc;
  };
  const Step steps[] = {
      {kT, "1711922400000-0000-A"},         // first row of the process: the instant, counter 0
      {kT, "1711922400000-0001-A"},         // same instant: counts on from the previous transaction
      {kT - 5000, "1711922400000-0002-A"},  // clock set back: keeps the physical part
      {kT + 1, "1711922400001-0000-A"},     // later instant: counter starts again
      {12, "1711922400001-0001-A"},
  };
  int n = 0;
  for (const Step& step : steps) {
    // Each step is its own transaction, begun after its clock is pinned.
    test::machine().pin_clock_ms(step.now_ms);
    auto tx = begin_write(db.store);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(put_pref(*tx, "k" + std::to_string(n++)));
    ASSERT_TRUE(commit_write(std::move(*tx)));
    EXPECT_EQ(db.texts("SELECT hlc FROM change_journal ORDER BY seq DESC LIMIT 1"),
              std::vector<std::string>{std::string(step.want_hlc)});
  }
  // No acting user: NULL, not an empty text.
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal WHERE user_id IS NULL"), 5);

  // The counter is written with all its digits past 9999; the clock is never stored.
  db.store.hlc_counter = 9999;
  // The previous stamp's physical part is ahead of the pinned clock of 12 ms, so it is kept and
  // the counter goes on from 9999 to 10000.
  auto tx = begin_write(db.store);
  ASSERT_TRUE(put_pref(*tx, "wide"));
  ASSERT_TRUE(commit_write(std::move(*tx)));
  EXPECT_EQ(db.texts("SELECT hlc FROM change_journal ORDER BY seq DESC LIMIT 1"),
            std::vector<std::string>{"1711922400001-10000-A"});
  // The physical part is zero-padded to 13 digits and the counter to 4.
  EXPECT_EQ(hlc_text(5, 2, "A"), "0000000000005-0002-A");
}

TEST_F(WriteTxTest, AWriteThatChangesNothingIsNeitherCountedNorJournaled) {
  auto tx = begin_write(db.store);
  ASSERT_TRUE(put_pref(*tx, "a"));
  EXPECT_EQ(
      exec_journaled(*tx, "UPDATE pref SET value = 'x' WHERE key = 'none'", {}, "pref", "none", JournalOp::Update, {})
          .value(),
      0);
  // An insert ignored over an existing key changes nothing either.
  EXPECT_EQ(exec_journaled(*tx, "INSERT OR IGNORE INTO pref(key, value, updated_at) VALUES ('a', '1', 't')", {}, "pref",
                           "a", JournalOp::Insert, {})
                .value(),
            0);
  // Only the first insert counted. The commit check still holds, with one write and one journal
  // row.
  EXPECT_EQ(tx->writes, 1u);
  ASSERT_TRUE(commit_write(std::move(*tx)));
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal"), 1);
}

TEST_F(WriteTxTest, CommitChecksRefuseAndLeaveNothingBehind) {
  struct Case {
    std::string_view sql;  // one more write, counted
    bool journaled;        // and followed by its change-journal row
    std::string_view want;
  };
  const Case cases[] = {
      {"INSERT INTO pref(key, value, updated_at) VALUES ('sneaky', '1', 't')", false,
       "2 writes but 1 change-journal rows"},
      {"INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at) VALUES ('je', 1, 'd', 'k', 't')", true,
       "an unsealed journal entry was left open"},
  };
  for (const Case& c : cases) {
    auto tx = begin_write(db.store);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(put_pref(*tx, "journaled"));
    ASSERT_TRUE(tx->conn().execute(c.sql));
    // This stands for a write made outside exec_journaled, which bumps the count but adds no
    // journal row.
    ++tx->writes;
    if (c.journaled) {
      // The journal row balances the count, so only the open journal entry can trip the commit.
      ASSERT_TRUE(append_change_journal(*tx, "x", "1", JournalOp::Insert, {}));
    }
    auto committed = commit_write(std::move(*tx));
    ASSERT_FALSE(committed) << c.sql;
    EXPECT_TRUE(committed.error().is_domain());
    EXPECT_EQ(committed.error().text(), c.want);
    // A refused commit leaves the connection out of any transaction, and the earlier journaled
    // pref row is gone too.
    EXPECT_FALSE(db.store.conn.in_transaction());
    EXPECT_EQ(db.count("SELECT (SELECT count(*) FROM pref) + (SELECT count(*) FROM journal_entry) + "
                       "(SELECT count(*) FROM change_journal)"),
              0)
        << c.sql;
  }
}

TEST_F(WriteTxTest, AnAbandonedOrFailedTransactionIsRolledBackWhole) {
  {
    auto tx = begin_write(db.store);
    ASSERT_TRUE(put_pref(*tx, "kept-only-if-committed"));
    // Dropped here without a commit.
  }
  // Dropping an uncommitted transaction rolls it back.
  EXPECT_FALSE(db.store.conn.in_transaction());
  EXPECT_EQ(db.count("SELECT count(*) FROM pref"), 0);
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal"), 0);

  auto tx = begin_write(db.store);
  ASSERT_TRUE(put_pref(*tx, "a"));
  // The refusal comes from the database itself, as the error text shows.
  auto refused = exec_journaled(*tx, "DELETE FROM change_journal", {}, "change_journal", "*", JournalOp::Delete, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "database error: the change journal is append-only");
  EXPECT_EQ(tx->writes, 1u);  // the refused write is not counted
  EXPECT_EQ(tx->journal_rows, 1u);
  // The clock keeps the value it reached even though the transaction goes.
  tx = std::unexpected(StoreError::domain("dropped"));
  EXPECT_EQ(db.count("SELECT count(*) FROM pref"), 0);
  // The clock keeps the last physical value it handed out.
  EXPECT_EQ(db.store.hlc_last_ms, kT);

  // A statement that makes the engine roll the whole transaction back ends it: later writes are
  // refused instead of running outside any transaction.
  auto rolled = begin_write(db.store);
  ASSERT_TRUE(put_pref(*rolled, "first"));
  // The conflicting key makes the engine roll back the whole transaction, undoing "first" as well.
  ASSERT_FALSE(exec_journaled(*rolled,
                              "INSERT OR ROLLBACK INTO pref(key, value, updated_at) VALUES ('first', '1', 't')", {},
                              "pref", "first", JournalOp::Insert, {}));
  EXPECT_FALSE(put_pref(*rolled, "after"));
  // Committing after that is refused.
  EXPECT_FALSE(commit_write(std::move(*rolled)));
  EXPECT_EQ(db.count("SELECT count(*) FROM pref"), 0);

  // The connection is free for the next transaction.
  auto next = begin_write(db.store);
  ASSERT_TRUE(next);
  ASSERT_TRUE(put_pref(*next, "b"));
  ASSERT_TRUE(commit_write(std::move(*next)));
  EXPECT_EQ(db.texts("SELECT key FROM pref"), std::vector<std::string>{"b"});
}

TEST_F(WriteTxTest, BeginFailsWhenAnotherConnectionHoldsTheWriteLock) {
  // A second connection to the same file, opened with the same key, takes the write lock.
  auto other = Connection::open(db.dir.path() / "zuvo.db");
  ASSERT_TRUE(other);
  auto key = load_database_key(db.dir.path() / "db.key", db.dir.path() / "zuvo.db");
  ASSERT_TRUE(key);
  std::string hex;
  // Spells each key byte as two lowercase hex digits, high nibble first, for the raw-key literal.
  for (auto b : key->bytes) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
  ASSERT_TRUE(other->exec("PRAGMA key = \"x'" + hex + "'\";"));
  ASSERT_TRUE(other->exec("BEGIN IMMEDIATE"));
  // Shortens the wait so begin_write reports busy quickly.
  ASSERT_TRUE(db.store.conn.exec("PRAGMA busy_timeout = 50;"));

  auto tx = begin_write(db.store);
  ASSERT_FALSE(tx);
  EXPECT_EQ(tx.error().kind(), StoreError::Kind::Sqlite);
  EXPECT_EQ(tx.error().engine().primary, SQLITE_BUSY);
  // A failed begin leaves no transaction open on the store's connection.
  EXPECT_FALSE(db.store.conn.in_transaction());
  // Releases the lock so the store can close.
  ASSERT_TRUE(other->exec("ROLLBACK"));
}

TEST_F(WriteTxTest, RollForwardDateIsCarriedForJobsOnly) {
  auto command = begin_write(db.store, std::string("u"));
  EXPECT_FALSE(command->roll_forward_date);
  // The first transaction must end before the next begins on the same connection.
  command = std::unexpected(StoreError::domain("done"));
  auto job = begin_write(db.store, std::nullopt, core::CalendarDate{2024, 4, 1});
  EXPECT_EQ(job->roll_forward_date, (core::CalendarDate{2024, 4, 1}));
  // A job carries no acting user.
  EXPECT_FALSE(job->user_id);
}

// Stored journal rows replace each byte of broken UTF-8 on its own (the rows already written have
// it so), where an answer would replace a cut-short sequence once.
TEST_F(WriteTxTest, StoredJournalTextReplacesBrokenUtf8ByteByByte) {
  auto tx = begin_write(db.store, std::string("u"));
  ASSERT_TRUE(tx);
  // The invalid bytes sit around an escaped quote and x.
  ASSERT_TRUE(put_pref(*tx, "k", {{"name", std::string("\xE2\x82\"x\xF0\x9F\x98\xED\xA0\x80")}}));
  ASSERT_TRUE(commit_write(std::move(*tx)));
  const std::string r = "\xEF\xBF\xBD";
  // The stored text has two replacement marks before the escaped quote and x, and six after.
  EXPECT_EQ(db.texts("SELECT fields FROM change_journal"),
            std::vector<std::string>{"{\"name\":\"" + r + r + "\\\"x" + r + r + r + r + r + r + "\"}"});
}

// Keys are sorted by byte at every nesting level, so B comes before _ and _ before a, while lists
// keep their order. Control characters are escaped and invalid bytes are replaced. A repeated key
// keeps its last value, and 64-bit extremes are printed exactly. An empty optional is written as
// null.
TEST(JournalFields, JsonTextHasSortedKeysAtEveryLevelAndValidUtf8) {
  struct Case {
    Fields fields;
    std::string_view want;
  };
  const Case cases[] = {
      {{}, "{}"},
      {{{"locked", true}, {"failed_attempts", 0}}, R"({"failed_attempts":0,"locked":true})"},
      {{{"b", Fields{{"z", 1}, {"a", nullptr}}}, {"a", FieldValue::List{3, "x", false}}},
       R"({"a":[3,"x",false],"b":{"a":null,"z":1}})"},
      {{{"name", "أحمد \"علي\"\\\n\t\x01"}}, "{\"name\":\"أحمد \\\"علي\\\"\\\\\\n\\t\\u0001\"}"},
      {{{"bad", std::string("a\xff"
                            "b\xc3")}},
       "{\"bad\":\"a\xef\xbf\xbd"
       "b\xef\xbf\xbd\"}"},
      {{{"k", 1}, {"k", 2}}, R"({"k":2})"},
      {{{"min", std::numeric_limits<std::int64_t>::min()}, {"max", std::numeric_limits<std::uint64_t>::max()}},
       R"({"max":18446744073709551615,"min":-9223372036854775808})"},
      {{{"none", std::optional<std::string>()}, {"some", std::optional<int>(4)}}, R"({"none":null,"some":4})"},
      {{{"B", 1}, {"a", 2}, {"_", 3}}, R"({"B":1,"_":3,"a":2})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fields.json(), c.want);
}

}  // namespace
}  // namespace zuvo::store
