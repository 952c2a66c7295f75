// A seeded random run of billing over several weeks: enrolments in fixed and monthly groups with
// plans, discounts, fee items and first payments, payments in cash and by transfer, voids,
// credit refunds, monthly groups repriced (to nothing and back), and the monthly job every day.
// After every step the journal balances, every student's dues equal what was charged less what
// was allocated, the ledger's 1300 and 2200 agree with the rows, credit and open dues never stand
// side by side, and the cash box holds what the rows say it received. At the end every month is
// billed at the price its group had when it fell due, and none that cost nothing is billed.
#include <gtest/gtest.h>

#include <random>

#include "store/enroll/monthly_charges.h"
#include "store/payments/credit_refunds.h"
#include "store/payments/receipt_void.h"
#include "tests/store/billing_fixture.h"
#include "tests/support/day_totals.h"
#include "tests/support/monthly_prices.h"

namespace zuvo::test {
namespace {

constexpr std::string_view kNoFunds = "المبلغ أكبر مما في";
constexpr std::string_view kRefunded = "لا يمكن إلغاء هذا الإيصال: الرصيد المقدّم الذي أنشأه رُدّ إلى الطالب.";

class BillingProperty : public BillingTest {
 protected:
  void run(std::uint64_t seed, int days) {
    rng_.seed(seed);
    setup_catalog();
    core::CalendarDate today = day(2025, 1, 5);
    for (int d = 0; d < days && !HasFatalFailure(); ++d, today = core::add_days(today, 1)) {
      machine().pin_clock_ms(instant_ms(today.year, today.month, today.day));
      SCOPED_TRACE("day " + core::format_date(today));
      auto charged = store::generate_monthly_charges(db.store, std::nullopt, today);
      ASSERT_TRUE(charged) << charged.error().display();
      check();
      for (int i = 0, n = 2 + pick(4); i < n && !HasFatalFailure(); ++i) {
        operate(today);
        check();
      }
    }
    const core::CalendarDate last_day = core::add_days(today, -1);
    EXPECT_EQ(months_off_their_price(db.store.conn, prices_, last_day, false), std::vector<std::string>{});
    // The run went down every road it is meant to test.
    for (std::string_view kind : {"charge", "payment", "credit_apply", "reversal", "refund"}) {
      EXPECT_GT(count("SELECT count(*) FROM journal_entry WHERE kind = ?1", {kind}), 0) << kind;
    }
    EXPECT_GT(count("SELECT count(*) FROM credit_application WHERE reversed_entry_id IS NOT NULL"), 0);
    EXPECT_GT(count(kLaterMonthsCharged), 0);
    EXPECT_GT(count(kEnrollmentsSettledFree), 0);
  }

 private:
  std::int64_t pick(std::int64_t n) { return static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(n)); }
  template <class T>
  const T& any(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(pick(static_cast<std::int64_t>(items.size())))];
  }

  void setup_catalog() {
    monthly_groups_ = {group("شهري أ", 40000, "monthly"), group("شهري ب", 35500, "monthly"),
                       group("شهري مجاني", 0, "monthly")};
    for (const std::string& g : monthly_groups_) {
      prices_.set(g, day(2000, 1, 1), count("SELECT price_dh FROM class_group WHERE id = ?1", {g}));
    }
    groups_ = {group("صباحي", 90000), group("مسائي", 125000), group("مجاني", 0)};
    groups_.insert(groups_.end(), monthly_groups_.begin(), monthly_groups_.end());
    fees_ = {fee_item("كتاب", 5000), fee_item("زي", 12500)};
    every_month_ = discount_type("every_month");
    for (const char* name : {"سارة علي", "خالد عمر", "منى سالم", "يوسف أحمد"}) students_.push_back(student(name));
  }

  void operate(const core::CalendarDate& today) {
    switch (pick(11)) {
      case 0:
      case 1: enroll_one(); break;
      case 2:
      case 3:
      case 4: pay_one(); break;
      case 5:
      case 6: void_one(); break;
      case 7: reprice_one(today); break;
      default: refund_one(); break;
    }
  }

  // As a group save does: the months due so far billed at the old price, then the new price.
  void reprice_one(const core::CalendarDate& today) {
    const std::string& g = any(monthly_groups_);
    const std::int64_t price = any(std::vector<std::int64_t>{0, 0, 25000, 40000, 61500});
    auto billed = store::generate_group_monthly_charges(db.store, std::string("boss"), g, today);
    ASSERT_TRUE(billed) << billed.error().display();
    exec("UPDATE class_group SET price_dh = ?2 WHERE id = ?1", {g, price});
    prices_.set(g, today, price);
  }

  void enroll_one() {
    store::EnrollIn in = enroll_in(any(students_), any(groups_));
    if (pick(2) == 0) {
      in.plan = "equal_installments";
      in.installments_count = static_cast<std::uint32_t>(1 + pick(6));
    }
    if (pick(3) == 0) in.fee_items.push_back({any(fees_), static_cast<std::uint32_t>(pick(3))});
    std::optional<std::string> approval_id;
    if (pick(4) == 0) {
      in.discount = pick(2) == 0 ? store::DiscountIn{"percent", every_month_, 1 + pick(10000), "خصم"}
                                 : store::DiscountIn{"fixed", std::nullopt, 1 + pick(20000), ""};
      approval_id = approval;
    }
    if (pick(2) == 0) {
      in.first_payment = store::FirstPaymentIn{core::Dirhams(pick(150000)), pick(2) == 0 ? "cash" : "transfer", "T"};
    }
    auto done = enroll(in, approval_id);
    if (!done) {
      EXPECT_EQ(done.error().text(), "الخصم أكبر من السعر.");  // a fixed discount above a cheap group
      return;
    }
    if (done->payment) payments_.push_back(done->payment->payment_id);
  }

  void pay_one() {
    const bool cash = pick(2) == 0;
    auto paid = pay(any(students_), 1 + pick(80000), cash ? "cash" : "transfer",
                    cash ? std::nullopt : std::optional<std::string>("T"));
    ASSERT_TRUE(paid) << paid.error().display();
    payments_.push_back(paid->payment_id);
  }

  void void_one() {
    if (payments_.empty()) return;
    const std::string id = any(payments_);
    auto voided = write([&](store::WriteTx& tx) {
      return store::void_receipt(tx, store::ReceiptVoid{id, "خطأ", approval});
    });
    if (voided) return;
    const std::string& text = voided.error().text();
    const bool expected = text == "هذا الإيصال ملغى من قبل." || text == kRefunded || text.starts_with(kNoFunds);
    EXPECT_TRUE(expected) << text;
  }

  void refund_one() {
    const std::string& who = any(students_);
    const std::int64_t held = credit(who);
    if (held < 1) return;
    const bool cash = pick(2) == 0;
    store::CreditRefundIn in{who, core::Dirhams(1 + pick(held)), cash ? "cash" : "transfer",
                             cash ? std::nullopt : std::optional<std::string>("T"), "ردّ"};
    auto done = write([&](store::WriteTx& tx) { return store::refund_student_credit(tx, approval, in); });
    if (!done) {
      EXPECT_TRUE(done.error().text().starts_with(kNoFunds)) << done.error().text();
    }
  }

  void check() {
    expect_books_balance();
    // The kept paid amounts equal the allocations of valid payments plus the credit not taken back.
    EXPECT_EQ(count(std::string(kPaidAmountsOffTheRows)), 0);
    for (const std::string& who : students_) {
      SCOPED_TRACE(who);
      const std::int64_t dues = open_dues(who);
      const std::int64_t charged = count("SELECT coalesce(sum(net_dh), 0) FROM charge WHERE student_id = ?1", {who});
      const std::int64_t allocated = count(
          "SELECT coalesce(sum(a.amount_dh), 0) FROM payment_allocation a JOIN payment p ON p.id = a.payment_id "
          "WHERE p.student_id = ?1 AND p.status = 'valid'",
          {who});
      const std::int64_t applied = count(
          "SELECT coalesce(sum(amount_dh), 0) FROM credit_application WHERE student_id = ?1 AND reversed_entry_id IS "
          "NULL",
          {who});
      EXPECT_EQ(dues, charged - allocated - applied);
      EXPECT_EQ(count("SELECT coalesce(sum(debit_dh - credit_dh), 0) FROM journal_line WHERE account_code = 1300 "
                      "AND student_id = ?1",
                      {who}),
                dues);
      const std::int64_t received =
          count("SELECT coalesce(sum(credit_dh), 0) FROM payment WHERE student_id = ?1 AND status = 'valid'", {who});
      const std::int64_t refunded =
          count("SELECT coalesce(sum(amount_dh), 0) FROM credit_refund WHERE student_id = ?1", {who});
      const std::int64_t held = credit(who);
      EXPECT_EQ(held, received - applied - refunded);
      EXPECT_GE(held, 0);
      EXPECT_TRUE(held == 0 || dues == 0) << "credit " << held << " beside dues " << dues;
    }
    EXPECT_EQ(balance_of(1100),
              count("SELECT coalesce(sum(amount_dh), 0) FROM payment WHERE method = 'cash' AND status = 'valid'") -
                  count("SELECT coalesce(sum(amount_dh), 0) FROM credit_refund WHERE method = 'cash'"));
    EXPECT_GE(balance_of(1100), 0);
  }

  std::mt19937_64 rng_;
  std::vector<std::string> groups_;
  std::vector<std::string> monthly_groups_;
  PriceHistory prices_;
  std::vector<std::string> fees_;
  std::vector<std::string> students_;
  std::vector<std::string> payments_;
  std::string every_month_;
};

TEST_F(BillingProperty, ARandomRunKeepsTheBooksBalancedAndEveryStudentsDuesTrue) { run(20250105, 75); }

TEST_F(BillingProperty, AnotherSeed) { run(7, 75); }

}  // namespace
}  // namespace zuvo::test
