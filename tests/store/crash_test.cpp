// Crash safety: a writer process killed with SIGKILL at an arbitrary point in its stream of
// journaled transactions leaves an intact database holding whole transactions only, including
// every one whose commit it had acknowledged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/activity_log.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/test_app.h"

namespace zuvo::store {
namespace {

// The child: commits transactions of three preference rows and one activity row, forever,
// reporting each committed number on `ack`.
[[noreturn]] void write_until_killed(const std::filesystem::path& data_dir, int round, int ack) {
  auto conn = open_database(data_dir);
  if (!conn) ::_exit(2);
  Store store{"A", std::move(*conn), 0, 0};
  const std::string filler(3000, 'x');  // several pages per transaction
  for (int n = round * 1'000'000;; ++n) {
    auto tx = begin_write(store);
    if (!tx) ::_exit(3);
    for (int row = 0; row < 3; ++row) {
      std::string key = std::to_string(n) + "-" + std::to_string(row);
      if (!exec_journaled(*tx, "INSERT INTO pref(key, value, updated_at) VALUES (?1, ?2, ?3)",
                          {key, filler, tx->now_text()}, "pref", key, JournalOp::Insert, {{"n", n}})) {
        ::_exit(4);
      }
    }
    if (!append_activity_log(*tx, activity::kPrefsUpdate, "pref", std::nullopt, activity::kSummaryPrefsUpdate))
      ::_exit(5);
    if (!commit_write(std::move(*tx))) ::_exit(6);
    if (::write(ack, &n, sizeof n) != sizeof n) ::_exit(7);
  }
}

TEST(Crash, AKilledWriterLeavesOnlyWholeTransactions) {
  test::TestApp app;
  std::int64_t acknowledged = 0;
  for (int round = 0; round < 3; ++round) {
    app.close();  // no connection and no thread of ours while the child runs
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      write_until_killed(app.data_dir(), round, fds[1]);
    }
    ::close(fds[1]);
    int n = 0;
    int seen = 0;
    while (seen < 40 + 15 * round && ::read(fds[0], &n, sizeof n) == sizeof n) ++seen;
    ::kill(child, SIGKILL);
    while (::read(fds[0], &n, sizeof n) == sizeof n) ++seen;  // acknowledgements already sent
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer stopped on its own: " << status;
    acknowledged += seen;

    app.start();
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(app.texts("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    const std::int64_t transactions = app.count("SELECT count(*) FROM activity_log");
    EXPECT_GE(transactions, acknowledged);      // every acknowledged commit survived
    EXPECT_LE(transactions, acknowledged + 1);  // and at most the one in flight besides
    EXPECT_EQ(app.count("SELECT count(*) FROM pref"), 3 * transactions);
    EXPECT_EQ(app.count("SELECT count(*) FROM change_journal WHERE entity IN ('pref', 'activity_log')"),
              4 * transactions);
    // Each transaction whole: four journal rows under its id, three rows of its number.
    EXPECT_EQ(app.count("SELECT count(*) FROM (SELECT tx_id FROM change_journal WHERE entity IN ('pref', "
                        "'activity_log') GROUP BY tx_id HAVING count(*) <> 4)"),
              0);
    EXPECT_EQ(app.count("SELECT count(*) FROM (SELECT substr(key, 1, instr(key, '-')) AS n FROM pref GROUP BY n "
                        "HAVING count(*) <> 3)"),
              0);
    acknowledged = transactions;
  }
}

}  // namespace
}  // namespace zuvo::store
