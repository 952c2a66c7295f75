// Receipts through the dispatcher: the view with every key, the list by business day and
// student, and the void: its approvals, the dues it reopens, the spent credit it takes back
// newest batch first, and its refusals (twice, refunded credit, an emptied cash box, a locked day).
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "tests/app/billing_center.h"

namespace zuvo::test {
namespace {

// Each test gets a fresh BillingCenter with one student; the helpers below send every call through
// the dispatcher as whoever `c.as` last chose.
class ReceiptTest : public testing::Test {
 protected:
  // The "approval" argument is added only when one is given, so a call without it tests the bare
  // path: a manager goes through alone, and others get needs_approval.
  Reply void_receipt(std::string_view id, std::optional<Json> approval = std::nullopt) {
    Json args = {{"id", id}};
    if (approval) args["approval"] = *approval;
    return c.call("receipt_void", args);
  }
  // Cash goes without a reference and every other method carries "TR-9". A failed payment is
  // recorded as a test failure and gives "", so later lookups on it fail rather than crash.
  std::string paid(std::int64_t amount, std::string_view method = "cash") {
    Reply reply = c.pay(sara, amount, method, method == "cash" ? std::nullopt : std::optional<std::string>("TR-9"));
    EXPECT_TRUE(reply.ok) << reply;
    return reply.json.value("id", "");
  }
  // Opens a new group at `price` and enrols the student in it, so she owes that price and later
  // payments settle it.
  std::string owe(std::int64_t price, std::string name) {
    return c.enrolled(BillingCenter::enrollment(sara, c.group({.name = std::move(name), .price_dh = price})));
  }

  // `c` is declared before `sara` so that it is built first; `sara`'s initializer calls
  // `c.student`, and swapping the two would use an unbuilt centre.
  BillingCenter c;
  std::string sara = c.student("سارة علي");
};

TEST_F(ReceiptTest, AReceiptShowsThePaymentItsLinesAndTodaysBalance) {
  owe(30000, "المسائية");
  const std::string id = paid(40000, "transfer");
  c.as(c.desk);
  Reply reply = c.call("receipt_get", {{"id", id}});
  ASSERT_TRUE(reply.ok) << reply;
  // Worked numbers: 30000 is owed and 40000 is paid, so one allocation of 30000 settles the due.
  // The other 10000 becomes credit, shown as a balance of -10000.
  EXPECT_EQ(reply.json, (Json{{"allocations", {{{"amount", 30000}, {"label", "إنجليزي — المسائية"}}}},
                              {"amount", 40000},
                              {"balance_after", -10000},
                              {"credit_added", 10000},
                              {"description", "إنجليزي — المسائية"},
                              {"id", id},
                              {"issued_at", "2025-03-10T10:00:00.000Z"},
                              {"issued_by", "مدير المركز"},
                              {"method", "transfer"},
                              {"serial", "A-000001"},
                              {"status", "valid"},
                              {"student_id", sara},
                              {"student_name", "سارة علي"},
                              {"transfer_ref", "TR-9"}}));
  // Built afresh: the balance is today's, and a cash payment has no reference.
  owe(5000, "الصباحية");
  // The new 5000 due takes the balance from -10000 to -5000. The receipt view reads the balance at
  // the time it is asked for, not at the time of payment.
  EXPECT_EQ(c.call("receipt_get", {{"id", id}}).json["balance_after"], -5000);
  EXPECT_EQ(c.call("receipt_get", {{"id", paid(1000)}}).json["transfer_ref"], nullptr);

  expect_refusal(c.call("receipt_get", {{"id", "no-such-receipt"}}), "not_found", "لم يُعثر على الإيصال.");
  // A receptionist with "receipts.view" switched off by an override is refused, and the refusal
  // names the key's label.
  c.as(add_staff(c.app, "blind", core::Role::receptionist, {.overrides = R"({"receipts.view":false})"}));
  expect_refusal(c.call("receipt_get", {{"id", id}}), "forbidden", "ليست لديك صلاحية: عرض الإيصالات.");
}

TEST_F(ReceiptTest, TheListFiltersByBusinessDayAndStudentNewestFirst) {
  const std::string morning = paid(1000);
  c.app.set_now_ms(noon_ms("2025-03-10") + (13 * 60 + 30) * 60'000);  // 23:30 UTC: already the 11th here
  const std::string late = paid(2000);
  c.app.set_now_ms(noon_ms("2025-03-10") + (13 * 60 + 31) * 60'000);
  const std::string khaled = c.student("خالد عمر");
  const std::string other = c.pay(khaled, 3000).json.value("id", "");
  // The morning receipt is voided before the listing checks, to show that voiding does not remove
  // it from any filter.
  ASSERT_TRUE(c.call("receipt_void", {{"id", morning}}).ok);

  auto ids = [&](const Json& args) {
    Reply reply = c.call("receipts_list", args);
    EXPECT_TRUE(reply.ok) << reply;
    std::vector<std::string> out;
    for (const Json& view : reply.json) out.push_back(view["id"]);
    return out;
  };
  // The 10th holds only the morning receipt. On the 11th, Khaled's payment at 23:31 comes before
  // Sara's at 23:30 because the list is newest first, and the Sara filter spans both days.
  EXPECT_EQ(ids({{"date", "2025-03-10"}}), std::vector{morning});
  EXPECT_EQ(ids({{"date", "2025-03-11"}}), (std::vector{other, late}));
  EXPECT_EQ(ids({{"studentId", sara}}), (std::vector{late, morning}));
  EXPECT_EQ(ids({{"date", "2025-03-11"}, {"studentId", sara}}), std::vector{late});
  // Null filters act as no filter, so all three receipts come back.
  EXPECT_EQ(ids({{"date", nullptr}, {"studentId", nullptr}}), (std::vector{other, late, morning}));
  // A date in another format matches no day and gives an empty list, not an error.
  EXPECT_EQ(ids({{"date", "11/03/2025"}}), std::vector<std::string>{});
  EXPECT_EQ(ids({{"studentId", "no-such-student"}}), std::vector<std::string>{});
  EXPECT_EQ(c.call("receipts_list", {{"studentId", sara}}).json[1]["status"], "void") << "a void receipt stays listed";
  // A numeric date makes the reply a string, not a list of receipts.
  EXPECT_TRUE(c.call("receipts_list", {{"date", 5}}).json.is_string());
}

TEST_F(ReceiptTest, AManagersVoidReopensTheDuesAndMirrorsThePayment) {
  owe(45000, "المسائية");
  const std::string id = paid(45000);
  Reply reply = void_receipt(id);
  ASSERT_TRUE(reply.ok) << reply;
  EXPECT_EQ(reply.json["status"], "void");
  EXPECT_EQ(reply.json["serial"], "A-000001");
  EXPECT_EQ(reply.json["amount"], 45000);
  // The balance goes from 0 back to 45000 because the void reopens the full due that the payment
  // had settled.
  EXPECT_EQ(reply.json["balance_after"], 45000);
  EXPECT_EQ(c.open_dues(sara), 45000);

  const std::string approval = c.texts("SELECT id FROM approval").at(0);
  // A manager's void without an approval still writes an approval row, with the manager as both
  // requester and approver.
  EXPECT_EQ(c.texts("SELECT action_key || '|' || requested_by || '|' || approved_by || '|' || reason FROM approval"),
            std::vector<std::string>{"receipt.void|" + c.boss + "|" + c.boss + "|موافقة المدير (المنفّذ)"});
  const std::string reversal = c.texts("SELECT void_entry_id FROM payment WHERE id = ?1", {id}).at(0);
  // The reversal entry's lines mirror the payment with debit and credit swapped, and its memo,
  // document and activity log all carry the same approval id.
  EXPECT_EQ(c.entry_lines(reversal), (std::vector<std::string>{"1100 0 45000", "1300 45000 0"}));
  EXPECT_EQ(c.texts("SELECT memo_ar || '|' || approval_id || '|' || business_date FROM journal_entry WHERE id = ?1",
                    {reversal}),
            std::vector<std::string>{"إلغاء: إلغاء بواسطة المدير|" + approval + "|2025-03-10"});
  EXPECT_EQ(c.texts("SELECT status || '|' || void_reason || '|' || void_approval_id FROM document"),
            std::vector<std::string>{"void|إلغاء بواسطة المدير|" + approval});
  EXPECT_EQ(c.texts("SELECT summary_ar || '|' || approval_id FROM activity_log WHERE action = 'payment.void'"),
            std::vector<std::string>{"إلغاء الإيصال A-000001 (45.000 د.ل) للطالب سارة علي — إلغاء بواسطة المدير|" +
                                     approval});
  c.expect_books_balance();
}

TEST_F(ReceiptTest, AVoidNeedsAManagersApprovalAndHappensOnce) {
  const std::string id = paid(10000);
  c.as(c.accountant);
  // An accountant holds the key but not alone: without an approval the call stops at
  // needs_approval.
  expect_refusal(void_receipt(id), "needs_approval", "هذه العملية تحتاج موافقة المدير.");
  Json wrong = c.manager_approval();
  wrong["manager_password"] = "nope";
  Reply refused = void_receipt(id, wrong);
  EXPECT_EQ(refused.code(), "approval_invalid") << refused;
  EXPECT_EQ(refused.json.value("field", ""), "manager_password");
  Json blank = c.manager_approval("  ");
  // A reason of blanks counts as no reason and is refused on the "reason" field.
  expect_refusal(void_receipt(id, blank), "validation", "اكتب سبب الموافقة.", "reason");
  c.as(c.desk);
  // A valid approval does not lift a missing permission: the desk account is still forbidden.
  expect_refusal(void_receipt(id, c.manager_approval()), "forbidden", "ليست لديك صلاحية: إلغاء إيصال.");
  // None of the refused attempts above wrote an approval row.
  EXPECT_EQ(c.count("SELECT count(*) FROM approval"), 0);

  c.as(c.accountant);
  ASSERT_TRUE(void_receipt(id, c.manager_approval("خطأ في المبلغ")).ok);
  EXPECT_EQ(c.texts("SELECT void_reason FROM document"), std::vector<std::string>{"خطأ في المبلغ"});
  // The second void of the same receipt and the void of an unknown id are both refused as
  // validation errors.
  expect_refusal(void_receipt(id, c.manager_approval()), "validation", "هذا الإيصال ملغى من قبل.");
  expect_refusal(void_receipt("no-such-receipt", c.manager_approval()), "validation", "لم يُعثر على الإيصال.");
  // Each attempt past the checks left its approval row.
  EXPECT_EQ(c.count("SELECT count(*) FROM approval WHERE action_key = 'receipt.void'"), 3);
}

TEST_F(ReceiptTest, AVoidTakesBackTheNewestSpentCreditBatchesWhole) {
  paid(50000);                             // 50000 credit
  owe(30000, "الأولى");                    // batch 1 spends 30000
  const std::string second = paid(10000);  // credit 30000
  owe(25000, "الثانية");                   // batch 2 spends 25000, 5000 left
  const std::vector<std::string> batches =
      c.texts("SELECT id FROM journal_entry WHERE kind = 'credit_apply' ORDER BY entry_no");
  ASSERT_EQ(batches.size(), 2u);

  // 10000 of this receipt's credit is gone, 5000 is held: batch 2 comes back whole, batch 1 stays.
  ASSERT_TRUE(void_receipt(second).ok);
  EXPECT_EQ(c.count("SELECT count(*) FROM credit_application WHERE journal_entry_id = ?1 AND reversed_entry_id IS "
                    "NOT NULL",
                    {batches[1]}),
            1);
  EXPECT_EQ(c.count("SELECT count(*) FROM credit_application WHERE journal_entry_id = ?1 AND reversed_entry_id IS "
                    "NULL",
                    {batches[0]}),
            1);
  const std::string taken_back =
      c.texts("SELECT reversed_entry_id FROM credit_application WHERE journal_entry_id = ?1", {batches[1]}).at(0);
  // The taken-back batch is reversed in full, 25000, not just the 5000 shortfall.
  EXPECT_EQ(c.entry_lines(taken_back), (std::vector<std::string>{"2200 0 25000", "1300 25000 0"}));
  // What came back beyond the shortfall settles the reopened due again at once.
  EXPECT_EQ(c.texts("SELECT '' || amount_dh FROM credit_application WHERE reversed_entry_id IS NULL ORDER BY rowid"),
            (std::vector<std::string>{"30000", "20000"}));
  // Trace: voiding removes 10000 of credit but only 5000 is held. Batch 2 returns 25000, giving
  // 30000, and after the 10000 goes 20000 remains. That 20000 settles the reopened 25000 due,
  // leaving 5000 owed and no credit.
  EXPECT_EQ(c.credit(sara), 0);
  EXPECT_EQ(c.open_dues(sara), 5000);
  c.expect_books_balance();
}

TEST_F(ReceiptTest, AVoidIsRefusedWhenItsCreditWasPaidBackOrItsCashIsGone) {
  const std::string refunded = paid(30000, "transfer");
  ASSERT_TRUE(c.call("credit_refund", {{"input",
                                        {{"student_id", sara},
                                         {"amount", 30000},
                                         {"method", "transfer"},
                                         {"transfer_ref", "TR-3"},
                                         {"reason", "سفر"}}}})
                  .ok);
  // The credit created by the transfer receipt was refunded, so its void is refused and the
  // payment stays valid.
  expect_refusal(void_receipt(refunded), "validation",
                 "لا يمكن إلغاء هذا الإيصال: الرصيد المقدّم الذي أنشأه رُدّ إلى الطالب.");
  EXPECT_EQ(c.texts("SELECT status FROM payment WHERE id = ?1", {refunded}), std::vector<std::string>{"valid"});

  const std::string cash = paid(10000);
  const std::string bank = paid(10000, "transfer");
  // An 8000 expense is taken from each account. The cash box, which only this receipt's 10000 cash
  // fed, keeps 2000, so voiding the 10000 cash receipt would take out more than it holds.
  for (const auto& [account, method] : {std::pair{"cash-main", "cash"}, std::pair{"bank-main", "transfer"}}) {
    Json input = {{"category_id", "ec-rent"},    {"amount", 8000},       {"method", method},
                  {"money_account_id", account}, {"date", "2025-03-10"}, {"transfer_ref", "TR-2"}};
    ASSERT_TRUE(c.call("expense_create", {{"input", input}}).ok);
  }
  expect_refusal(void_receipt(cash), "validation", "المبلغ أكبر مما في «الخزينة»؛ فيها 2.000 د.ل فقط.");
  EXPECT_TRUE(void_receipt(bank).ok) << "a bank account is never short";

  // Once the 10th is locked the cash void fails with period_locked, not with the shortfall, and
  // only the bank void stands.
  c.rows.lock_through("2025-03-10");
  expect_refusal(void_receipt(cash), "period_locked", "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");
  EXPECT_EQ(c.count("SELECT count(*) FROM payment WHERE status = 'void'"), 1);
  c.expect_books_balance();
}

TEST_F(ReceiptTest, AReceiptOfAClosedDayIsVoidedOnTodayWhileTodayIsOpen) {
  c.set_today("2025-03-08");
  owe(20000, "المسائية");
  const std::string id = paid(20000);
  c.rows.lock_through("2025-03-09");
  c.set_today("2025-03-10");
  ASSERT_TRUE(void_receipt(id).ok);
  // The receipt's own day, the 8th, is locked, so the reversal is dated the open current day, the
  // 10th.
  EXPECT_EQ(c.texts("SELECT e.business_date FROM payment p JOIN journal_entry e ON e.id = p.void_entry_id"),
            std::vector<std::string>{"2025-03-10"});
}

}  // namespace
}  // namespace zuvo::test
