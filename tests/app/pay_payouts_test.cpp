// Payouts through the dispatcher: limited to what the person is owed, numbered P-A-000001 on in
// their own series, posted Dr 2100 / Cr the cash box or the bank, read back as the voucher; every
// refusal with its code and field, and a locked day that uses up no voucher number.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "tests/app/pay_fixture.h"

namespace zuvo::test {
namespace {

using Strings = std::vector<std::string>;

// Each test starts with an instructor owed 20000 through a manual adjustment and a cash box opened
// with 8000 on 2025-03-01.
class PayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    // The default rule is percent_collected at 0, so everything owed comes from the adjustment on
    // the next line.
    teacher = c.instructor("باسم");
    ASSERT_TRUE(c.adjust(teacher, 20000).ok);
    // This opening balance is what caps cash payouts, as the 8001 case shows.
    ASSERT_TRUE(c.ok("opening_balance_set",
                     {{"input", {{"money_account_id", "cash-main"}, {"amount", 8000}, {"date", "2025-03-01"}}}})
                    .ok);
  }

  // Declared before `teacher` and built with the date before SetUp runs, so SetUp already works on
  // 2025-03-10.
  PayCenter c{"2025-03-10"};
  std::string teacher;
};

TEST_F(PayoutTest, PaysUpToWhatIsOwedWithNumberedVouchers) {
  Reply first = c.payout(teacher, 5000, "cash", {{"transfer_ref", " R-1 "}, {"note", "  "}, {"extra", 1}});
  ASSERT_TRUE(first.ok) << first;
  const std::string id = first.json["id"];
  const std::string paid_at = first.json["paid_at"];
  // owed_before 20000 minus the 5000 paid gives owed_after 15000.
  EXPECT_EQ(first.text, R"({"amount":5000,"id":")" + id + R"(","instructor_id":")" + teacher +
                            R"(","instructor_name":"باسم","issued_by_name":"مدير المركز","method":"cash","note":null,)"
                            R"("owed_after":15000,"owed_before":20000,"paid_at":")" +
                            paid_at + R"(","serial":"P-A-000001","status":"valid","transfer_ref":"R-1"})");
  // Reading the voucher back gives byte-identical text.
  EXPECT_EQ(c.call("payout_get", {{"id", id}}).text, first.text);
  // Debit 2100 with no money account, credit 1100 on cash-main, in line order.
  EXPECT_EQ(c.app.texts("SELECT l.account_code || ':' || l.debit_dh || ':' || l.credit_dh || ':' || "
                        "coalesce(l.money_account_id, '-') FROM journal_line l JOIN payout p ON p.journal_entry_id = "
                        "l.entry_id ORDER BY l.line_no"),
            (Strings{"2100:5000:0:-", "1100:0:5000:cash-main"}));

  // By transfer (the bank is not measured, unlike the cash box): one dirham more than owed is
  // refused, showing what is owed; all of it is paid.
  expect_refusal(c.payout(teacher, 15001, "transfer", {{"transfer_ref", "TR-8"}}), "validation",
                 "المبلغ أكبر من المستحق للمدرّب باسم؛ المستحق الآن 15.000 د.ل.", "amount");
  // Exactly what is owed passes where 15001 failed. It takes the next number in the same series,
  // even though it is paid by transfer.
  Reply rest = c.payout(teacher, 15000, "transfer", {{"transfer_ref", "TR-9"}});
  ASSERT_TRUE(rest.ok) << rest;
  EXPECT_EQ(rest.json["serial"], "P-A-000002");
  EXPECT_EQ(rest.json["owed_after"], 0);
  // Once nothing is owed, even 1 is refused, with a different message from the over-the-limit
  // case.
  expect_refusal(c.payout(teacher, 1), "validation", "لا يوجد مبلغ مستحق للمدرّب باسم الآن.", "amount");

  EXPECT_EQ(c.owed(teacher), 0);
  EXPECT_EQ(c.owed_in_ledger(teacher), 0);
  // The cash box: 8000 opened minus 5000 paid is 3000. The bank goes to -15000 because it is not
  // held to its balance.
  EXPECT_EQ(c.balance_of("cash-main"), 3000);
  EXPECT_EQ(c.balance_of("bank-main"), -15000);
  EXPECT_EQ(
      c.app.texts("SELECT action || ' ' || summary_ar FROM activity_log WHERE action = 'payout' ORDER BY rowid"),
      (Strings{"payout صرف 5.000 للمدرّب باسم — سند P-A-000001", "payout صرف 15.000 للمدرّب باسم — سند P-A-000002"}));
}

TEST_F(PayoutTest, RefusalsNameTheirFieldAndUseNoVoucherNumber) {
  // A staff member who has earned nothing gives the "nothing owed" case its person.
  const std::string clerk = c.staff("أمل");
  struct Case {
    const char* what;
    std::string person;
    std::int64_t amount;
    const char* method;
    Json extra;
    const char* code;
    const char* message;
    std::optional<std::string> field;
  };
  // Several cases show the order of checks. An amount of -5 with method "CASH" is refused for the
  // amount, so the amount is checked first. "Transfer" for an unknown person is refused for the
  // method, so the method is checked before the person. "bank" is an account kind, not a method.
  const Case cases[] = {
      {"zero", teacher, 0, "cash", Json::object(), "validation", "اكتب مبلغاً أكبر من صفر.", "amount"},
      {"zero before the method", teacher, -5, "CASH", Json::object(), "validation", "اكتب مبلغاً أكبر من صفر.",
       "amount"},
      {"above the limit", teacher, 1'000'000'000'001, "cash", Json::object(), "validation", "المبلغ غير صالح.",
       "amount"},
      {"transfer without reference",
       teacher,
       100,
       "transfer",
       {{"transfer_ref", "   "}},
       "validation",
       "اكتب رقم الحوالة أو مرجعها.",
       "transfer_ref"},
      {"method in capitals", teacher, 100, "CASH", Json::object(), "validation", "طريقة الصرف غير معروفة.", "method"},
      {"the account kind", teacher, 100, "bank", Json::object(), "validation", "طريقة الصرف غير معروفة.", "method"},
      {"the method before the person", "nobody", 100, "Transfer", Json::object(), "validation",
       "طريقة الصرف غير معروفة.", "method"},
      {"nobody", "nobody", 100, "cash", Json::object(), "not_found", "لم يُعثر على المدرّب.", "instructor_id"},
      {"more than the box holds", teacher, 8001, "cash", Json::object(), "validation",
       "المبلغ أكبر مما في «الخزينة»؛ فيها 8.000 د.ل فقط.", "amount"},
      {"nothing owed to staff", clerk, 100, "cash", Json::object(), "validation", "لا يوجد مبلغ مستحق للموظف أمل الآن.",
       "amount"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    expect_refusal(c.payout(k.person, k.amount, k.method, k.extra), k.code, k.message, k.field);
  }

  // Locking through today makes any payout dated now a period_locked refusal.
  c.with_rows([](PayRows& rows) { rows.lock_through("2025-03-10"); });
  expect_refusal(c.payout(teacher, 100), "period_locked", "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");
  // The locked refusal left neither a payout nor a document row behind.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM payout"), 0);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM document WHERE doc_type = 'payout'"), 0);

  c.set_today("2025-03-11");
  // After all these refusals the first real payout still gets P-A-000001, so no refusal used up a
  // number.
  EXPECT_EQ(c.payout(teacher, 100).json["serial"], "P-A-000001");
}

TEST_F(PayoutTest, VouchersAreReadByThoseWhoMayViewOrPay) {
  const std::string id = c.payout(teacher, 100).json.value("id", "");
  expect_refusal(c.call("payout_get", {{"id", "nobody"}}), "not_found", "لم يُعثر على سند الصرف.");

  // A receptionist granted pay.payout by override can both read vouchers and pay.
  sign_in_as(c.app, add_staff(c.app, "payer", core::Role::receptionist, {.overrides = R"({"pay.payout":true})"}));
  EXPECT_TRUE(c.call("payout_get", {{"id", id}}).ok);
  EXPECT_TRUE(c.payout(teacher, 100).ok);
  // A plain receptionist is refused both. Reading names the view permission, paying names the
  // payout permission.
  sign_in_as(c.app, add_staff(c.app, "desk", core::Role::receptionist));
  expect_refusal(c.call("payout_get", {{"id", id}}), "forbidden", "ليست لديك صلاحية: عرض المستحقات وكشوف الحساب.");
  expect_refusal(c.payout(teacher, 100), "forbidden", "ليست لديك صلاحية: صرف الأجور والرواتب.");
}

}  // namespace
}  // namespace zuvo::test
