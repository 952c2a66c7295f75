// The balance of a money account and the funds check of a cash box over its running balance.
#include <gtest/gtest.h>

#include <random>

#include "core/ids.h"
#include "core/money.h"
#include "store/connection.h"
#include "store/finance/accounts.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/money.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

class FundsTest : public testing::Test {
 protected:
  // Posts `amount` into (positive) or out of (negative) the box on `date`, against 3100.
  void move(std::string_view box, std::int64_t amount, std::string_view date, std::uint16_t code = 1100) {
    auto tx = begin_write(db.store);
    ASSERT_TRUE(tx);
    const core::Dirhams size(amount < 0 ? -amount : amount);
    core::JournalLine box_line{.money_account_id = std::string(box), .account = code};
    core::JournalLine other{.account = 3100};
    (amount > 0 ? box_line.debit_dh : box_line.credit_dh) = size;
    (amount > 0 ? other.credit_dh : other.debit_dh) = size;
    auto entry =
        core::build_journal_entry(core::new_id(), core::EntryKind::opening, "", {box_line, other}, std::nullopt);
    ASSERT_TRUE(post_journal_entry(*tx, *entry, date, std::nullopt));
    ASSERT_TRUE(commit_write(std::move(*tx)));
  }
  std::string refusal(std::string_view box, std::int64_t amount, std::string_view date) {
    auto checked = check_account_funds(db.store.conn, box, core::Dirhams(amount), *core::parse_date(date));
    return checked ? "" : checked.error().text();
  }
  test::TestStore db;
};

TEST_F(FundsTest, TheLowestRunningBalanceFromTheDateOnDecides) {
  EXPECT_EQ(refusal("cash-main", 1, "2024-03-01"), "المبلغ أكبر مما في «الخزينة»؛ فيها 0.000 د.ل فقط.");
  EXPECT_EQ(refusal("cash-main", 0, "2024-03-01"), "");
  EXPECT_EQ(refusal("bank-main", 1'000'000, "2024-03-01"), "");  // banks are never refused
  EXPECT_EQ(refusal("nope", 1, "2024-03-01"), "لم يُعثر على الحساب.");

  move("cash-main", 500, "2024-03-01");
  move("cash-main", -400, "2024-03-03");
  EXPECT_EQ(refusal("cash-main", 200, "2024-03-02"), "المبلغ أكبر مما في «الخزينة»؛ فيها 0.100 د.ل فقط.");
  EXPECT_EQ(refusal("cash-main", 100, "2024-03-02"), "");  // leaves the box at exactly 0 on the 3rd
  EXPECT_EQ(refusal("cash-main", 500, "2024-02-28"), "المبلغ أكبر مما في «الخزينة»؛ فيها 0.000 د.ل فقط.");
  // A low point before the date only counts through the running sum.
  move("cash-main", 1000, "2024-03-05");
  EXPECT_EQ(refusal("cash-main", 1100, "2024-03-05"), "");
  EXPECT_EQ(refusal("cash-main", 1101, "2024-03-05"), "المبلغ أكبر مما في «الخزينة»؛ فيها 1.100 د.ل فقط.");

  // A running balance already below zero on an examined day refuses every positive amount.
  move("cash-main", -1500, "2024-03-07");
  EXPECT_EQ(refusal("cash-main", 1, "2024-03-04"), "المبلغ أكبر مما في «الخزينة»؛ فيها 0.000 د.ل فقط.");
}

TEST_F(FundsTest, BalanceCountsOnlyTheAssetLinesThroughTheDateInclusive) {
  move("cash-main", 700, "2024-03-01");
  move("cash-main", 300, "2024-03-02");
  move("cash-main", 50, "2024-03-02", 4900);  // the box's id on another code never counts
  EXPECT_EQ(money_account_balance(db.store.conn, "cash-main").value(), 1000);
  EXPECT_EQ(money_account_balance(db.store.conn, "cash-main", "2024-03-01").value(), 700);
  EXPECT_EQ(money_account_balance(db.store.conn, "cash-main", "2024-03-02").value(), 1000);
  EXPECT_EQ(money_account_balance(db.store.conn, "bank-main").value(), 0);
}

// The balance and the funds check read one row per day (money_account_day) instead of every line;
// on postings in any order of dates, on both asset codes, with days that net to zero and lines of
// the box on other codes, they answer exactly what the sums over the lines answered.
TEST_F(FundsTest, TheDayTotalsAnswerAsTheSumsOverEveryLine) {
  std::mt19937 random(7);
  for (int i = 0; i < 120; ++i) {
    const std::string date = "2024-03-" + std::string(random() % 2 ? "1" : "2") + std::to_string(random() % 9 + 1);
    const std::int64_t amount = static_cast<std::int64_t>(random() % 2000) - 900;
    const std::uint16_t code = random() % 5 == 0 ? 4900 : (random() % 4 == 0 ? 1200 : 1100);
    if (amount == 0) continue;
    move(random() % 3 ? "cash-main" : "bank-main", amount, date, code);
    if (i % 10 == 0) {
      move("cash-main", 321, date);  // in and out on one day: a day that nets to zero
      move("cash-main", -321, date);
    }
  }
  // The day rows are the lines summed by account and day.
  EXPECT_EQ(db.count("SELECT count(*) FROM (SELECT money_account_id, business_date, net_dh FROM money_account_day "
                     "EXCEPT SELECT l.money_account_id, e.business_date, sum(l.debit_dh - l.credit_dh) "
                     "FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id "
                     "WHERE l.money_account_id IS NOT NULL AND l.account_code IN (1100, 1200) "
                     "GROUP BY l.money_account_id, e.business_date)"),
            0);
  EXPECT_EQ(db.count("SELECT count(*) FROM money_account_day"),
            db.count("SELECT count(*) FROM (SELECT DISTINCT l.money_account_id, e.business_date FROM journal_line l "
                     "JOIN journal_entry e ON e.id = l.entry_id WHERE l.money_account_id IS NOT NULL "
                     "AND l.account_code IN (1100, 1200))"));

  for (int day = 9; day <= 30; ++day) {
    const std::string date = "2024-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
    for (std::string_view box : {"cash-main", "bank-main"}) {
      const std::int64_t by_lines = db.count(
          "SELECT coalesce(sum(l.debit_dh - l.credit_dh), 0) FROM journal_line l JOIN journal_entry e "
          "ON e.id = l.entry_id WHERE l.money_account_id = ?1 AND l.account_code IN (1100, 1200) "
          "AND e.business_date <= ?2",
          {box, date});
      EXPECT_EQ(money_account_balance(db.store.conn, box, date).value(), by_lines) << box << " " << date;
    }
    // The lowest running balance from the date on, as the check computed it from the lines.
    const std::int64_t lowest = db.count(
        "WITH daily AS (SELECT e.business_date AS d, sum(l.debit_dh - l.credit_dh) AS net "
        "FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id "
        "WHERE l.money_account_id = 'cash-main' AND l.account_code IN (1100, 1200) GROUP BY e.business_date), "
        "running AS (SELECT d, sum(net) OVER (ORDER BY d) AS balance FROM daily) "
        "SELECT min(balance) FROM (SELECT coalesce((SELECT balance FROM running WHERE d <= ?1 ORDER BY d DESC "
        "LIMIT 1), 0) AS balance UNION ALL SELECT balance FROM running WHERE d > ?1)",
        {date});
    EXPECT_EQ(refusal("cash-main", lowest, date), "") << date;
    EXPECT_EQ(refusal("cash-main", lowest + 1, date),
              "المبلغ أكبر مما في «الخزينة»؛ فيها " +
                  core::money_text(core::Dirhams(std::max<std::int64_t>(lowest, 0))) + " د.ل فقط.")
        << date;
    EXPECT_EQ(money_account_balance(db.store.conn, "cash-main").value(),
              db.count("SELECT coalesce(sum(debit_dh - credit_dh), 0) FROM journal_line "
                       "WHERE money_account_id = 'cash-main' AND account_code IN (1100, 1200)"));
  }
}

}  // namespace
}  // namespace zuvo::store
