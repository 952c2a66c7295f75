// Posting on a real database: the posting-date guard with locks, reopens and roll-forward; entry
// numbering and the change journal of a posting; the journal's database guards; reading an entry
// back for its mirror.
#include "store/ledger.h"

#include <gtest/gtest.h>

#include "core/ids.h"
#include "store/connection.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/money.h"
#include "tests/support/test_store.h"
#include "tests/support/test_system.h"

namespace zuvo::store {
namespace {

using core::EntryKind;
using core::JournalLine;

// SetUp pins the test clock to this instant, so every created_at a posting stamps reads back as
// 2024-03-31T22:00:00.000Z, as PostingNumbersSealsAndJournalsEveryRow expects.
constexpr std::int64_t kNow = 1'711'922'400'000;  // 2024-03-31T22:00:00.000Z

// Builds an entry with a fresh id and the memo "m" through core::build_journal_entry and unwraps
// it with value(), so only entries the builder accepts come from here. The unbalanced and one-line
// cases in FailedPostingsLeaveNothing are built by aggregate initialisation to get past it. The
// kind defaults to opening and nothing is reversed.
core::NewJournalEntry entry(std::vector<JournalLine> lines, EntryKind kind = EntryKind::opening,
                            std::optional<std::string> reverses = std::nullopt) {
  return core::build_journal_entry(core::new_id(), kind, "m", std::move(lines), std::move(reverses)).value();
}
// A debit of amount dirhams on the account code, optionally tied to a money account id such as
// "cash-main"; the credit side is left at its default, which the line rows store as 0.
JournalLine dr(std::uint16_t account, std::int64_t amount, std::optional<std::string> box = std::nullopt) {
  return JournalLine{.money_account_id = std::move(box), .debit_dh = core::Dirhams(amount), .account = account};
}
// The credit counterpart of dr; in every entry built with these helpers here except the unbalanced
// case, the debits and credits sum to the same total.
JournalLine cr(std::uint16_t account, std::int64_t amount, std::optional<std::string> box = std::nullopt) {
  return JournalLine{.money_account_id = std::move(box), .credit_dh = core::Dirhams(amount), .account = account};
}

// Each test gets its own TestStore and a pinned clock; the lock and reopen helpers write their
// rows straight into the tables with SQL, so the guard sees exactly the rows a test sets up.
class LedgerTest : public testing::Test {
 protected:
  // Pinning here and unpinning in TearDown keeps the fixed clock confined to each test.
  void SetUp() override { test::machine().pin_clock_ms(kNow); }
  void TearDown() override { test::machine().unpin_clock(); }

  // Adds a period_lock row covering every day through the given date at the given seq. The date is
  // stored as given even when it cannot be read, such as "2024-02-30", which is how the last guard
  // case is set up.
  void add_lock(std::int64_t seq, std::string_view through, std::string_view kind = "lock") {
    ASSERT_TRUE(db.store.conn.execute(
        "INSERT INTO period_lock(id, seq, through_date, kind, at) VALUES (?1, ?2, ?3, ?4, '2024-01-01T00:00:00.000Z')",
        {core::new_id(), seq, through, kind}));
  }
  // A reopen row must point at an approval and the approval at a staff user, so both go in first.
  // ON CONFLICT DO NOTHING lets a second call reuse user 'u1' instead of failing, while each call
  // makes its own approval id.
  void add_reopen(std::int64_t seq, std::string_view date) {
    auto& conn = db.store.conn;
    ASSERT_TRUE(
        conn.execute("INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at) "
                     "VALUES ('u1', 'U', 'u1', 'x', 'manager', 't', 't') ON CONFLICT DO NOTHING"));
    std::string approval = core::new_id();
    ASSERT_TRUE(
        conn.execute("INSERT INTO approval(id, action_key, requested_by, approved_by, reason, at) VALUES (?1, "
                     "'period.reopen', 'u1', "
                     "'u1', 'r', 't')",
                     {approval}));
    ASSERT_TRUE(conn.execute(
        "INSERT INTO period_reopen(id, seq, date, approval_id, reason, at) VALUES (?1, ?2, ?3, ?4, 'r', 't')",
        {core::new_id(), seq, date, approval}));
  }
  // The guard's answer inside a transaction (optionally a job's, rolling forward).
  StoreResult<std::string> guard(std::string_view date, std::optional<std::string_view> roll_forward = std::nullopt) {
    std::optional<core::CalendarDate> forward;
    if (roll_forward) forward = core::parse_date(*roll_forward);
    // Opens a write transaction with no acting user, handing it the roll-forward date, and returns
    // check_posting_date's effective business date; each call opens its own transaction, which is
    // never committed here.
    auto tx = begin_write(db.store, std::nullopt, forward);
    EXPECT_TRUE(tx);
    return check_posting_date(*tx, date);
  }

  test::TestStore db;
};

TEST_F(LedgerTest, TheGuardReadsDatesAndRefusesOrRollsForwardLockedDays) {
  // No lock: any readable date, in canonical form.
  EXPECT_EQ(guard("2024-03-01T09:15:00.000Z").value(), "2024-03-01");
  // Four unreadable business dates: month and day without leading zeros, an empty text, a day
  // ending in non-ASCII bytes, and a day February does not have. Each refusal quotes the input it
  // got.
  for (std::string_view bad : {"2024-3-1", "", "2024-03-0\xD9\xA1", "2024-02-30"}) {
    auto refused = guard(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().text(), "bad business date " + std::string(bad));
  }

  // The lock covers every day through 2024-03-10, and the reopen, at the later seq 2, opens
  // 2024-03-05 again, so of the days through the 10th only the 5th takes postings.
  add_lock(1, "2024-03-10");
  add_reopen(2, "2024-03-05");
  struct Case {
    std::string_view date;
    std::optional<std::string_view> roll_forward;
    std::string_view effective;  // "" = the locked-day refusal
  };
  // With a roll-forward date, the effective day is the later of the two dates, moved on to the
  // first unlocked day. For example, 03-01 with 03-08 gives 03-08, which is locked, so the result
  // is 03-11. Likewise 03-04 with 03-01 gives 03-04, also locked, so the result is the reopened
  // 03-05.
  const Case cases[] = {
      {"2024-03-11", std::nullopt, "2024-03-11"},
      {"2024-03-10", std::nullopt, ""},
      {"2024-03-05", std::nullopt, "2024-03-05"},  // reopened
      {"2024-03-01", "2024-03-20", "2024-03-20"},
      {"2024-03-01", "2024-03-08", "2024-03-11"},  // the first unlocked day after the later of the two
      {"2024-03-04", "2024-03-01", "2024-03-05"},  // the reopened day is the first unlocked one
  };
  // SCOPED_TRACE tags any failure with the date and the roll-forward date, shown as "-" when there
  // is none.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " forward " + std::string(c.roll_forward.value_or("-")));
    auto got = guard(c.date, c.roll_forward);
    // An empty effective day marks the cases that must be refused with kLockedDayMessage.
    if (c.effective.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text(), kLockedDayMessage);
    } else {
      ASSERT_TRUE(got) << got.error().display();
      EXPECT_EQ(*got, c.effective);
    }
  }

  // A stored lock date that cannot be read stops the guard on any date it has to examine.
  add_lock(3, "2024-02-30");
  // Without the unreadable lock row, 2024-03-02 would be refused as a locked day; here the bad
  // stored date is reported instead.
  auto broken = guard("2024-03-02");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().text(), kBadDateMessage);
}

// Two postings in one transaction, committed together, then read back row by row.
TEST_F(LedgerTest, PostingNumbersSealsAndJournalsEveryRow) {
  // The user "u-1" given to the transaction is what each entry records as created_by.
  auto tx = begin_write(db.store, std::string("u-1"));
  ASSERT_TRUE(tx);
  // A debit of 300 to 1100 on cash-main against credits of 200 and 100, so the entry balances at
  // 300.
  auto three = entry({dr(1100, 300, "cash-main"), cr(1300, 200), cr(4200, 100)}, EntryKind::payment);
  // The full timestamp is cut to the business date 2024-03-30, and the first entry in the store
  // gets number 1.
  EXPECT_EQ(post_journal_entry(*tx, three, "2024-03-30T23:59:00.000Z", std::nullopt).value(), 1);
  // Five writes and five journal rows: the entry insert, one insert for each of the three lines,
  // and the seal.
  EXPECT_EQ(tx->writes, 5u);
  EXPECT_EQ(tx->journal_rows, 5u);
  // Numbers follow posting order, not business date: an entry dated 2020 still gets 2.
  EXPECT_EQ(post_journal_entry(*tx, entry({dr(1200, 5), cr(3100, 5)}), "2020-01-01", std::nullopt).value(), 2);
  ASSERT_TRUE(commit_write(std::move(*tx)));

  EXPECT_EQ(
      db.texts("SELECT entry_no || ' ' || business_date || ' ' || kind || ' ' || sealed || ' ' || created_by || ' ' "
               "|| created_at FROM journal_entry ORDER BY entry_no"),
      (std::vector<std::string>{"1 2024-03-30 payment 1 u-1 2024-03-31T22:00:00.000Z",
                                "2 2020-01-01 opening 1 u-1 2024-03-31T22:00:00.000Z"}));
  // Lines are numbered from 1 in the order given; the unused side reads 0, and a line without a
  // money account shows as '-'.
  EXPECT_EQ(db.texts("SELECT line_no || ':' || account_code || ':' || debit_dh || ':' || credit_dh || ':' || "
                     "coalesce(money_account_id, '-') FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id "
                     "WHERE e.entry_no = 1 ORDER BY line_no"),
            (std::vector<std::string>{"1:1100:300:0:cash-main", "2:1300:0:200:-", "3:4200:0:100:-"}));
  // A journalled line lists its fields with keys in alphabetical order and leaves out the money
  // account, even for this cash-main line.
  const std::string line_fields = R"({"account":1100,"credit_dh":0,"debit_dh":300,"entry_id":")" + three.id + R"("})";
  // LIMIT 5 keeps the first entry's rows: its insert, three line inserts and a seal with empty
  // fields.
  EXPECT_EQ(db.texts("SELECT entity || ' ' || op || ' ' || fields FROM change_journal ORDER BY seq LIMIT 5"),
            (std::vector<std::string>{
                R"(journal_entry insert {"business_date":"2024-03-30","entry_no":1,"kind":"payment"})",
                "journal_line insert " + line_fields,
                R"(journal_line insert {"account":1300,"credit_dh":200,"debit_dh":0,"entry_id":")" + three.id + R"("})",
                R"(journal_line insert {"account":4200,"credit_dh":100,"debit_dh":0,"entry_id":")" + three.id + R"("})",
                "journal_entry seal {}"}));
}

TEST_F(LedgerTest, FailedPostingsLeaveNothing) {
  struct Case {
    const char* name;
    core::NewJournalEntry entry;
    std::string_view message;
  };
  // Aggregate initialisation skips build_journal_entry, so debits of 5 against credits of 4 reach
  // the database, whose own checks must refuse the seal.
  core::NewJournalEntry unbalanced{core::new_id(), "m", {dr(1100, 5), cr(3100, 4)}, std::nullopt, EntryKind::opening};
  // A single line gets past the builder the same way, leaving the refusal to the database.
  core::NewJournalEntry one_line{core::new_id(), "m", {dr(1100, 5)}, std::nullopt, EntryKind::opening};
  // The code 9999 is accepted by the builder, since entry() unwraps it, but the line's foreign key
  // into the chart fails.
  const Case cases[] = {
      {"account outside the chart", entry({dr(1100, 5), cr(9999, 5)}), "FOREIGN KEY constraint failed"},
      // Built around the validation: the database's own guards still refuse the seal.
      {"unbalanced", unbalanced, "journal entry does not balance"},
      {"one line", one_line, "journal entry needs at least two lines"},
  };
  // Each case opens its own transaction, dropped without a commit when the loop body ends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tx = begin_write(db.store);
    ASSERT_TRUE(tx);
    auto posted = post_journal_entry(*tx, c.entry, "2024-03-01", std::nullopt);
    ASSERT_FALSE(posted);
    // All three refusals come from the database, so none is a domain error.
    EXPECT_FALSE(posted.error().is_domain());
    // find only requires the expected message to appear somewhere in the display text.
    EXPECT_NE(posted.error().display().find(c.message), std::string::npos) << posted.error().display();
  }
  // After the three failures, neither an entry nor a change journal row remains.
  EXPECT_EQ(db.count("SELECT count(*) FROM journal_entry"), 0);
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal"), 0);
}

TEST_F(LedgerTest, ReversalsAreJournaledAsSuchAndOnlyOnce) {
  auto tx = begin_write(db.store);
  ASSERT_TRUE(tx);
  // The expense entry debits 5200 and credits 1100 by 300, both lines on cash-main.
  auto original = entry({dr(5200, 300, "cash-main"), cr(1100, 300, "cash-main")}, EntryKind::expense);
  ASSERT_TRUE(post_journal_entry(*tx, original, "2024-03-01", std::nullopt));
  // mirror_entry_lines builds an entry reversing the given one under a new id and memo;
  // LoadingAnEntryBackChecksWhatIsStored shows that its reverses_entry_id is the id of the entry
  // it mirrors.
  auto first = core::mirror_entry_lines(original, core::new_id(), "undo");
  ASSERT_TRUE(post_journal_entry(*tx, first, "2024-03-02", std::nullopt));
  // The reversal is journalled with the op "reverse" where other entries get "insert", followed by
  // its seal.
  EXPECT_EQ(
      tx->conn().query_text_list("SELECT op FROM change_journal WHERE entity_id = ?1 ORDER BY seq", {first.id}).value(),
      (std::vector<std::string>{"reverse", "seal"}));
  auto second = core::mirror_entry_lines(original, core::new_id(), "undo again");
  // A second reversal of the same entry breaks the uniqueness of reverses_entry_id, so each entry
  // can be reversed only once.
  auto refused = post_journal_entry(*tx, second, "2024-03-02", std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().display().find("UNIQUE constraint failed: journal_entry.reverses_entry_id"),
            std::string::npos);
}

TEST_F(LedgerTest, TheJournalIsAppendOnlyInTheDatabase) {
  auto tx = begin_write(db.store);
  ASSERT_TRUE(tx);
  auto posted = entry({dr(1100, 5, "cash-main"), cr(3100, 5)});
  ASSERT_TRUE(post_journal_entry(*tx, posted, "2024-03-01", std::nullopt));
  // Committing stores the sealed entry before the raw SQL below tries to change it.
  ASSERT_TRUE(commit_write(std::move(*tx)));
  auto& conn = db.store.conn;
  const std::string id = posted.id;
  struct Case {
    std::string sql;
    std::string_view message;
  };
  // A line added to a sealed entry and one added to an entry that does not exist get the same
  // message; any update to the entry, even one clearing sealed, is refused as immutable.
  const Case cases[] = {
      {"INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) VALUES ('x', '" + id +
           "', 3, 1100, 1, 0)",
       "journal entry is sealed or missing"},
      {"INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) VALUES ('x', 'nope', 1, "
       "1100, "
       "1, 0)",
       "journal entry is sealed or missing"},
      {"UPDATE journal_entry SET memo_ar = 'x' WHERE id = '" + id + "'", "journal entries are immutable"},
      {"UPDATE journal_entry SET sealed = 0 WHERE id = '" + id + "'", "journal entries are immutable"},
      {"DELETE FROM journal_entry WHERE id = '" + id + "'", "journal entries are append-only"},
      {"UPDATE journal_line SET debit_dh = 6 WHERE entry_id = '" + id + "'", "journal lines are append-only"},
      {"DELETE FROM journal_line WHERE entry_id = '" + id + "'", "journal lines are append-only"},
  };
  for (const Case& c : cases) {
    // The SQL runs on the connection itself, so only the schema's triggers and constraints stand
    // in the way.
    auto refused = conn.execute(c.sql);
    ASSERT_FALSE(refused) << c.sql;
    // engine().message is the database's own text for the refusal.
    EXPECT_EQ(refused.error().engine().message, c.message) << c.sql;
  }
  // After every refusal the memo and the first line's debit are still as posted: "m" and 5.
  EXPECT_EQ(db.texts("SELECT memo_ar || debit_dh FROM journal_entry e JOIN journal_line l ON l.entry_id = e.id "
                     "WHERE line_no = 1"),
            std::vector<std::string>{"m5"});
}

TEST_F(LedgerTest, LoadingAnEntryBackChecksWhatIsStored) {
  auto tx = begin_write(db.store);
  ASSERT_TRUE(tx);
  JournalLine expense = dr(5200, 300, "cash-main");
  // The category on the expense line must survive the round trip through the stored line rows.
  expense.expense_category_id = "ec-rent";
  auto original = entry({expense, cr(1100, 300, "cash-main")}, EntryKind::expense);
  ASSERT_TRUE(post_journal_entry(*tx, original, "2024-03-01", std::nullopt));
  // The reversal is posted on the same day and committed together with the entry it mirrors.
  auto reversal = core::mirror_entry_lines(original, core::new_id(), "undo");
  ASSERT_TRUE(post_journal_entry(*tx, reversal, "2024-03-01", std::nullopt));
  ASSERT_TRUE(commit_write(std::move(*tx)));

  // Loading by id rebuilds the entry's kind, memo and lines, in line order.
  auto loaded = load_journal_entry(db.store.conn, original.id);
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(loaded->kind, EntryKind::expense);
  EXPECT_EQ(loaded->memo_ar, "m");
  ASSERT_EQ(loaded->lines.size(), 2u);
  EXPECT_EQ(loaded->lines[0].expense_category_id, "ec-rent");
  EXPECT_EQ(loaded->lines[1].credit_dh, 300);
  // A reversal loads like any entry, without its link; its mirror reverses the reversal.
  auto loaded_reversal = load_journal_entry(db.store.conn, reversal.id);
  ASSERT_TRUE(loaded_reversal);
  EXPECT_EQ(loaded_reversal->kind, EntryKind::reversal);
  EXPECT_EQ(loaded_reversal->reverses_entry_id, std::nullopt);
  // Mirroring the loaded reversal under the id "z" gives an entry whose reverses_entry_id is the
  // reversal's id.
  EXPECT_EQ(core::mirror_entry_lines(*loaded_reversal, "z", "m").reverses_entry_id, reversal.id);

  // An id with no row fails, and the error is not a domain error.
  auto missing = load_journal_entry(db.store.conn, "no-such-entry");
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().is_domain());

  // Stored rows the program never writes: a foreign kind, a code outside the chart.
  auto& conn = db.store.conn;
  // Foreign keys are switched off so a line can carry 6100, a code outside the chart; the entries
  // are written without setting sealed, so their lines can still be added.
  ASSERT_TRUE(conn.execute("PRAGMA foreign_keys = OFF"));
  ASSERT_TRUE(conn.execute(
      "INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at) VALUES ('caps', 10, '2024-03-01', "
      "'Payment', 't'), ('odd', 11, '2024-03-01', 'charge', 't')"));
  ASSERT_TRUE(
      conn.execute("INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) VALUES "
                   "('c1', 'caps', 1, 1100, 5, 0), ('c2', 'caps', 2, 3100, 0, 5), ('o1', 'odd', 1, 1100, 5, 0), "
                   "('o2', 'odd', 2, 6100, 0, 5)"));
  // The kind 'Payment' differs only in case from "payment", and the load refuses it with a domain
  // error that quotes the stored kind.
  auto caps = load_journal_entry(conn, "caps");
  ASSERT_FALSE(caps);
  EXPECT_TRUE(caps.error().is_domain());
  EXPECT_NE(caps.error().text().find("\"Payment\""), std::string::npos);
  // The load of 'odd' fails on its line coded 6100, reported as "unknown account".
  auto odd = load_journal_entry(conn, "odd");
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().text(), "unknown account");
}

}  // namespace
}  // namespace zuvo::store
