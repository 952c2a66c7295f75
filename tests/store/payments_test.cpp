// Payments on a real database: allocation oldest due first with a partial last share, the
// entry's lines, the receipt's number and payload, the older credit applied afterwards, the
// refusals with their fields, a locked day giving its number back, a payment near midnight, and
// the preview that writes nothing.
#include "store/payments/payments.h"

#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/payments/receipts.h"
#include "store/posting.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/store/billing_fixture.h"

namespace zuvo::test {
namespace {

// Every test starts with one student and one group priced at 90000.
class PaymentsTest : public BillingTest {
 protected:
  void SetUp() override {
    BillingTest::SetUp();
    pupil = student("سارة علي");
    g = group("مسائي", 90000);
  }
  // Three dues of 30000 on the 5th of January, February and March 2025.
  void owe_three_months() {
    // 90000 split into equal installments gives the three 30000 dues described above.
    store::EnrollIn in = enroll_in(pupil, g);
    in.plan = "equal_installments";
    in.first_due_date = "2025-01-05";
    ASSERT_TRUE(enroll(in));
  }
  // at(0) throws when the payment has no row, which fails the test.
  std::string payment_entry(const std::string& payment_id) {
    return texts("SELECT journal_entry_id FROM payment WHERE id = ?1", {payment_id}).at(0);
  }
  std::string pupil;
  std::string g;
};

TEST_F(PaymentsTest, OldestDueFirstTheLastShareIsPartial) {
  owe_three_months();
  // 45000 pays the January due in full, then 15000 of February; March is untouched.
  auto paid = pay(pupil, 45000);
  ASSERT_TRUE(paid) << paid.error().display();
  EXPECT_EQ(paid->receipt_no, "A-000001");
  EXPECT_EQ(paid->credit_dh, 0);
  ASSERT_EQ(paid->allocations.size(), 2u);
  EXPECT_EQ(paid->allocations[0].label, "إنجليزي — مسائي · القسط 1 من 3");
  EXPECT_EQ(paid->allocations[1].amount_dh, 15000);
  EXPECT_EQ(texts("SELECT due_date || ' ' || paid_dh FROM installment_status ORDER BY due_date"),
            (std::vector<std::string>{"2025-01-05 30000", "2025-02-05 15000", "2025-03-05 0"}));
  // The payment debits 1100 for cash and credits the dues account 1300 by the same 45000.
  EXPECT_EQ(entry_lines(payment_entry(paid->payment_id)), (std::vector<std::string>{"1100 45000 0", "1300 0 45000"}));
  EXPECT_EQ(texts("SELECT d.payload FROM payment p JOIN document d ON d.id = p.document_id"),
            std::vector<std::string>{
                R"({"allocations":[{"amount_dh":30000,"label":"إنجليزي — مسائي · القسط 1 من 3"},)"
                R"({"amount_dh":15000,"label":"إنجليزي — مسائي · القسط 2 من 3"}],"amount_dh":45000,"credit_dh":0,)"
                R"("method":"cash","student_name":"سارة علي","transfer_ref":null})"});
  EXPECT_EQ(texts("SELECT summary_ar FROM activity_log WHERE action = 'payment'"),
            std::vector<std::string>{"قبض 45.000 من سارة علي — إيصال A-000001"});
  EXPECT_EQ(texts("SELECT method || ' ' || money_account_id || ' ' || issued_by || ' ' || received_at FROM payment"),
            std::vector<std::string>{"cash cash-main boss 2025-03-10T08:00:00.000Z"});

  // 15000 plus 30000 settles the rest, and the 5000 left over becomes credit on a third line,
  // 2200.
  auto rest = pay(pupil, 50000);  // pays what is left and overpays: all three lines
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->receipt_no, "A-000002");
  EXPECT_EQ(rest->credit_dh, 5000);
  EXPECT_EQ(entry_lines(payment_entry(rest->payment_id)),
            (std::vector<std::string>{"1100 50000 0", "1300 0 45000", "2200 0 5000"}));
  expect_books_balance();
}

TEST_F(PaymentsTest, WithNothingDueTheWholeAmountBecomesCredit) {
  // With the transfer method the debit moves to 1200, the whole amount is credited to 2200, and
  // the reference is stored with its spaces.
  auto paid = pay(pupil, 50000, "transfer", " TR-77 ");
  ASSERT_TRUE(paid) << paid.error().display();
  EXPECT_TRUE(paid->allocations.empty());
  EXPECT_EQ(paid->credit_dh, 50000);
  EXPECT_EQ(entry_lines(payment_entry(paid->payment_id)), (std::vector<std::string>{"1200 50000 0", "2200 0 50000"}));
  EXPECT_EQ(texts("SELECT money_account_id || '|' || transfer_ref FROM payment"),
            std::vector<std::string>{"bank-main| TR-77 "});  // the reference is kept as typed
  EXPECT_EQ(texts("SELECT d.payload FROM payment p JOIN document d ON d.id = p.document_id"),
            std::vector<std::string>{R"({"allocations":[],"amount_dh":50000,"credit_dh":50000,"method":"transfer",)"
                                     R"("student_name":"سارة علي","transfer_ref":" TR-77 "})"});
  EXPECT_EQ(count("SELECT count(*) FROM credit_application"), 0);
}

TEST_F(PaymentsTest, OlderCreditSettlesWhatThePaymentLeavesOpenInItsOwnEntry) {
  // Nothing is owed yet, so all 20000 becomes credit.
  ASSERT_TRUE(pay(pupil, 20000));  // credit before anything was owed
  exec(
      "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, enrolled_on, created_at) "
      "VALUES ('e1', ?1, ?2, 'fixed', 100000, '2025-01-05', 't')",
      {pupil, g});
  // The dues are raised without the credit step, as if the credit had come later.
  auto tx = store::begin_write(db.store, std::string("boss"));
  ASSERT_TRUE(tx);
  std::vector<core::JournalLine> lines = {
      core::JournalLine{.student_id = pupil, .debit_dh = core::Dirhams(100000), .account = 1300},
      core::JournalLine{.student_id = pupil, .credit_dh = core::Dirhams(100000), .account = 4100}};
  auto entry = store::post_entry(*tx, core::EntryKind::charge, "رسوم", lines, day(2025, 3, 10), std::nullopt);
  ASSERT_TRUE(entry);
  ASSERT_TRUE(
      store::exec_journaled(*tx,
                            "INSERT INTO charge(id, student_id, enrollment_id, kind, label_ar, gross_dh, net_dh, "
                            "journal_entry_id, created_at) VALUES ('c1', ?1, 'e1', 'course', 'رسوم', 100000, "
                            "100000, ?2, 't')",
                            {pupil, entry->id}, "charge", "c1", store::JournalOp::Insert, {}));
  ASSERT_TRUE(store::exec_journaled(*tx,
                                    "INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, "
                                    "label_ar) VALUES ('i1', 'c1', ?1, 1, '2025-01-05', 100000, 'رسوم')",
                                    {pupil}, "installment", "i1", store::JournalOp::Insert, {}));
  ASSERT_TRUE(store::commit_write(std::move(*tx)));

  // 30000 goes to the 100000 due; then the older 20000 credit is applied in its own credit_apply
  // entry, leaving 50000 open.
  auto paid = pay(pupil, 30000);
  ASSERT_TRUE(paid);
  ASSERT_EQ(paid->allocations.size(), 1u);
  EXPECT_EQ(paid->allocations[0].amount_dh, 30000);
  EXPECT_EQ(count("SELECT sum(amount_dh) FROM credit_application"), 20000);
  EXPECT_EQ(open_dues(pupil), 50000);
  EXPECT_EQ(credit(pupil), 0);
  EXPECT_EQ(count("SELECT count(*) FROM journal_entry WHERE kind = 'credit_apply'"), 1);
  expect_books_balance();
}

TEST_F(PaymentsTest, RefusalsNameTheirFieldAndNumberNothing) {
  // An inactive bank account exists so that the refusals below do not depend on there being no
  // bank account at all.
  exec("INSERT INTO money_account(id, kind, name, active) VALUES ('bank-2', 'bank', 'مصرف', 0)");
  struct Case {
    const char* name;
    std::string student;
    std::int64_t amount;
    std::string method;
    std::optional<std::string> ref;
    std::string text;
    std::optional<std::string> field;
  };
  // The method must match exactly, so "Cash" is refused; a blank reference counts as missing. Only
  // the amount and reference errors name a field.
  const Case cases[] = {
      {"nothing", pupil, 0, "cash", {}, "اكتب مبلغاً أكبر من صفر.", "amount"},
      {"a negative amount", pupil, -5, "cash", {}, "اكتب مبلغاً أكبر من صفر.", "amount"},
      {"a method in capitals", pupil, 100, "Cash", {}, "طريقة الدفع غير معروفة.", std::nullopt},
      {"a transfer without reference", pupil, 100, "transfer", {}, "اكتب رقم الحوالة أو مرجعها.", "transfer_ref"},
      {"a blank reference", pupil, 100, "transfer", " \t ", "اكتب رقم الحوالة أو مرجعها.", "transfer_ref"},
      {"an unknown student", "nobody", 100, "cash", {}, "لم يُعثر على الطالب.", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto refused = pay(c.student, c.amount, c.method, c.ref);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), c.text);
    EXPECT_EQ(refused.error().field(), c.field);
  }
  // With every money account inactive, cash and transfer each have their own refusal.
  exec("UPDATE money_account SET active = 0");
  EXPECT_EQ(pay(pupil, 100).error().text(), "لا توجد خزينة مفعّلة.");
  EXPECT_EQ(pay(pupil, 100, "transfer", "T1").error().text(),
            "لا يوجد حساب مصرفي مفعّل. أضف حساباً من «الحسابات النقدية».");
  // This turns every account back on, bank-2 included.
  exec("UPDATE money_account SET active = 1");

  // The lock covers the clock's current day, so the payment is refused and nothing reaches the
  // change journal.
  rows.lock_through("2025-03-10");
  auto locked = pay(pupil, 100);
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().text(), "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");
  EXPECT_EQ(count("SELECT count(*) FROM change_journal"), 0);
  set_clock(2025, 3, 11);
  EXPECT_EQ(pay(pupil, 100)->receipt_no, "A-000001");  // the refused payments used no number
}

TEST_F(PaymentsTest, APaymentNearMidnightIsPostedAndListedOnItsOwnBusinessDay) {
  set_clock(2025, 3, 10, 21, 59);  // 23:59 at the centre
  ASSERT_TRUE(pay(pupil, 100));
  set_clock(2025, 3, 10, 22, 0);  // midnight at the centre: already the 11th
  ASSERT_TRUE(pay(pupil, 200));
  // The business day follows the centre's clock: 21:59 is still the 10th, while 22:00 is already
  // the 11th.
  EXPECT_EQ(texts("SELECT p.amount_dh || ' ' || e.business_date FROM payment p JOIN journal_entry e "
                  "ON e.id = p.journal_entry_id ORDER BY p.received_at"),
            (std::vector<std::string>{"100 2025-03-10", "200 2025-03-11"}));
  for (const char* date : {"2025-03-10", "2025-03-11"}) {
    // Receipts are listed by business day, so each day gives exactly the payment posted on it.
    auto ids = store::list_receipt_ids(db.store.conn, std::string(date), std::nullopt);
    ASSERT_TRUE(ids);
    ASSERT_EQ(ids->size(), 1u);
    EXPECT_EQ(texts("SELECT e.business_date FROM payment p JOIN journal_entry e ON e.id = p.journal_entry_id "
                    "WHERE p.id = ?1",
                    {ids->front()}),
              std::vector<std::string>{date});
  }
}

TEST_F(PaymentsTest, ThePreviewSpreadsTheAmountAsThePaymentWould) {
  store::EnrollIn in = enroll_in(pupil, group("شهري", 60000));
  in.plan = "equal_installments";
  in.installments_count = 2;
  in.first_due_date = "2025-02-10";  // one due last month, one next month
  ASSERT_TRUE(enroll(in));
  // On 2025-03-09 the February due is overdue and the March 10 due is not yet due; 40000 covers
  // the first 30000 and 10000 of the second.
  auto preview = store::preview_payment(db.store.conn, pupil, core::Dirhams(40000), day(2025, 3, 9));
  ASSERT_TRUE(preview) << preview.error().display();
  EXPECT_EQ(preview->student_balance, 30000);  // the future due is not part of the balance
  ASSERT_EQ(preview->open_charges.size(), 2u);
  EXPECT_TRUE(preview->open_charges[0].overdue);
  EXPECT_FALSE(preview->open_charges[1].overdue);
  ASSERT_EQ(preview->allocations.size(), 2u);
  EXPECT_EQ(preview->allocations[0].amount_dh, 30000);
  EXPECT_EQ(preview->allocations[1].amount_dh, 10000);
  EXPECT_EQ(preview->allocations[1].label, "إنجليزي — شهري · القسط 2 من 2");
  EXPECT_EQ(preview->credit_added, 0);
  // 30000 owed now less the 40000 paid gives -10000, since the 10000 toward the future due counts
  // against the balance.
  EXPECT_EQ(preview->balance_after, -10000);
  // A due on the day itself is due, not overdue.
  EXPECT_FALSE(
      store::preview_payment(db.store.conn, pupil, core::Dirhams(0), day(2025, 3, 10))->open_charges[1].overdue);

  // A zero amount allocates nothing and leaves the balance as it is, but still lists both open
  // dues.
  auto nothing = store::preview_payment(db.store.conn, pupil, core::Dirhams(0), day(2025, 3, 9));
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->allocations.empty());
  EXPECT_EQ(nothing->credit_added, 0);
  EXPECT_EQ(nothing->balance_after, nothing->student_balance);
  EXPECT_EQ(nothing->open_charges.size(), 2u);

  // The payment taken afterwards spreads the same way.
  auto paid = pay(pupil, 40000);
  ASSERT_TRUE(paid);
  EXPECT_EQ(paid->allocations[1].amount_dh, 10000);

  const std::string saver = student("خالد عمر");
  // Paying with nothing owed leaves this student with 5000 of credit, a balance of -5000.
  ASSERT_TRUE(pay(saver, 5000));
  // With nothing due, all 1000 is added to credit.
  auto ahead = store::preview_payment(db.store.conn, saver, core::Dirhams(1000), day(2025, 3, 9));
  EXPECT_EQ(ahead->student_balance, -5000);
  EXPECT_EQ(ahead->credit_added, 1000);
  EXPECT_EQ(ahead->balance_after, -6000);
  // An unknown student is not refused by the preview; the whole amount is shown as credit.
  auto unknown = store::preview_payment(db.store.conn, "nobody", core::Dirhams(700), day(2025, 3, 9));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->credit_added, 700);
  EXPECT_EQ(unknown->balance_after, -700);
  // Adding INT64_MAX to the existing credit cannot fit in int64, so the preview is refused.
  auto overflow = store::preview_payment(db.store.conn, saver, core::Dirhams(INT64_MAX), day(2025, 3, 9));
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().text(), "money overflow");
}

}  // namespace
}  // namespace zuvo::test
