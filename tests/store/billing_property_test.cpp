// The seeded billing run driven straight into the store: every month billed by the monthly job at
// the start of each day, the books checked after every step. At the end every month is billed at
// the price its group had when it fell due, and none that cost nothing is billed.
#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/enroll/monthly_charges.h"
#include "store/payments/credit_refunds.h"
#include "store/payments/receipt_void.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/store/billing_fixture.h"
#include "tests/support/billing_run.h"

namespace zuvo::test {
namespace {

// Adapts the billing fixture to the BillingDriver callbacks that BillingRun calls, so each drawn
// action becomes a real store call on the fixture's database; refusals come back as text for the
// run to judge, while unexpected store failures fail the test here.
class BillingProperty : public BillingTest, public BillingDriver {
 protected:
  // Hands this object to BillingRun as its driver, seeded with `seed`, and lets it run for `days`
  // days.
  void run(std::uint64_t seed, int days) { BillingRun(seed, *this).run(days); }

  // Builds the catalog the run draws from: three monthly groups (one at price zero), three fixed
  // groups (one free), two fee items, an every_month discount type and four students.
  BillingCatalog set_up() override {
    BillingCatalog c;
    c.monthly_groups = {group("شهري أ", 40000, "monthly"), group("شهري ب", 35500, "monthly"),
                        group("شهري مجاني", 0, "monthly")};
    for (const std::string& g : c.monthly_groups) {
      // Prices are read back from the stored rows in the same order as monthly_groups, so index i
      // of monthly_prices is always the price of monthly group i.
      c.monthly_prices.push_back(count("SELECT price_dh FROM class_group WHERE id = ?1", {g}));
    }
    c.groups = {group("صباحي", 90000), group("مسائي", 125000), group("مجاني", 0)};
    // Monthly groups are also appended to the general list, so ordinary enrolment draws can land
    // in them too.
    c.groups.insert(c.groups.end(), c.monthly_groups.begin(), c.monthly_groups.end());
    c.fees = {rows.fee_item("كتاب", 5000), rows.fee_item("زي", 12500)};
    c.every_month = rows.discount_type("every_month");
    for (const char* name : {"سارة علي", "خالد عمر", "منى سالم", "يوسف أحمد"}) c.students.push_back(student(name));
    monthly_groups_ = c.monthly_groups;
    return c;
  }

  // Pins the clock to 08:00 UTC of `today` before billing, so that the current date the store
  // reads matches the day being billed; the second callback argument is not used here.
  void start_day(const core::CalendarDate& today, const std::function<std::int64_t(std::int64_t)>&) override {
    machine().pin_clock_ms(instant_ms(today.year, today.month, today.day));
    auto charged = store::generate_monthly_charges(db.store, std::nullopt, today);
    ASSERT_TRUE(charged) << charged.error().display();
  }
  bool checks_every_step() const override { return true; }

  // Enrols on the full plan unless the draw asks for instalments. A percent discount uses the
  // every_month discount type with a reason, and a fixed one uses no type. Any discount carries
  // the fixture's approval. Returns the error text, nullopt when no first payment was recorded, or
  // the payment's id.
  std::expected<std::optional<std::string>, std::string> enroll(const EnrollmentDraw& draw,
                                                                const std::string& every_month) override {
    store::EnrollIn in = enroll_in(draw.student_id, draw.group_id);
    if (draw.installments) {
      in.plan = "equal_installments";
      in.installments_count = *draw.installments;
    }
    if (draw.fee) in.fee_items.push_back({draw.fee->fee_item_id, draw.fee->qty});
    std::optional<std::string> approval_id;
    if (draw.discount) {
      in.discount = draw.discount->percent ? store::DiscountIn{"percent", every_month, draw.discount->value, "خصم"}
                                           : store::DiscountIn{"fixed", std::nullopt, draw.discount->value, ""};
      approval_id = approval;
    }
    if (draw.first_payment) {
      in.first_payment = store::FirstPaymentIn{core::Dirhams(draw.first_payment->amount),
                                               draw.first_payment->cash ? "cash" : "transfer", "T"};
    }
    auto done = BillingTest::enroll(in, approval_id);
    if (!done) return std::unexpected(done.error().text());
    if (!done->payment) return std::nullopt;
    return done->payment->payment_id;
  }

  std::string pay(const std::string& student_id, std::int64_t amount, bool cash, std::size_t) override {
    auto paid = BillingTest::pay(student_id, amount, cash ? "cash" : "transfer",
                                 cash ? std::nullopt : std::optional<std::string>("T"));
    // FAIL() expands to a bare return, which cannot compile in a function that returns
    // std::string, so it runs inside an immediately invoked lambda; the empty string then signals
    // the failure to the caller.
    if (!paid) [&] { FAIL() << paid.error().display(); }();
    return paid ? paid->payment_id : std::string();
  }

  // A refused void is returned as text rather than failed, so the run can decide whether the
  // refusal was expected.
  std::optional<std::string> void_payment(const std::string& payment_id) override {
    auto voided = write([&](store::WriteTx& tx) {
      return store::void_receipt(tx, store::ReceiptVoid{payment_id, "خطأ", approval});
    });
    if (voided) return std::nullopt;
    return voided.error().text();
  }

  std::optional<std::string> refund(const std::string& student_id, std::int64_t amount, bool cash) override {
    store::CreditRefundIn in{student_id, core::Dirhams(amount), cash ? "cash" : "transfer",
                             cash ? std::nullopt : std::optional<std::string>("T"), "ردّ"};
    auto done = write([&](store::WriteTx& tx) { return store::refund_student_credit(tx, approval, in); });
    if (done) return std::nullopt;
    return done.error().text();
  }

  // As a group save does: the months due so far billed at the old price, then the new price.
  void reprice(std::size_t monthly_group, std::int64_t price_dh, const core::CalendarDate& today) override {
    const std::string& g = monthly_groups_[monthly_group];
    // The order matters: billing first charges every month already due at the old price, and only
    // then is the row updated, so months that fall due later take the new price.
    auto billed = store::generate_group_monthly_charges(db.store, std::string("boss"), g, today);
    ASSERT_TRUE(billed) << billed.error().display();
    exec("UPDATE class_group SET price_dh = ?2 WHERE id = ?1", {g, price_dh});
  }

  std::int64_t dues(const std::string& student_id) override { return open_dues(student_id); }
  // BillingTest::count is not virtual, so this override satisfies the BillingDriver member and
  // forwards to the fixture's query.
  std::int64_t count(std::string_view sql, store::Params params = {}) override {
    return BillingTest::count(sql, params);
  }
  void expect_books_balance() override { BillingTest::expect_books_balance(); }
  // This suite adds no per-step checks beyond the balance check.
  void check_more(std::size_t) override {}
  // Every monthly charge must match the price recorded in `prices` for its due date, and
  // kEnrollmentsSettledFree must find at least one row, so the run cannot pass without reaching
  // that case.
  void check_end(const PriceHistory& prices, const core::CalendarDate& last_day) override {
    EXPECT_EQ(months_off_their_price(db.store.conn, prices, last_day, false), std::vector<std::string>{});
    EXPECT_GT(count(kEnrollmentsSettledFree), 0);
  }

 private:
  // Filled in set_up and indexed by reprice's monthly_group argument.
  std::vector<std::string> monthly_groups_;
};

// Each seed is a separate 75-day run on a fresh fixture.
TEST_F(BillingProperty, ARandomRunKeepsTheBooksBalancedAndEveryStudentsDuesTrue) { run(20250105, 75); }

TEST_F(BillingProperty, AnotherSeed) { run(7, 75); }

}  // namespace
}  // namespace zuvo::test
