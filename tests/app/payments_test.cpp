// Payments through the dispatcher: the preview of an amount over the open dues, the payment
// spread oldest due first with the last share partial and the rest kept as advance credit, the
// credit applied to every later charge, the pay earned on money collected, and every refusal.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "tests/app/billing_center.h"

namespace zuvo::test {
namespace {

class PaymentTest : public testing::Test {
 protected:
  // Enrols Sara into a fixed-price group of `price` split in `count` from `first_due`.
  std::string owe(std::int64_t price, int count, std::string_view first_due, std::string name = "المسائية") {
    // Builds the enrollment for a new fixed-price group, then switches it to equal installments
    // starting at `first_due`.
    Json input = BillingCenter::enrollment(sara, c.group({.name = std::move(name), .price_dh = price}));
    input.update({{"plan", "equal_installments"}, {"installments_count", count}, {"first_due_date", first_due}});
    return c.enrolled(input);
  }
  Reply preview(std::string_view student_id, const Json& amount) {
    // The preview takes its student as "studentId", unlike payment_commit's "student_id".
    return c.call("payment_preview", {{"studentId", student_id}, {"amount", amount}});
  }
  std::vector<std::string> labels() {
    // Ordered by due date, then id, which is the oldest-first order in which payments are spread,
    // so label[i] is the i-th share.
    return c.texts("SELECT label_ar FROM installment WHERE student_id = ?1 ORDER BY due_date, id", {sara});
  }

  BillingCenter c;
  // Declared after `c` so the center exists when Sara is added.
  std::string sara = c.student("سارة علي");
};

TEST_F(PaymentTest, APaymentSettlesTheOldestDuesFirstAndKeepsTheRestAsCredit) {
  // 90000 in three installments of 30000 each.
  owe(90000, 3, "2025-01-05");
  const std::vector<std::string> label = labels();

  Reply first = c.pay(sara, 45000);
  ASSERT_TRUE(first.ok) << first;
  EXPECT_EQ(first.json["serial"], "A-000001");
  EXPECT_EQ(first.json["allocations"],
            (Json{{{"amount", 30000}, {"label", label[0]}}, {{"amount", 15000}, {"label", label[1]}}}));
  EXPECT_EQ(first.json["description"], label[0] + "، " + label[1]);
  EXPECT_EQ(first.json["credit_added"], 0);
  // 90000 owed minus 45000 paid leaves 45000.
  EXPECT_EQ(first.json["balance_after"], 45000);
  const std::string entry = c.texts("SELECT journal_entry_id FROM payment ORDER BY rowid").at(0);
  // Cash in on 1100, receivable 1300 reduced by the full amount, because all of it went to dues.
  EXPECT_EQ(c.entry_lines(entry), (std::vector<std::string>{"1100 45000 0", "1300 0 45000"}));
  EXPECT_EQ(c.texts("SELECT summary_ar FROM activity_log WHERE action = 'payment'"),
            std::vector<std::string>{"قبض 45.000 من سارة علي — إيصال A-000001"});

  Reply second = c.pay(sara, 50000, "transfer", "TR-77");
  ASSERT_TRUE(second.ok) << second;
  EXPECT_EQ(second.json["serial"], "A-000002");
  // 15000 finishes the second installment and 30000 clears the third. The remaining 5000 of the
  // 50000 becomes credit, so the balance is -5000.
  EXPECT_EQ(second.json["allocations"],
            (Json{{{"amount", 15000}, {"label", label[1]}}, {{"amount", 30000}, {"label", label[2]}}}));
  EXPECT_EQ(second.json["credit_added"], 5000);
  EXPECT_EQ(second.json["balance_after"], -5000);
  const std::string entry2 = c.texts("SELECT journal_entry_id FROM payment ORDER BY rowid").at(1);
  // A transfer debits the bank account 1200. The credit is split between the dues on 1300 and the
  // advance credit on 2200.
  EXPECT_EQ(c.entry_lines(entry2), (std::vector<std::string>{"1200 50000 0", "1300 0 45000", "2200 0 5000"}));
  EXPECT_EQ(c.texts("SELECT money_account_id FROM journal_line WHERE entry_id = ?1 AND account_code = 1200", {entry2}),
            std::vector<std::string>{"bank-main"});

  // Nothing owed: the whole payment is advance credit, described as such.
  Reply third = c.pay(sara, 7000);
  ASSERT_TRUE(third.ok) << third;
  EXPECT_EQ(third.json["allocations"], Json::array());
  EXPECT_EQ(third.json["description"], "رصيد مقدّم");
  EXPECT_EQ(third.json["credit_added"], 7000);
  // 5000 left from the second payment plus this 7000 gives 12000 of credit.
  EXPECT_EQ(c.credit(sara), 12000);
  c.expect_books_balance();
}

TEST_F(PaymentTest, AdvanceCreditIsAppliedToEveryChargeAsItIsRaised) {
  ASSERT_TRUE(c.pay(sara, 20000).ok);
  // The 20000 paid beforehand is used up on the first 25000, leaving 5000 of it plus the second
  // 25000 open: 30000.
  owe(50000, 2, "2025-03-01");  // 25000 twice
  EXPECT_EQ(c.credit(sara), 0);
  EXPECT_EQ(c.open_dues(sara), 30000);
  EXPECT_EQ(c.texts("SELECT i.seq || ':' || a.amount_dh FROM credit_application a JOIN installment i "
                    "ON i.id = a.installment_id ORDER BY i.seq"),
            (std::vector<std::string>{"1:20000"}));
  const std::string batch = c.texts("SELECT id FROM journal_entry WHERE kind = 'credit_apply'").at(0);
  // Applying credit moves it from 2200 onto the receivable 1300.
  EXPECT_EQ(c.entry_lines(batch), (std::vector<std::string>{"2200 20000 0", "1300 0 20000"}));
  EXPECT_EQ(c.texts("SELECT summary_ar FROM activity_log WHERE action = 'credit.apply'"),
            std::vector<std::string>{"تسوية 20.000 د.ل من الرصيد المقدّم لـسارة علي"});

  // The payment that follows starts where the credit stopped.
  Reply paid = c.pay(sara, 10000);
  ASSERT_TRUE(paid.ok) << paid;
  // 5000 finishes installment 1, then 5000 goes into installment 2.
  EXPECT_EQ(paid.json["allocations"][0]["amount"], 5000);
  EXPECT_EQ(paid.json["allocations"][1]["amount"], 5000);
  c.expect_books_balance();
}

TEST_F(PaymentTest, ThePreviewShowsWhatThePaymentWillDo) {
  owe(60000, 2, "2025-02-20");  // 30000 overdue, 30000 due next month
  const std::vector<std::string> label = labels();
  const std::vector<std::string> ids =
      c.texts("SELECT id FROM installment WHERE student_id = ?1 ORDER BY due_date", {sara});
  Reply reply = preview(sara, 40000);
  ASSERT_TRUE(reply.ok) << reply;
  EXPECT_EQ(
      reply.json,
      (Json{
          {"allocations",
           {{{"amount", 30000}, {"charge_id", ids[0]}, {"label", label[0]}},
            {{"amount", 10000}, {"charge_id", ids[1]}, {"label", label[1]}}}},
          {"balance_after", -10000},
          {"credit_added", 0},
          {"open_charges",
           {{{"due_date", "2025-02-20"},
             {"id", ids[0]},
             {"label", label[0]},
             {"remaining", 30000},
             {"state", "overdue"}},
            {{"due_date", "2025-03-20"}, {"id", ids[1]}, {"label", label[1]}, {"remaining", 30000}, {"state", "due"}}}},
          {"student_balance", 30000}}));

  // A zero amount is accepted by the preview: no shares, the balance unchanged and both charges
  // still listed.
  Reply nothing = preview(sara, 0);
  EXPECT_EQ(nothing.json["allocations"], Json::array());
  EXPECT_EQ(nothing.json["credit_added"], 0);
  EXPECT_EQ(nothing.json["balance_after"], 30000);
  EXPECT_EQ(nothing.json["open_charges"].size(), 2u);

  // An unknown student is not refused. The whole amount previews as credit on a balance of 0.
  Reply stranger = preview("no-such-student", 1000);
  EXPECT_EQ(stranger.json, (Json{{"allocations", Json::array()},
                                 {"balance_after", -1000},
                                 {"credit_added", 1000},
                                 {"open_charges", Json::array()},
                                 {"student_balance", 0}}));

  // A due on today is due, not overdue; the payment then does what the preview said.
  const std::string khaled = c.student("خالد عمر");
  c.enroll(BillingCenter::enrollment(khaled, c.group({.name = "اليوم", .price_dh = 8000})));
  EXPECT_EQ(preview(khaled, 9000).json["open_charges"][0]["state"], "due");
  Reply promised = preview(sara, 45000);
  Reply paid = c.pay(sara, 45000);
  // Paying right after the preview spreads the money into the same two shares it promised.
  ASSERT_TRUE(paid.ok);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(paid.json["allocations"][i]["amount"], promised.json["allocations"][i]["amount"]);
  }

  for (const Json& bad : {Json(-1), Json(12.5), Json("100"), Json(nullptr)}) {
    Reply refused = preview(sara, bad);
    EXPECT_FALSE(refused.ok) << bad;
    EXPECT_TRUE(refused.json.is_string()) << refused;
  }
  c.as(add_staff(c.app, "none", core::Role::receptionist, {.overrides = R"({"payments.take":false})"}));
  // Without payments.take the preview is refused too, not only the payment.
  expect_refusal(preview(sara, 0), "forbidden", "ليست لديك صلاحية: قبض دفعة من طالب.");
}

TEST_F(PaymentTest, EveryRefusalNamesItsFieldAndNumbersNothing) {
  // A single installment of 30000, so each case below has something owed.
  owe(30000, 1, "2025-03-01");
  struct Case {
    Json input;
    std::string_view code;
    std::string_view message;
    std::optional<std::string> field;
  };
  const Case cases[] = {
      {{{"amount", 0}}, "validation", "اكتب مبلغاً أكبر من صفر.", "amount"},
      {{{"amount", -5}}, "validation", "اكتب مبلغاً أكبر من صفر.", "amount"},
      {{{"method", "transfer"}, {"transfer_ref", "   "}}, "validation", "اكتب رقم الحوالة أو مرجعها.", "transfer_ref"},
      {{{"method", "transfer"}}, "validation", "اكتب رقم الحوالة أو مرجعها.", "transfer_ref"},
      {{{"method", "Cash"}}, "validation", "طريقة الدفع غير معروفة.", std::nullopt},
      {{{"student_id", "no-such-student"}}, "validation", "لم يُعثر على الطالب.", std::nullopt},
      // An unknown method waits its turn: after the amount, before the reference and the student.
      {{{"method", "Cash"}, {"amount", 0}}, "validation", "اكتب مبلغاً أكبر من صفر.", "amount"},
      {{{"method", "Transfer"}}, "validation", "طريقة الدفع غير معروفة.", std::nullopt},
      {{{"method", "bogus"}, {"student_id", "no-such-student"}}, "validation", "طريقة الدفع غير معروفة.", std::nullopt},
      {{{"method", "cash\u0001"}, {"amount", 0}}, "validation", "النص يحتوي على رموز تحكم غير مسموح بها.", "method"},
  };
  for (const Case& test : cases) {
    // A passing input that each case overrides.
    Json input = {{"student_id", sara}, {"amount", 10000}, {"method", "cash"}};
    input.update(test.input);
    expect_refusal(c.call("payment_commit", {{"input", input}}), test.code, test.message, test.field);
  }
  // With every money account inactive, a transfer finds no bank and cash finds no box.
  c.rows.exec("UPDATE money_account SET active = 0");
  expect_refusal(c.pay(sara, 1000, "transfer", "TR-1"), "validation",
                 "لا يوجد حساب مصرفي مفعّل. أضف حساباً من «الحسابات النقدية».");
  expect_refusal(c.pay(sara, 1000), "validation", "لا توجد خزينة مفعّلة.");
  c.rows.exec("UPDATE money_account SET active = 1");
  c.rows.lock_through("2025-03-10");
  expect_refusal(c.pay(sara, 1000), "period_locked", "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");
  // The sum is 0, so no refused payment left a payment, a document or even a numbering series
  // behind.
  EXPECT_EQ(c.count("SELECT count(*) FROM payment") + c.count("SELECT count(*) FROM document") +
                c.count("SELECT count(*) FROM doc_series"),
            0);

  // A fractional amount, a missing method and an array input are all refused as plain strings.
  for (const Json& input : {Json{{"student_id", sara}, {"amount", 12.5}, {"method", "cash"}},
                            Json{{"student_id", sara}, {"amount", 100}}, Json::array({sara, 100})}) {
    Reply refused = c.call("payment_commit", {{"input", input}});
    EXPECT_FALSE(refused.ok) << input;
    EXPECT_TRUE(refused.json.is_string()) << refused;
  }
}

TEST_F(PaymentTest, MoneyCollectedEarnsAPercentCollectedInstructorHisShare) {
  // 4000 basis points is 40%, on the scale where 10000 is 100%.
  const std::string teacher = c.instructor(R"({"kind":"percent_collected","percent_bp":4000})");
  const std::string book = c.rows.fee_item("كتاب", 1000);
  Json input =
      BillingCenter::enrollment(sara, c.group({.name = "مع مدرّب", .price_dh = 1234, .instructor_id = teacher}));
  input["first_due_date"] = "2025-03-01";
  input["fee_items"] = {{{"fee_item_id", book}, {"qty", 1}}};
  ASSERT_TRUE(c.enroll(input).ok);
  // 2234 pays both the group's 1234 and the 1000 book fee.
  Reply paid = c.pay(sara, 2234);
  ASSERT_TRUE(paid.ok) << paid;
  // 40 % of 1234 is 493.6; the fee's 1000 earns nothing.
  EXPECT_EQ(c.texts("SELECT source || '|' || amount_dh || '|' || description_ar FROM instructor_earning"),
            std::vector<std::string>{"payment|494|40% من دفعة الإيصال A-000001 — سارة علي"});
  c.expect_books_balance();
}

}  // namespace
}  // namespace zuvo::test
