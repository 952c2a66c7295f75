// An expense answers with the view it wrote; the reversal write of an expense refuses to leave a
// reversal entry without the expense it marks.
#include "store/finance/expenses.h"

#include <gtest/gtest.h>

#include <tuple>

#include "store/connection.h"
#include "store/finance/accounts.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/money.h"
#include "tests/support/test_store.h"
#include "tests/support/test_system.h"

namespace zuvo::store {
namespace {

// A store on 2024-03-15 with one manager, u1.
class ExpenseStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        conn.execute("INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at) "
                     "VALUES ('u1', 'أمين الصندوق', 'u1', 'x', 'manager', 't', 't')"));
  }
  test::PinnedClock clock{1'710'496'800'000};  // 2024-03-15T10:00:00Z
  test::TestStore db;
  Connection& conn = db.store.conn;
  const core::CalendarDate today = *core::make_date(2024, 3, 15);
};

// create_expense answers without reading the expense back: its view must be what load_expense_view
// reads from the stored rows, for cash and transfers, with and without the optional texts, and for
// a recorder on file or none.
TEST_F(ExpenseStoreTest, TheAnswerIsTheStoredView) {
  ASSERT_TRUE(db.in_tx("u1", [&](WriteTx& tx) {
    return set_opening_balance(tx, OpeningIn{"cash-main", core::Dirhams(10'000), *core::make_date(2024, 3, 1)});
  }));
  const auto tie = [](const ExpenseView& v) {
    return std::tie(v.id, v.date, v.category_id, v.category, v.paid_to, v.note, v.amount, v.method,
                    v.money_account_name, v.transfer_ref, v.serial, v.status, v.reversed_reason, v.created_by);
  };
  struct Case {
    std::optional<std::string> user;
    ExpenseIn input;
  };
  const std::vector<Case> cases = {
      {"u1", {.category_id = "ec-rent", .amount = core::Dirhams(100), .method = "cash", .date = today}},
      {"u1",
       {.category_id = "ec-rent",
        .amount = core::Dirhams(250),
        .method = "cash",
        .money_account_id = " cash-main ",
        .paid_to = "  مورد  ",
        .note = "ملاحظة",
        .date = *core::make_date(2024, 3, 14)}},
      {std::nullopt,
       {.category_id = "ec-rent",
        .amount = core::Dirhams(7),
        .method = "transfer",
        .money_account_id = "bank-main",
        .transfer_ref = " TR-1 ",
        .paid_to = "",
        .note = "  ",
        .date = today}},
  };
  for (const Case& c : cases) {
    auto answered = db.in_tx(c.user, [&](WriteTx& tx) { return create_expense(tx, c.input, today); });
    ASSERT_TRUE(answered) << answered.error().display();
    auto stored = load_expense_view(conn, answered->id);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(tie(*answered), tie(**stored)) << answered->serial;
  }
}

TEST_F(ExpenseStoreTest, AReversalOfARowNoLongerValidRollsBack) {
  ASSERT_TRUE(conn.execute(
      "INSERT INTO approval(id, action_key, requested_by, approved_by, reason, at) VALUES ('ap', 'expense.reverse', "
      "'u1', 'u1', 'r', 't')"));
  ASSERT_TRUE(db.in_tx("u1", [&](WriteTx& tx) {
    return set_opening_balance(tx, OpeningIn{"cash-main", core::Dirhams(1000), today});
  }));
  ExpenseIn input{.category_id = "ec-rent", .amount = core::Dirhams(100), .method = "cash", .date = today};
  auto create = [&] { return db.in_tx("u1", [&](WriteTx& tx) { return create_expense(tx, input, today); }); };
  const std::string first = create().value().id;
  const std::string second = create().value().id;
  ASSERT_TRUE(db.in_tx("u1", [&](WriteTx& tx) { return reverse_expense_by_id(tx, second, "r", "ap"); }));

  // The first expense's entry, but the second (already reversed) expense's row.
  auto entry = load_journal_entry(
      conn, conn.query_text_list("SELECT journal_entry_id FROM expense WHERE id = ?1", {first}).value().at(0));
  ASSERT_TRUE(entry);
  ExpenseView stale = load_expense_view(conn, second).value().value();
  const std::int64_t entries = db.count("SELECT count(*) FROM journal_entry");
  auto refused = db.in_tx("u1", [&](WriteTx& tx) {
    return reverse_expense(tx, ExpenseReversal{*entry, stale, "r", "ap"});
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "هذا المصروف معكوس من قبل.");
  EXPECT_EQ(db.count("SELECT count(*) FROM journal_entry"), entries);
  EXPECT_EQ(money_account_balance(conn, "cash-main").value(), 900);
}

}  // namespace
}  // namespace zuvo::store
