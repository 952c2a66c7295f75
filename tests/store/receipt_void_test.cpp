// Voiding receipts on a real database: the mirrored entry on the day of the void, the payment and
// its document voided once, dues reopened and held credit applied to them, spent credit taken
// back whole from the newest batches with the excess applied again, refunded credit refused,
// the cash box's funds, and a refusal leaving nothing behind.
#include "store/payments/receipt_void.h"

#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/payments/credit_refunds.h"
#include "store/payments/receipts.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/store/billing_fixture.h"

namespace zuvo::test {
namespace {

class ReceiptVoidTest : public BillingTest {
 protected:
  void SetUp() override {
    BillingTest::SetUp();
    pupil = student("سارة علي");
  }
  store::StoreResult<void> void_it(const std::string& payment_id, std::string reason = "خطأ في المبلغ") {
    return write([&](store::WriteTx& tx) {
      return store::void_receipt(tx, store::ReceiptVoid{payment_id, reason, approval});
    });
  }
  // A charge of `amount` for the student in a group of its own.
  void owe(std::int64_t amount, std::string_view due = "2025-03-01") {
    store::EnrollIn in = enroll_in(pupil, group("مجموعة " + std::to_string(++groups_), amount));
    in.first_due_date = std::string(due);
    ASSERT_TRUE(enroll(in));
  }
  std::string refund(std::int64_t amount, std::string method = "cash", std::optional<std::string> ref = {}) {
    auto done = write([&](store::WriteTx& tx) {
      return store::refund_student_credit(tx, approval,
                                          store::CreditRefundIn{pupil, core::Dirhams(amount), method, ref, "ردّ"});
    });
    EXPECT_TRUE(done) << done.error().display();
    return done ? done->id : std::string();
  }
  std::int64_t taken_back() {
    return count("SELECT count(*) FROM credit_application WHERE reversed_entry_id IS NOT NULL");
  }
  std::string pupil;

 private:
  int groups_ = 0;
};

TEST_F(ReceiptVoidTest, AVoidMirrorsThePaymentReopensItsDuesAndAppliesHeldCredit) {
  owe(90000);
  auto first = pay(pupil, 90000);
  auto extra = pay(pupil, 10000);  // nothing owed: credit
  ASSERT_TRUE(first && extra);
  set_clock(2025, 3, 12);
  ASSERT_TRUE(void_it(first->payment_id));

  EXPECT_EQ(texts("SELECT p.status || ' ' || d.status || ' ' || d.void_reason || ' ' || (d.void_approval_id = ?2) "
                  "FROM payment p JOIN document d ON d.id = p.document_id WHERE p.id = ?1",
                  {first->payment_id, approval}),
            std::vector<std::string>{"void void خطأ في المبلغ 1"});
  const std::string reversal = texts("SELECT void_entry_id FROM payment WHERE id = ?1", {first->payment_id}).at(0);
  EXPECT_EQ(entry_lines(reversal), (std::vector<std::string>{"1100 0 90000", "1300 90000 0"}));
  EXPECT_EQ(texts("SELECT kind || ' ' || memo_ar || ' ' || business_date || ' ' || (approval_id = ?2) || ' ' || "
                  "(reverses_entry_id = (SELECT journal_entry_id FROM payment WHERE id = ?3)) FROM journal_entry "
                  "WHERE id = ?1",
                  {reversal, approval, first->payment_id}),
            std::vector<std::string>{"reversal إلغاء: خطأ في المبلغ 2025-03-12 1 1"});
  // The dues it settled are open again and the held credit went to them at once.
  EXPECT_EQ(open_dues(pupil), 80000);
  EXPECT_EQ(credit(pupil), 0);
  EXPECT_EQ(texts("SELECT summary_ar || ' ' || (approval_id = ?1) FROM activity_log WHERE action = 'payment.void'",
                  {approval}),
            std::vector<std::string>{"إلغاء الإيصال A-000001 (90.000 د.ل) للطالب سارة علي — خطأ في المبلغ 1"});
  EXPECT_EQ(texts("SELECT fields FROM change_journal WHERE entity = 'payment' AND op = 'void'"),
            std::vector<std::string>{R"({"reason":"خطأ في المبلغ"})"});
  auto view = store::load_receipt_view(db.store.conn, first->payment_id, day(2025, 3, 12));
  ASSERT_TRUE(view && *view);
  EXPECT_EQ((*view)->receipt.status, "void");
  EXPECT_EQ((*view)->receipt.amount_dh, 90000);
  EXPECT_EQ((*view)->balance_after, 80000);
  expect_books_balance();

  auto twice = void_it(first->payment_id);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().text(), "هذا الإيصال ملغى من قبل.");
  EXPECT_EQ(void_it("no-such-payment").error().text(), "لم يُعثر على الإيصال.");
}

TEST_F(ReceiptVoidTest, CreditStillHeldIsSimplyTakenAway) {
  auto paid = pay(pupil, 50000);
  ASSERT_TRUE(paid);
  ASSERT_TRUE(void_it(paid->payment_id));
  EXPECT_EQ(credit(pupil), 0);
  EXPECT_EQ(count("SELECT count(*) FROM journal_entry WHERE kind = 'reversal'"), 1);
  expect_books_balance();
}

TEST_F(ReceiptVoidTest, SpentCreditComesBackFromTheNewestBatchesWholeAndTheExcessIsAppliedAgain) {
  auto older = pay(pupil, 50000);
  auto newer = pay(pupil, 50000);
  ASSERT_TRUE(older && newer);
  owe(30000, "2025-03-01");  // batch 1: 30000 of credit
  owe(45000, "2025-03-02");  // batch 2: 45000 of credit
  ASSERT_EQ(credit(pupil), 25000);
  const std::string batch_two =
      texts("SELECT journal_entry_id FROM credit_application ORDER BY rowid DESC LIMIT 1").at(0);

  // The voided payment created 50000 of credit; the student holds 25000, so 25000 must come back.
  ASSERT_TRUE(void_it(newer->payment_id));
  EXPECT_EQ(count("SELECT count(*) FROM credit_application WHERE reversed_entry_id IS NOT NULL "
                  "AND journal_entry_id = ?1",
                  {batch_two}),
            1);
  EXPECT_EQ(taken_back(), 1);  // the older batch stays applied
  const std::string back =
      texts("SELECT reversed_entry_id FROM credit_application WHERE journal_entry_id = ?1", {batch_two}).at(0);
  EXPECT_EQ(entry_lines(back), (std::vector<std::string>{"2200 0 45000", "1300 45000 0"}));
  EXPECT_EQ(texts("SELECT memo_ar FROM journal_entry WHERE id = ?1", {back}),
            std::vector<std::string>{"استرداد رصيد مقدّم بعد إلغاء الإيصال الذي أنشأه"});
  // 45000 came back, the payment took 50000 away: the 20000 left settles the oldest open due again.
  EXPECT_EQ(credit(pupil), 0);
  EXPECT_EQ(open_dues(pupil), 25000);
  EXPECT_EQ(
      count("SELECT amount_dh FROM credit_application WHERE reversed_entry_id IS NULL ORDER BY rowid DESC LIMIT 1"),
      20000);
  expect_books_balance();
}

TEST_F(ReceiptVoidTest, CreditRefundedToTheStudentCannotBeTakenBackUnlessLaterBatchesCoverIt) {
  auto paid = pay(pupil, 50000, "transfer", "T-1");  // a bank account: no funds check in the way
  ASSERT_TRUE(paid);
  refund(50000, "transfer", "T-2");
  const std::int64_t journal = count("SELECT count(*) FROM change_journal");
  auto refused = void_it(paid->payment_id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "لا يمكن إلغاء هذا الإيصال: الرصيد المقدّم الذي أنشأه رُدّ إلى الطالب.");
  EXPECT_EQ(count("SELECT count(*) FROM change_journal"), journal);

  // Another student's story: part refunded, but credit spent since covers what is missing.
  pupil = student("خالد عمر");
  auto first = pay(pupil, 50000);
  ASSERT_TRUE(first && pay(pupil, 50000));
  refund(20000);
  owe(80000);  // one batch of 80000 spends all the credit
  ASSERT_TRUE(void_it(first->payment_id));
  EXPECT_EQ(taken_back(), 1);
  EXPECT_EQ(credit(pupil), 0);
  EXPECT_EQ(open_dues(pupil), 50000);
  expect_books_balance();
}

TEST_F(ReceiptVoidTest, TheCashBoxMustHoldTheMoneyTodayAndAfter) {
  auto cash = pay(pupil, 50000);
  ASSERT_TRUE(cash);
  refund(30000);  // leaves the box 20000
  auto refused = void_it(cash->payment_id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "المبلغ أكبر مما في «الخزينة»؛ فيها 20.000 د.ل فقط.");

  // A bank account is not held to its balance: this void goes on to the credit check instead.
  pupil = student("خالد عمر");
  auto bank = pay(pupil, 50000, "transfer", "T-1");
  ASSERT_TRUE(bank);
  refund(30000, "transfer", "T-2");
  EXPECT_EQ(void_it(bank->payment_id).error().text(),
            "لا يمكن إلغاء هذا الإيصال: الرصيد المقدّم الذي أنشأه رُدّ إلى الطالب.");
}

TEST_F(ReceiptVoidTest, AReceiptOfAClosedDayIsVoidedOnAnOpenToday) {
  owe(10000);
  auto paid = pay(pupil, 10000);
  ASSERT_TRUE(paid);
  rows.lock_through("2025-03-10");
  EXPECT_EQ(void_it(paid->payment_id).error().text(), "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");
  set_clock(2025, 3, 11);
  ASSERT_TRUE(void_it(paid->payment_id));
  EXPECT_EQ(texts("SELECT business_date FROM journal_entry WHERE kind = 'reversal'"),
            std::vector<std::string>{"2025-03-11"});
  EXPECT_EQ(open_dues(pupil), 10000);
}

}  // namespace
}  // namespace zuvo::test
