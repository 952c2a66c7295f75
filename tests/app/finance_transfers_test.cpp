// Transfers through the dispatcher: the entry between two accounts, the refusals in their order,
// the record and its list, and names read at each query.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "store/store.h"
#include "tests/app/finance_fixture.h"

namespace zuvo::test {
namespace {

// Builds the object form of a transfer's input, with the keys the command reads.
Json transfer_input(std::string_view from, std::string_view to, std::int64_t amount, std::string_view date) {
  return {{"from_account_id", from}, {"to_account_id", to}, {"amount", amount}, {"date", date}};
}

TEST(TransferCreate, PostsOneEntryBetweenTheTwoAccounts) {
  FinanceCenter c;
  const std::string box2 = c.add_account("cash", "خزينة الفرع");
  ASSERT_TRUE(c.opening("bank-main", 500000, "2024-03-01").ok);

  Json input = transfer_input("bank-main", "cash-main", 200000, "2024-03-15");
  // The note is padded with spaces and an unknown memo key is added; the reply has the note
  // trimmed, no memo key, and both account names read from the accounts.
  input["note"] = "  سحب للخزينة ";
  input["memo"] = "ignored";
  Reply made = c.call("transfer_create", {{"input", input}});
  ASSERT_TRUE(made.ok) << made;
  const std::string id = made.json["id"];
  EXPECT_EQ(made.text, R"({"amount":200000,"by":"مدير المركز","date":"2024-03-15","from_name":"الحساب المصرفي",)"
                       R"("id":")" +
                           id + R"(","note":"سحب للخزينة","to_name":"الخزينة"})");
  // The transfer row points to its journal entry, and that entry's lines are then checked.
  const std::string entry = c.app.texts("SELECT journal_entry_id FROM money_transfer WHERE id = ?1", {id}).at(0);
  // The cash line on 1100 takes the debit and comes first; the bank line on 1200 takes the credit.
  // Each line names its money account.
  EXPECT_EQ(c.lines_of(entry), (std::vector<std::string>{"1100:200000:0:cash-main", "1200:0:200000:bank-main"}));
  EXPECT_EQ(c.app.texts("SELECT kind || ' ' || memo_ar FROM journal_entry WHERE id = ?1", {entry}),
            std::vector<std::string>{"transfer تحويل من «الحساب المصرفي» إلى «الخزينة»"});
  // The change journal keeps the amount and the two account ids, not their names.
  EXPECT_EQ(c.app.texts("SELECT fields FROM change_journal WHERE entity = 'money_transfer'"),
            std::vector<std::string>{R"({"amount_dh":200000,"from":"bank-main","to":"cash-main"})"});
  // The summary shows 200000 as 200.000, that is, the stored amount divided by 1000 with three
  // decimals.
  EXPECT_EQ(c.app.texts("SELECT summary_ar FROM activity_log WHERE action = 'transfer'"),
            std::vector<std::string>{"تحويل 200.000 د.ل من «الحساب المصرفي» إلى «الخزينة»"});
  // What the list shows is what the command answered.
  EXPECT_EQ(c.ok("transfers_list").json[0], made.json);

  // Between two cash boxes both lines are on 1100; the array form of the record is accepted and a
  // note of spaces is none.
  Reply between = c.call("transfer_create", {{"input", Json::array({"cash-main", box2, 50000, "2024-03-15", "   "})}});
  ASSERT_TRUE(between.ok) << between;
  // A note of three spaces becomes null in both the reply and the table; the count of one shows
  // the first transfer's note was kept.
  EXPECT_TRUE(between.json["note"].is_null());
  // The array's first element is the source, so box2 is debited and cash-main credited, both on
  // 1100.
  EXPECT_EQ(c.lines_of(c.newest_entry()), (std::vector<std::string>{"1100:50000:0:" + box2, "1100:0:50000:cash-main"}));
  EXPECT_EQ(c.app.count("SELECT count(*) FROM money_transfer WHERE note IS NULL"), 1);

  // A new name shows in the view; the memo keeps the name it was posted with.
  c.ok("money_account_save", {{"input", {{"id", box2}, {"kind", "cash"}, {"name", "خزينة الفرع الجديد"}}}});
  // The list reads the account's current name at each query, while the memo keeps the name it was
  // posted with.
  EXPECT_EQ(c.ok("transfers_list").json[0]["to_name"], "خزينة الفرع الجديد");
  EXPECT_EQ(c.app.texts("SELECT memo_ar FROM journal_entry WHERE id = ?1", {c.newest_entry()}),
            std::vector<std::string>{"تحويل من «الخزينة» إلى «خزينة الفرع»"});
}

TEST(TransferCreate, RefusesInOrderAndWritesNothing) {
  FinanceCenter c;
  const std::string off1 = c.add_account("cash", "موقوف أول");
  const std::string off2 = c.add_account("bank", "موقوف ثان");
  for (const auto& [id, kind, name] : {std::tuple{off1, "cash", "موقوف أول"}, {off2, "bank", "موقوف ثان"}}) {
    c.ok("money_account_save", {{"input", {{"id", id}, {"kind", kind}, {"name", name}, {"active", false}}}});
  }
  // Cash-main holds exactly 1000, so the short-box row at 1001 is one over, and the message shows
  // 1000 as 1.000.
  ASSERT_TRUE(c.opening("cash-main", 1000, "2024-03-01").ok);
  // Locking through the 5th makes the locked-day row's date refusable; that row is otherwise
  // valid.
  c.ok("period_lock_through", {{"through", "2024-03-05"}});
  const std::int64_t entries = c.entries();
  // Rows with two faults fix the order of checks. A bad date wins over a zero amount. Two
  // identical unknown accounts get the different-accounts refusal, not not_found. An unknown
  // source wins over an inactive destination. When both accounts are inactive, the source is
  // named.
  const RefusalCase cases[] = {
      {"bad date before a zero amount", transfer_input("cash-main", "bank-main", 0, "2024-2-5"), "validation",
       "التاريخ غير صحيح.", "date"},
      {"no such day", transfer_input("cash-main", "bank-main", 5, "2024-02-30"), "validation", "التاريخ غير صحيح.",
       "date"},
      {"zero", transfer_input("cash-main", "bank-main", 0, "2024-03-15"), "validation", "اكتب مبلغاً أكبر من صفر.",
       "amount"},
      {"negative", transfer_input("cash-main", "bank-main", -5, "2024-03-15"), "validation", "اكتب مبلغاً أكبر من صفر.",
       "amount"},
      {"same unknown account twice", transfer_input("nope", "nope", 5, "2024-03-15"), "validation",
       "اختر حسابين مختلفين.", "to_account_id"},
      {"tomorrow", transfer_input("cash-main", "bank-main", 5, "2024-03-16"), "validation",
       "لا يمكن تسجيل تحويل بتاريخ لاحق لليوم.", "date"},
      {"unknown source, inactive destination", transfer_input("nope", off1, 5, "2024-03-15"), "not_found",
       "لم يُعثر على الحساب.", std::nullopt},
      {"both inactive: the source is named", transfer_input(off1, off2, 5, "2024-03-15"), "validation",
       "الحساب «موقوف أول» موقوف.", std::nullopt},
      {"inactive destination", transfer_input("cash-main", off2, 5, "2024-03-15"), "validation",
       "الحساب «موقوف ثان» موقوف.", std::nullopt},
      {"short box", transfer_input("cash-main", "bank-main", 1001, "2024-03-15"), "validation",
       "المبلغ أكبر مما في «الخزينة»؛ فيها 1.000 د.ل فقط.", "amount"},
      {"locked day", transfer_input("bank-main", "cash-main", 5, "2024-03-05"), "period_locked",
       "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.", std::nullopt},
  };
  expect_refusals(cases, [&](const Json& input) { return c.call("transfer_create", {{"input", input}}); });
  // No transfer row and no journal entry were written by any of the refusals.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM money_transfer"), 0);
  EXPECT_EQ(c.entries(), entries);

  // The bridge's own refusals: a fraction, a text amount, a missing key.
  for (Json input :
       {transfer_input("cash-main", "bank-main", 0, "2024-03-15"), Json::array({"a", "b", 5, "2024-03-15"})}) {
    // The object gets a fractional amount. The array form holds text where ids are expected and
    // has no note element.
    if (input.is_object()) input["amount"] = 12.5;
    Reply refused = c.call("transfer_create", {{"input", input}});
    EXPECT_FALSE(refused.ok);
    // These refusals come back as a bare JSON string, not as the code, message and field that the
    // rows above carry.
    EXPECT_TRUE(refused.json.is_string()) << refused;
  }
}

TEST(TransfersList, NewestFirstWithinInclusiveBounds) {
  FinanceCenter c;
  ASSERT_TRUE(c.opening("bank-main", 100000, "2024-03-01").ok);
  std::vector<std::string> ids;
  // Two transfers share the 10th and a third is on the 12th, so the ordering can be checked both
  // across days and within one day.
  for (std::string_view date : {"2024-03-10", "2024-03-12", "2024-03-10"}) {
    ids.push_back(c.transfer("bank-main", "cash-main", 1000, date).json["id"]);
  }
  auto listed = [&](Json args) {
    std::vector<std::string> out;
    for (const Json& view : c.ok("transfers_list", args).json) out.push_back(view["id"]);
    return out;
  };
  // An empty from sets no lower bound. The 12th comes first, and on the 10th the later transfer,
  // ids[2], comes before ids[0].
  EXPECT_EQ(listed({{"from", ""}}), (std::vector<std::string>{ids[1], ids[2], ids[0]}));
  // Both bounds are inclusive, so from the 11th to the 12th lists just the 12th.
  EXPECT_EQ(listed({{"from", "2024-03-11"}, {"to", "2024-03-12"}}), std::vector<std::string>{ids[1]});
  // Bounds given in reverse give an empty list, not a refusal.
  EXPECT_EQ(listed({{"from", "2024-03-12"}, {"to", "2024-03-10"}}), std::vector<std::string>{});
  expect_refusal(c.call("transfers_list", {{"to", "2024-13-01"}}), "validation", "التاريخ غير صحيح.", "date");

  // A recorder who no longer exists shows as empty text.
  {
    auto store = c.app.store();
    // Foreign keys are turned off so the manager's id can be changed, which leaves every
    // transfer's recorder pointing at no user.
    ASSERT_TRUE(store->conn.execute("PRAGMA foreign_keys = OFF"));
    ASSERT_TRUE(store->conn.execute("UPDATE staff_user SET id = 'gone' WHERE username = 'boss'"));
  }
  c.as(c.accountant);
  // The missing recorder shows as empty text, not null.
  EXPECT_EQ(c.ok("transfers_list").json[0]["by"], "");

  // Either key lists; the refusal names accounts.view.
  const std::string mover =
      add_staff(c.app, "mover", core::Role::receptionist, {.overrides = R"({"transfers.create":true})"});
  const std::string desk = add_staff(c.app, "desk", core::Role::receptionist);
  c.as(mover);
  EXPECT_TRUE(c.call("transfers_list").ok);
  c.as(desk);
  // A receptionist with neither key is refused the list in the name of the accounts-view
  // permission, and creation in the name of the transfer permission.
  expect_refusal(c.call("transfers_list"), "forbidden", "ليست لديك صلاحية: عرض أرصدة الخزينة والمصارف.");
  expect_refusal(c.call("transfer_create", {{"input", transfer_input("bank-main", "cash-main", 5, "2024-03-15")}}),
                 "forbidden", "ليست لديك صلاحية: التحويل بين الخزينة والمصارف.");
}

}  // namespace
}  // namespace zuvo::test
