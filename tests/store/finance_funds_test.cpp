// The balance of a money account and the funds check of a cash box over its running balance.
#include <gtest/gtest.h>

#include "core/ids.h"
#include "store/finance_accounts.h"
#include "store/ledger.h"
#include "tests/support/test_store.h"
#include "tests/support/money.h"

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
    auto entry = core::build_journal_entry(core::new_id(), core::EntryKind::opening, "", {box_line, other}, std::nullopt);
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

}  // namespace
}  // namespace zuvo::store
