// Credit refunds on a real database: the entry, the R-A- voucher and its payload, the row with
// its trimmed texts, the refusals in their order with their fields, the credit and the cash
// box's funds, and a refusal leaving nothing but what came before.
#include "store/payments/credit_refunds.h"

#include <gtest/gtest.h>

#include "store/write_tx.h"
#include "tests/store/billing_fixture.h"

namespace zuvo::test {
namespace {

// Fixture for credit refunds on the billing fixture: each test starts with one student whose id is
// kept in pupil, and every refund goes through the fixture's approval.
class CreditRefundsTest : public BillingTest {
 protected:
  void SetUp() override {
    BillingTest::SetUp();
    // The base set-up runs first, since student() writes its row through the base fixture.
    pupil = student("سارة علي");
  }
  // Runs refund_student_credit inside write() with the fixture's approval and returns its
  // StoreResult as is, so a test can read either the outcome or the refusal.
  store::StoreResult<store::CreditRefundOutcome> refund(store::CreditRefundIn in) {
    return write([&](store::WriteTx& tx) { return store::refund_student_credit(tx, approval, in); });
  }
  // Builds a request for pupil that defaults to a cash refund with no transfer reference and a set
  // reason, so each case states only what it changes. Amounts are integers; 12500 is shown as
  // 12.500 in the texts checked below.
  store::CreditRefundIn request(std::int64_t amount, std::string method = "cash",
                                std::optional<std::string> ref = std::nullopt, std::string reason = "سافر") {
    return store::CreditRefundIn{pupil, core::Dirhams(amount), std::move(method), std::move(ref), std::move(reason)};
  }
  std::string pupil;
};

TEST_F(CreditRefundsTest, TheWholeCreditIsPaidBackWithAVoucher) {
  // Two receipts of 6250 give the credit of 12500 that the refund below takes in full.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(pay(pupil, 6250));  // receipts do not advance the voucher number
  // The reference and the reason are padded with spaces; the row and payload checks below expect
  // "REF-1" and the reason without them.
  auto done = refund(request(12500, "cash", " REF-1 ", "  سافر  "));
  ASSERT_TRUE(done) << done.error().display();
  EXPECT_EQ(done->serial, "R-A-000001");
  EXPECT_EQ(done->student_name, "سارة علي");
  EXPECT_EQ(done->issued_at, "2025-03-10T08:00:00.000Z");
  // Refunding exactly the whole credit is accepted and leaves it at 0; one more is refused in the
  // next test.
  EXPECT_EQ(credit(pupil), 0);

  const std::string entry = texts("SELECT journal_entry_id FROM credit_refund").at(0);
  // Each line reads account, debit, credit: 2200 is debited and 1100 credited with the same 12500,
  // so the entry balances.
  EXPECT_EQ(entry_lines(entry), (std::vector<std::string>{"2200 12500 0", "1100 0 12500"}));
  // (approval_id = ?2) gives 1 when the entry carries the fixture's approval, so one text checks
  // the kind, the memo naming the student and the approval together.
  EXPECT_EQ(texts("SELECT kind || ' ' || memo_ar || ' ' || (approval_id = ?2) FROM journal_entry WHERE id = ?1",
                  {entry, approval}),
            std::vector<std::string>{"refund ردّ رصيد مقدّم إلى سارة علي 1"});
  EXPECT_EQ(texts("SELECT money_account_id || '|' || transfer_ref || '|' || reason || '|' || business_date || '|' || "
                  "created_by FROM credit_refund"),
            std::vector<std::string>{"cash-main|REF-1|سافر|2025-03-10|boss"});
  // The payload's keys come out sorted and hold the credit before and after, the account's name,
  // and the trimmed reference and reason.
  EXPECT_EQ(texts("SELECT d.payload FROM credit_refund r JOIN document d ON d.id = r.document_id"),
            std::vector<std::string>{
                R"({"amount_dh":12500,"credit_after_dh":0,"credit_before_dh":12500,)"
                R"("issued_at":"2025-03-10T08:00:00.000Z","method":"cash","money_account_name":"الخزينة",)"
                R"("reason":"سافر","student_name":"سارة علي","transfer_ref":"REF-1"})"});
  EXPECT_EQ(texts("SELECT summary_ar || ' ' || (approval_id = ?1) FROM activity_log WHERE action = 'credit.refund'",
                  {approval}),
            std::vector<std::string>{"ردّ 12.500 د.ل من الرصيد المقدّم إلى سارة علي — سند R-A-000001 — سافر 1"});
  // The change journal records only the amount and the serial for the refund row.
  EXPECT_EQ(texts("SELECT fields FROM change_journal WHERE entity = 'credit_refund'"),
            std::vector<std::string>{R"({"amount_dh":12500,"serial":"R-A-000001"})"});
  expect_books_balance();

  // A transfer payment and a transfer refund: the serial moves on to 000002, and the credited
  // account is 1200 rather than 1100, so the account follows the method.
  ASSERT_TRUE(pay(pupil, 1000, "transfer", "T"));
  auto second = refund(request(1000, "transfer", "T-9"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->serial, "R-A-000002");
  EXPECT_EQ(entry_lines(texts("SELECT journal_entry_id FROM credit_refund ORDER BY rowid DESC LIMIT 1").at(0)),
            (std::vector<std::string>{"2200 1000 0", "1200 0 1000"}));
}

TEST_F(CreditRefundsTest, RefusalsComeInOrderWithTheirFields) {
  ASSERT_TRUE(pay(pupil, 12500));
  // Counted after the payment, so the comparison at the end shows that the refusals added no
  // change_journal rows.
  const std::int64_t journal = count("SELECT count(*) FROM change_journal");
  // stranger pairs an unknown student with the unknown method "Cash"; being refused as not_found
  // shows the student is looked up before the method is checked.
  store::CreditRefundIn stranger = request(100, "Cash");
  stranger.student_id = "nobody";
  struct Case {
    const char* name;
    store::CreditRefundIn in;
    std::string text;
    std::optional<std::string> field;
    // Only the unknown student case overrides this with not_found.
    store::RefusalKind kind = store::RefusalKind::rule;
  };
  // The first case has a zero amount, a capitalised method and a blank reason at once and is
  // refused on amount, so amount comes before reason and method. The second, with a good amount,
  // is refused on reason ahead of its bad method.
  const Case cases[] = {
      {"nothing", request(0, "Cash", {}, " "), "اكتب مبلغاً أكبر من صفر.", "amount"},
      {"a blank reason", request(100, "Cash", {}, " \t"), "اكتب سبب ردّ الرصيد.", "reason"},
      {"a transfer without reference", request(100, "transfer", "  "), "اكتب رقم الحوالة أو مرجعها.", "transfer_ref"},
      {"the student before the method", stranger, "لم يُعثر على الطالب.", std::nullopt, store::RefusalKind::not_found},
      {"a method in capitals", request(100, "Cash"), "طريقة الدفع غير معروفة.", "method"},
      {"one dirham above the credit", request(12501), "المبلغ أكبر من الرصيد المقدّم للطالب سارة علي؛ رصيده 12.500 د.ل.",
       "amount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto refused = refund(c.in);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), c.text);
    EXPECT_EQ(refused.error().field(), c.field);
    EXPECT_EQ(refused.error().refusal(), c.kind);
  }
  // With every bank account inactive, a transfer has no account to draw on; that refusal carries
  // no field.
  exec("UPDATE money_account SET active = 0 WHERE kind = 'bank'");
  auto no_bank = refund(request(100, "transfer", "T"));
  EXPECT_EQ(no_bank.error().text(), "لا يوجد حساب مصرفي مفعّل. أضف حساباً من «الحسابات النقدية».");
  EXPECT_EQ(no_bank.error().field(), std::nullopt);
  EXPECT_EQ(count("SELECT count(*) FROM change_journal"), journal);

  const std::string empty = student("خالد عمر");
  store::CreditRefundIn none = request(1);
  none.student_id = empty;
  // A student with no credit is refused for a refund of 1, and the text shows the balance as
  // 0.000.
  EXPECT_EQ(refund(none).error().text(), "المبلغ أكبر من الرصيد المقدّم للطالب خالد عمر؛ رصيده 0.000 د.ل.");
}

TEST_F(CreditRefundsTest, TheCashBoxMustHoldTheRefund) {
  ASSERT_TRUE(pay(pupil, 30000, "transfer", "T"));  // the credit is in the bank, the box is empty
  const std::int64_t journal = count("SELECT count(*) FROM change_journal");
  // The credit of 30000 covers 20000, but a cash refund draws on the cash box, which holds nothing
  // because the payment went to the bank.
  auto refused = refund(request(20000));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "المبلغ أكبر مما في «الخزينة»؛ فيها 0.000 د.ل فقط.");
  EXPECT_EQ(refused.error().field(), "amount");
  EXPECT_EQ(count("SELECT count(*) FROM change_journal"), journal);
  // No refund series row exists, so the refusal came before any voucher number was taken.
  EXPECT_EQ(count("SELECT count(*) FROM doc_series WHERE doc_type = 'refund'"), 0);

  // Locking through the fixture's day refuses even a refund that would otherwise pass.
  rows.lock_through("2025-03-10");
  EXPECT_EQ(refund(request(100, "transfer", "T")).error().text(), "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");
}

}  // namespace
}  // namespace zuvo::test
