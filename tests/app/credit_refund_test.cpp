// Credit refunds through the dispatcher: the voucher (R-A-...), its payload and the credit left,
// the approval every refund needs, and each refusal with its code and field.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "tests/app/billing_center.h"

namespace zuvo::test {
namespace {

// `c` is declared before `sara`, so it is built first; sara's initializer needs it to create the
// student.
class CreditRefundTest : public testing::Test {
 protected:
  // The defaults refund 12500 in cash with a reason. update() lets keys in `change` replace the
  // defaults, and the approval key is added only when one is given.
  Reply refund(const Json& change = Json::object(), std::optional<Json> approval = std::nullopt) {
    Json input = {{"student_id", sara}, {"amount", 12500}, {"method", "cash"}, {"reason", "سفر"}};
    input.update(change);
    Json args = {{"input", input}};
    if (approval) args["approval"] = *approval;
    return c.call("credit_refund", args);
  }

  BillingCenter c;
  std::string sara = c.student("سارة علي");
};

// The other student's two receipts come between the payment and the refund, yet the refund is
// still R-A-000001. Refund vouchers therefore have their own sequence, apart from receipts.
TEST_F(CreditRefundTest, TheWholeCreditIsPaidBackWithANumberedVoucher) {
  ASSERT_TRUE(c.pay(sara, 12500).ok);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(c.pay(c.student("خالد عمر"), 1000).ok);  // receipts number apart
  // Spaces around the reason and the transfer reference are trimmed before they are stored, as the
  // payload and the refund row show.
  Reply reply = refund({{"reason", "  سفر  "}, {"transfer_ref", " TR-1 "}});
  ASSERT_TRUE(reply.ok) << reply;
  EXPECT_EQ(reply.json, (Json{{"amount", 12500},
                              {"issued_at", "2025-03-10T10:00:00.000Z"},
                              {"method", "cash"},
                              {"serial", "R-A-000001"},
                              {"student_name", "سارة علي"}}));
  EXPECT_EQ(c.credit(sara), 0);
  EXPECT_EQ(
      c.texts("SELECT payload FROM document WHERE doc_type = 'refund'"),
      std::vector<std::string>{
          R"({"amount_dh":12500,"credit_after_dh":0,"credit_before_dh":12500,"issued_at":"2025-03-10T10:00:00.000Z",)"
          R"("method":"cash","money_account_name":"الخزينة","reason":"سفر","student_name":"سارة علي",)"
          R"("transfer_ref":"TR-1"})"});
  EXPECT_EQ(
      c.texts("SELECT transfer_ref || '|' || reason || '|' || business_date || '|' || created_by FROM credit_refund"),
      std::vector<std::string>{"TR-1|سفر|2025-03-10|" + c.boss});
  const std::string approval = c.texts("SELECT id FROM approval WHERE action_key = 'credit.refund'").at(0);
  EXPECT_EQ(c.texts("SELECT summary_ar || '|' || approval_id FROM activity_log WHERE action = 'credit.refund'"),
            std::vector<std::string>{"ردّ 12.500 د.ل من الرصيد المقدّم إلى سارة علي — سند R-A-000001 — سفر|" + approval});
  const std::string entry = c.texts("SELECT journal_entry_id FROM credit_refund").at(0);
  // The entry has two lines, on accounts 2200 and 1100, carrying the 12500 on opposite sides.
  EXPECT_EQ(c.entry_lines(entry), (std::vector<std::string>{"2200 12500 0", "1100 0 12500"}));
  c.expect_books_balance();
}

TEST_F(CreditRefundTest, EveryRefusalHasItsCodeAndField) {
  ASSERT_TRUE(c.pay(sara, 12500).ok);
  const std::string poor = c.student("خالد عمر");
  struct Case {
    Json change;
    std::string_view code;
    std::string message;
    std::optional<std::string> field;
  };
  // 12501 is one dirham more than sara's 12500 credit. The other student has paid nothing, so even
  // 1 is too much. Zero and negative amounts share one text.
  const Case cases[] = {
      {{{"amount", 12501}}, "validation", "المبلغ أكبر من الرصيد المقدّم للطالب سارة علي؛ رصيده 12.500 د.ل.", "amount"},
      {{{"student_id", poor}, {"amount", 1}},
       "validation",
       "المبلغ أكبر من الرصيد المقدّم للطالب خالد عمر؛ رصيده 0.000 د.ل.",
       "amount"},
      {{{"amount", 0}}, "validation", "اكتب مبلغاً أكبر من صفر.", "amount"},
      {{{"amount", -3}}, "validation", "اكتب مبلغاً أكبر من صفر.", "amount"},
      {{{"reason", "   "}}, "validation", "اكتب سبب ردّ الرصيد.", "reason"},
      {{{"method", "transfer"}, {"transfer_ref", " "}}, "validation", "اكتب رقم الحوالة أو مرجعها.", "transfer_ref"},
      {{{"student_id", "no-such-student"}, {"method", "cheque"}}, "not_found", "لم يُعثر على الطالب.", std::nullopt},
      {{{"method", "cheque"}}, "validation", "طريقة الدفع غير معروفة.", "method"},
      // An unknown method waits its turn: after the reason and the student, before the credit.
      {{{"method", "cheque"}, {"reason", " "}}, "validation", "اكتب سبب ردّ الرصيد.", "reason"},
      {{{"method", "Transfer"}}, "validation", "طريقة الدفع غير معروفة.", "method"},
      {{{"method", "cheque"}, {"amount", 12501}}, "validation", "طريقة الدفع غير معروفة.", "method"},
  };
  for (const Case& test : cases) expect_refusal(refund(test.change), test.code, test.message, test.field);

  // With every bank account inactive, a transfer refund is refused with no field.
  c.rows.exec("UPDATE money_account SET active = 0 WHERE kind = 'bank'");
  expect_refusal(refund({{"method", "transfer"}, {"transfer_ref", "TR-1"}}), "validation",
                 "لا يوجد حساب مصرفي مفعّل. أضف حساباً من «الحسابات النقدية».");
  Json rent = {{"category_id", "ec-rent"},
               {"amount", 10000},
               {"method", "cash"},
               {"money_account_id", "cash-main"},
               {"date", "2025-03-10"}};
  // The 10000 expense from cash-main leaves 2500 of the 12500 paid in. A full cash refund is then
  // refused on the till's balance, although the credit covers it.
  ASSERT_TRUE(c.call("expense_create", {{"input", rent}}).ok);
  expect_refusal(refund(), "validation", "المبلغ أكبر مما في «الخزينة»؛ فيها 2.500 د.ل فقط.", "amount");
  // Once the day is locked, even a 1000 refund is refused as period_locked, with no field.
  c.rows.lock_through("2025-03-10");
  expect_refusal(refund({{"amount", 1000}}), "period_locked", "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");

  // Every refusal came after the approval, whose rows stay; nothing else did.
  EXPECT_EQ(c.count("SELECT count(*) FROM approval WHERE action_key = 'credit.refund'"), 14);
  // The 14 approvals are the 11 cases plus the bank, till and locked refusals; each refusal left
  // its approval row behind. Not one refund row or refund document was written.
  EXPECT_EQ(c.count("SELECT count(*) FROM credit_refund") +
                c.count("SELECT count(*) FROM document WHERE doc_type = 'refund'"),
            0);
}

// An accountant without an approval gets needs_approval. The desk is refused as forbidden even
// with an approval, before any approval row exists. An accountant with one succeeds, recorded as
// requester with the boss as approver.
TEST_F(CreditRefundTest, ARefundAlwaysNeedsAManagersApproval) {
  ASSERT_TRUE(c.pay(sara, 12500).ok);
  c.as(c.accountant);
  expect_refusal(refund(), "needs_approval", "هذه العملية تحتاج موافقة المدير.");
  c.as(c.desk);
  expect_refusal(refund(Json::object(), c.manager_approval()), "forbidden", "ليست لديك صلاحية: استرداد رصيد طالب.");
  EXPECT_EQ(c.count("SELECT count(*) FROM approval"), 0);
  c.as(c.accountant);
  Reply reply = refund({{"amount", 2500}}, c.manager_approval("طلب وليّ الأمر"));
  ASSERT_TRUE(reply.ok) << reply;
  EXPECT_EQ(c.texts("SELECT requested_by || '|' || approved_by || '|' || reason FROM approval"),
            std::vector<std::string>{c.accountant + "|" + c.boss + "|طلب وليّ الأمر"});
  EXPECT_EQ(c.credit(sara), 10000);
}

}  // namespace
}  // namespace zuvo::test
