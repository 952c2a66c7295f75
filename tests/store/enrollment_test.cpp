// Enrolment on a real database: the request read from the input, the charges written (course
// with its plan, first month of a monthly group, fee items on their own), the every-month
// discount, the first payment, the refusals in their order, and a failure rolling back all.
#include "store/enroll/enrollment.h"

#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/store/billing_fixture.h"

namespace zuvo::test {
namespace {

// Fixture for enrolment on the billing fixture; each test starts with one student in pupil.
class EnrollmentTest : public BillingTest {
 protected:
  void SetUp() override {
    BillingTest::SetUp();
    pupil = student("سارة علي");
  }
  std::string pupil;
};

TEST_F(EnrollmentTest, AFixedPriceCourseInInstallmentsWithFeeItemsOnTheirOwn) {
  const std::string g = group("مسائي", 100000);
  const std::string book = rows.fee_item("كتاب", 5000);
  const std::string free_item = rows.fee_item("بطاقة", 0);
  store::EnrollIn in = enroll_in(pupil, g);
  in.plan = "equal_installments";
  in.first_due_date = "2025-01-31";
  // The book twice, a free item once and the book with quantity 0; only the first writes a charge.
  in.fee_items = {{book, 2}, {free_item, 1}, {book, 0}};
  auto done = enroll(in);
  ASSERT_TRUE(done) << done.error().display();
  // No first payment was asked for, so the outcome has none.
  EXPECT_FALSE(done->payment);

  // A fixed group stores its list price, takes enrolled_on from first_due_date and has no billing
  // day.
  EXPECT_EQ(texts("SELECT pricing_type || ' ' || list_price_dh || ' ' || enrolled_on || ' ' || "
                  "coalesce(billing_day, '-') || ' ' || status FROM enrollment"),
            std::vector<std::string>{"fixed 100000 2025-01-31 - active"});
  // The fee charge is 2 × 5000 = 10000 and carries the fee item's id; the course charge has none.
  EXPECT_EQ(texts("SELECT kind || ' ' || label_ar || ' ' || net_dh || ' ' || coalesce(fee_item_id = ?1, '-') "
                  "FROM charge ORDER BY rowid",
                  {book}),
            (std::vector<std::string>{"course إنجليزي — مسائي 100000 -", "fee_item كتاب 10000 1"}));
  // A fee of nothing (a free item, a quantity of 0) is quoted but writes no charge.
  EXPECT_EQ(texts("SELECT i.label_ar || ' ' || i.due_date || ' ' || i.amount_dh FROM installment i "
                  "JOIN charge c ON c.id = i.charge_id ORDER BY c.rowid, i.seq"),
            (std::vector<std::string>{"إنجليزي — مسائي · القسط 1 من 3 2025-01-31 33000",
                                      "إنجليزي — مسائي · القسط 2 من 3 2025-02-28 33000",
                                      "إنجليزي — مسائي · القسط 3 من 3 2025-03-31 34000", "كتاب 2025-01-31 10000"}));
  // The fee's revenue line, on 4200, carries the fee item's id.
  EXPECT_EQ(texts("SELECT account_code || ' ' || coalesce(fee_item_id = ?1, '-') FROM journal_line "
                  "WHERE account_code = 4200",
                  {book}),
            std::vector<std::string>{"4200 1"});
  // The amount logged is the course and the fee together: 100000 + 10000 = 110.000.
  EXPECT_EQ(texts("SELECT summary_ar FROM activity_log WHERE action = 'enroll'"),
            std::vector<std::string>{"تسجيل في إنجليزي — مسائي بمبلغ 110.000"});
  // With no discount, both monthly discount fields are journalled as null.
  EXPECT_EQ(
      texts("SELECT fields FROM change_journal WHERE entity = 'enrollment'"),
      std::vector<std::string>{R"({"group_id":")" + g + R"(","monthly_discount_bp":null,"monthly_discount_dh":null})"});
  expect_books_balance();
}

TEST_F(EnrollmentTest, AMonthlyGroupIsChargedItsFirstMonth) {
  struct Case {
    const char* first_due;
    std::string billing_day;
    std::string label;
  };
  // The billing day is the first due date's day: 15 stays 15, while 31 is stored as 28.
  const Case cases[] = {
      {"2025-03-15", "15", "إنجليزي — شهري · شهر مارس 2025 2025-03"},
      {"2025-03-31", "28", "إنجليزي — شهري · شهر مارس 2025 2025-03"},
  };
  const std::string g = group("شهري", 58000, "monthly");
  for (const Case& c : cases) {
    const std::string who = student(std::string("طالب ") + c.first_due);
    store::EnrollIn in = enroll_in(who, g);
    in.plan = "equal_installments";  // a month is paid at once whatever is asked
    in.first_due_date = c.first_due;
    ASSERT_TRUE(enroll(in));
    EXPECT_EQ(texts("SELECT billing_day || ' ' || enrolled_on FROM enrollment WHERE student_id = ?1", {who}),
              std::vector<std::string>{c.billing_day + " " + c.first_due});
    EXPECT_EQ(
        texts("SELECT label_ar || ' ' || period_month FROM charge WHERE student_id = ?1 AND kind = 'monthly'", {who}),
        std::vector<std::string>{c.label});
    // The month is one instalment, due on the first due date.
    EXPECT_EQ(count("SELECT count(*) FROM installment WHERE student_id = ?1 AND due_date = ?2", {who, c.first_due}), 1);
  }
  // Every credit line from both enrolments is on 4150.
  EXPECT_EQ(texts("SELECT DISTINCT account_code || '' FROM journal_line WHERE credit_dh > 0"),
            std::vector<std::string>{"4150"});
}

TEST_F(EnrollmentTest, AnApprovedDiscountIsRecordedAndRepeatedMonthlyOnlyWhenPickedAsSuch) {
  const std::string g = group("شهري", 40000, "monthly");
  const std::string every_month = rows.discount_type("every_month");
  const std::string once = rows.discount_type("once");
  struct Case {
    const char* name;
    std::optional<std::string> type_id;
    std::string stored;
  };
  // Only an every-month type stores the discount on the enrolment for later months; a one-time
  // type or one typed by hand leaves both fields empty.
  const Case cases[] = {
      {"an every-month type", every_month, "1000 أخوة"},
      {"a type for once", once, "- -"},
      {"typed by hand", std::nullopt, "- -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string who = student(c.name);
    store::EnrollIn in = enroll_in(who, g);
    // A percent of 1000 on 40000 gives 4000 off, so the value is in hundredths of a percent: 40000
    // × 1000 / 10000 = 4000.
    in.discount = store::DiscountIn{"percent", c.type_id, 1000, "أخوة"};
    // Every discount needs approval, whichever type is picked.
    auto refused = enroll(in);  // no manager approval
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "الخصم يحتاج موافقة المدير.");
    ASSERT_TRUE(enroll(in, approval));
    EXPECT_EQ(texts("SELECT coalesce(monthly_discount_bp, '-') || ' ' || coalesce(monthly_discount_reason, '-') "
                    "FROM enrollment WHERE student_id = ?1",
                    {who}),
              std::vector<std::string>{c.stored});
    EXPECT_EQ(texts("SELECT discount_dh || ' ' || discount_reason || ' ' || (approval_id = ?2) FROM charge "
                    "WHERE student_id = ?1",
                    {who, approval}),
              std::vector<std::string>{"4000 أخوة 1"});
  }
  // One charge entry and one log row per case carry the approval; the refused attempts added none.
  EXPECT_EQ(count("SELECT count(*) FROM journal_entry WHERE kind = 'charge' AND approval_id = ?1", {approval}), 3);
  EXPECT_EQ(count("SELECT count(*) FROM activity_log WHERE action = 'enroll' AND approval_id = ?1", {approval}), 3);
}

TEST_F(EnrollmentTest, TheFirstPaymentSettlesTheNewDuesAndKeepsTheSurplusAsCredit) {
  const std::string g = group("مسائي", 30000);
  store::EnrollIn in = enroll_in(pupil, g);
  // 50000 against dues of 30000: 30000 settles them and 20000 is left over.
  in.first_payment = store::FirstPaymentIn{core::Dirhams(50000), "cash", std::nullopt};
  auto done = enroll(in);
  ASSERT_TRUE(done) << done.error().display();
  ASSERT_TRUE(done->payment);
  EXPECT_EQ(done->payment->receipt_no, "A-000001");
  EXPECT_EQ(done->payment->credit_dh, 20000);
  EXPECT_EQ(open_dues(pupil), 0);
  EXPECT_EQ(credit(pupil), 20000);

  // A first payment of nothing is no payment.
  const std::string other = student("خالد عمر");
  store::EnrollIn unpaid = enroll_in(other, g);
  unpaid.first_payment = store::FirstPaymentIn{core::Dirhams(0), "cash", std::nullopt};
  auto no_payment = enroll(unpaid);
  ASSERT_TRUE(no_payment);
  EXPECT_FALSE(no_payment->payment);
  // The only payment is the first student's; a zero first payment writes none.
  EXPECT_EQ(count("SELECT count(*) FROM payment"), 1);
  expect_books_balance();
}

TEST_F(EnrollmentTest, CreditAlreadyHeldSettlesTheNewDuesBeforeTheFirstPayment) {
  // With nothing owed, the payment of 10000 becomes credit.
  ASSERT_TRUE(pay(pupil, 10000));  // credit: nothing was owed
  const std::string g = group("مسائي", 30000);
  store::EnrollIn in = enroll_in(pupil, g);
  in.first_payment = store::FirstPaymentIn{core::Dirhams(5000), "cash", std::nullopt};
  auto done = enroll(in);
  ASSERT_TRUE(done);
  // The 10000 credit is applied first, leaving 20000 due; the first payment then pays 5000 of it
  // in one allocation, so 15000 stays open.
  ASSERT_EQ(done->payment->allocations.size(), 1u);
  EXPECT_EQ(done->payment->allocations[0].amount_dh, 5000);
  EXPECT_EQ(count("SELECT sum(amount_dh) FROM credit_application"), 10000);
  EXPECT_EQ(open_dues(pupil), 15000);
}

TEST_F(EnrollmentTest, AFreeGroupWritesTheEnrollmentAndItsActivityOnly) {
  ASSERT_TRUE(enroll(enroll_in(pupil, group("مجاني", 0))));
  EXPECT_EQ(count("SELECT count(*) FROM enrollment"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM charge"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM journal_entry"), 0);
  // No charge or entry is written for a group priced at 0; the journal holds only the enrolment
  // and its activity.
  EXPECT_EQ(texts("SELECT entity FROM change_journal ORDER BY seq"),
            (std::vector<std::string>{"enrollment", "activity_log"}));
}

TEST_F(EnrollmentTest, RefusalsComeInOrderAndWriteNothing) {
  // A one-place group, filled by the first student, for the full-group case.
  const std::string full = group("ممتلئة", 1000, "fixed", 1);
  ASSERT_TRUE(enroll(enroll_in(student("الأول"), full)));
  const std::string stopped_only = group("متوقفة", 1000, "fixed", 1);
  // Written directly as stopped, so the last checks can show a stopped enrolment does not use the
  // one place.
  exec(
      "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, status, enrolled_on, created_at) "
      "VALUES ('e-stopped', ?1, ?2, 'fixed', 1000, 'stopped', '2025-01-01', 't')",
      {pupil, stopped_only});
  const std::string open = group("مفتوحة", 1000);
  // The false makes this fee item one that is no longer offered.
  const std::string retired = rows.fee_item("زي قديم", 500, false);
  // Taken after set-up, so the comparison after the cases counts only what the refusals wrote.
  const std::int64_t journal = count("SELECT count(*) FROM change_journal");

  struct Case {
    const char* name;
    store::EnrollIn in;
    std::string text;
    std::optional<std::string> field;
  };
  // with builds a request for pupil on the given group and applies one change, so each case
  // differs by a single fault.
  auto with = [&](std::string_view group_id, auto&& change) {
    store::EnrollIn in = enroll_in(pupil, group_id);
    change(in);
    return in;
  };
  auto same = [](store::EnrollIn&) {};
  // A missing group, a closed or full group, a discount without approval and an unknown student
  // carry no field; a bad date, a fee item and a transfer reference name theirs. A retired and an
  // unknown fee item get the same text.
  const Case cases[] = {
      {"no such group", with("no-such-group", same), "اختر مجموعة.", std::nullopt},
      {"a day that does not exist", with(open, [](store::EnrollIn& in) { in.first_due_date = "2025-02-30"; }),
       "التاريخ غير صحيح.", "date"},
      {"a fee item no longer offered",
       with(open,
            [&](store::EnrollIn& in) {
              in.fee_items = {{retired, 1}};
            }),
       "بند الرسوم غير متاح.", "fee_item_id"},
      {"an unknown fee item",
       with(open,
            [](store::EnrollIn& in) {
              in.fee_items = {{"no-such-item", 1}};
            }),
       "بند الرسوم غير متاح.", "fee_item_id"},
      {"a cancelled group", with(group("ملغاة", 1000, "fixed", 20, "cancelled"), same),
       "المجموعة ملغاة أو منتهية؛ لا تقبل تسجيلات جديدة.", std::nullopt},
      {"a completed group", with(group("منتهية", 1000, "fixed", 1, "completed"), same),
       "المجموعة ملغاة أو منتهية؛ لا تقبل تسجيلات جديدة.", std::nullopt},
      {"a full group", with(full, same), "المجموعة ممتلئة. يمكنك إضافة الطالب إلى قائمة الانتظار.", std::nullopt},
      {"a discount without approval",
       with(open,
            [](store::EnrollIn& in) {
              in.discount = store::DiscountIn{"fixed", std::nullopt, 100, ""};
            }),
       "الخصم يحتاج موافقة المدير.", std::nullopt},
      {"an unknown student", with(open, [](store::EnrollIn& in) { in.student_id = "no-such-student"; }),
       "لم يُعثر على الطالب.", std::nullopt},
      {"a first payment that fails rolls everything back",
       with(open,
            [](store::EnrollIn& in) {
              // The payment fails on its blank reference after the enrolment step; the checks
              // below show nothing from that enrolment was kept.
              in.first_payment = store::FirstPaymentIn{core::Dirhams(100), "transfer", " "};
            }),
       "اكتب رقم الحوالة أو مرجعها.", "transfer_ref"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto refused = enroll(c.in);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), c.text);
    EXPECT_EQ(refused.error().field(), c.field);
  }
  EXPECT_EQ(count("SELECT count(*) FROM change_journal"), journal);
  // No receipt series row exists, so no number was taken, not even by the failed payment.
  EXPECT_EQ(count("SELECT count(*) FROM doc_series"), 0);

  // A stopped enrolment does not hold a place.
  EXPECT_TRUE(enroll(enroll_in(student("الثاني"), stopped_only)));
  // The first payment must be the enrolled student's own.
  auto request = store::read_enroll_request(db.store.conn, enroll_in(pupil, open), day(2025, 3, 10));
  ASSERT_TRUE(request);
  auto other = write([&](store::WriteTx& tx) {
    return store::enroll_commit(tx, *request, store::PaymentIn{"someone-else", core::Dirhams(100), "cash", {}},
                                std::nullopt);
  });
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().text(), "الدفعة الأولى يجب أن تكون للطالب نفسه الذي يُسجَّل.");
}

TEST_F(EnrollmentTest, ThePreviewReadsTheRequestAndPricesItWithoutWriting) {
  // With the first month prorated, a start on 2024-02-20 is quoted 20000 instead of the 58000 list
  // price, and the billing day comes from the date.
  rows.prorate_first_months();
  const std::string g = group("شهري", 58000, "monthly");
  store::EnrollIn in = enroll_in(pupil, g);
  in.first_due_date = "2024-02-20";
  auto quote = store::preview_enrollment(db.store.conn, in, day(2025, 3, 10));
  ASSERT_TRUE(quote) << quote.error().display();
  EXPECT_EQ(quote->gross_dh, 20000);
  EXPECT_EQ(quote->billing_day, 20);

  // Without a first due date, today's date is used.
  in.first_due_date.reset();
  // The plan name matches only in lower case.
  in.plan = "EQUAL_INSTALLMENTS";                                      // any other text is one payment in full
  in.discount = store::DiscountIn{"percent", std::nullopt, -500, ""};  // below 1: dropped
  auto today = store::build_enroll_request(in, false, day(2025, 3, 10));
  ASSERT_TRUE(today);
  EXPECT_EQ(core::format_date(today->first_due_date), "2025-03-10");
  EXPECT_EQ(today->plan.kind, core::PlanChoice::Kind::full);
  EXPECT_FALSE(today->discount);
  in.plan = "equal_installments";
  // The same plan in lower case gives three instalments.
  EXPECT_EQ(store::build_enroll_request(in, false, day(2025, 3, 10))->plan.count, 3u);
  // Neither preview_enrollment nor build_enroll_request wrote anything.
  EXPECT_EQ(count("SELECT count(*) FROM change_journal"), 0);
}

}  // namespace
}  // namespace zuvo::test
