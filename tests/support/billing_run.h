// A seeded random run of billing over several weeks, written once and driven two ways (straight
// into the store, and through the dispatcher as the page calls it): enrolments in fixed and
// monthly groups with plans, discounts, fee items and first payments, payments in cash and by
// transfer, voids, credit refunds and monthly groups repriced (to nothing and back). After its
// checks the journal balances, every student's dues equal what was charged less what was
// allocated and applied, the ledger's 1300 and 2200 agree with the rows, credit and open dues never
// stand side by side, the cash box holds what the rows say, and the kept day totals and paid
// amounts equal the rows. At the end the run has gone down every road it is meant to test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "store/connection.h"
#include "tests/support/day_totals.h"
#include "tests/support/monthly_prices.h"

namespace zuvo::test {

inline constexpr std::string_view kNoFunds = "المبلغ أكبر مما في";
inline constexpr std::string_view kRefunded = "لا يمكن إلغاء هذا الإيصال: الرصيد المقدّم الذي أنشأه رُدّ إلى الطالب.";
inline constexpr std::string_view kDiscountAbovePrice = "الخصم أكبر من السعر.";

// One drawn enrolment; a driver sends it its own way.
struct EnrollmentDraw {
  struct Fee {
    std::string fee_item_id;
    std::uint32_t qty = 0;
  };
  struct Discount {
    bool percent = false;  // percent: picked from the every-month discount type with reason "خصم"
    std::int64_t value = 0;
  };
  struct FirstPayment {
    std::int64_t amount = 0;
    bool cash = true;  // else by transfer, reference "T"
  };
  std::string student_id;
  std::string group_id;
  std::optional<std::uint32_t> installments;  // equal instalments; none: one payment
  std::optional<Fee> fee;
  std::optional<Discount> discount;
  std::optional<FirstPayment> first_payment;
};

// The centre a driver sets up: every group (the fixed ones first), the monthly ones among them with
// their first prices, two fee items, the every-month discount type and four students.
struct BillingCatalog {
  std::vector<std::string> groups;
  std::vector<std::string> monthly_groups;
  std::vector<std::int64_t> monthly_prices;
  std::vector<std::string> fees;
  std::string every_month;
  std::vector<std::string> students;
};

class BillingDriver {
 public:
  virtual ~BillingDriver() = default;

  virtual BillingCatalog set_up() = 0;
  // Opens the day; the monthly charges due by then are raised here or by the next start of the
  // program, which a driver may draw with `pick`.
  virtual void start_day(const core::CalendarDate& today, const std::function<std::int64_t(std::int64_t)>& pick) = 0;
  // Whether the books are checked after every step, or once at the end of each day.
  virtual bool checks_every_step() const = 0;

  // The first payment's id when one was taken; the refusal's text when the enrolment was refused.
  virtual std::expected<std::optional<std::string>, std::string> enroll(const EnrollmentDraw& draw,
                                                                        const std::string& every_month) = 0;
  // The payment's id; `earlier` payments were taken before it.
  virtual std::string pay(const std::string& student_id, std::int64_t amount, bool cash, std::size_t earlier) = 0;
  // The refusal's text, none when the receipt was voided.
  virtual std::optional<std::string> void_payment(const std::string& payment_id) = 0;
  virtual std::optional<std::string> refund(const std::string& student_id, std::int64_t amount, bool cash) = 0;
  // Sets the monthly group's price, billing first what fell due at the old one.
  virtual void reprice(std::size_t monthly_group, std::int64_t price_dh, const core::CalendarDate& today) = 0;

  // What the student owes, as this road shows it.
  virtual std::int64_t dues(const std::string& student_id) = 0;
  virtual std::int64_t count(std::string_view sql, store::Params params = {}) = 0;
  virtual void expect_books_balance() = 0;
  // The checks of this road alone, with the payments taken so far.
  virtual void check_more(std::size_t payments) = 0;
  virtual void check_end(const PriceHistory& prices, const core::CalendarDate& last_day) = 0;
};

class BillingRun {
 public:
  BillingRun(std::uint64_t seed, BillingDriver& driver) : rng_(seed), driver_(driver) {}

  void run(int days) {
    set_up();
    core::CalendarDate today = *core::parse_date("2025-01-05");
    const auto pick = [this](std::int64_t n) { return this->pick(n); };
    for (int d = 0; d < days && !testing::Test::HasFatalFailure(); ++d, today = core::add_days(today, 1)) {
      SCOPED_TRACE("day " + core::format_date(today));
      driver_.start_day(today, pick);
      if (driver_.checks_every_step()) check();
      for (int i = 0, n = 2 + static_cast<int>(pick(4)); i < n && !testing::Test::HasFatalFailure(); ++i) {
        operate(today);
        if (driver_.checks_every_step()) check();
      }
      if (!driver_.checks_every_step()) check();
    }
    driver_.check_end(prices_, core::add_days(today, -1));
    for (std::string_view kind : {"charge", "payment", "credit_apply", "reversal", "refund"}) {
      EXPECT_GT(driver_.count("SELECT count(*) FROM journal_entry WHERE kind = ?1", {kind}), 0) << kind;
    }
    EXPECT_GT(driver_.count("SELECT count(*) FROM credit_application WHERE reversed_entry_id IS NOT NULL"), 0);
    EXPECT_GT(driver_.count(kLaterMonthsCharged), 0);
  }

 private:
  std::int64_t pick(std::int64_t n) { return static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(n)); }
  template <class T>
  const T& any(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(pick(static_cast<std::int64_t>(items.size())))];
  }

  void set_up() {
    c_ = driver_.set_up();
    for (std::size_t i = 0; i < c_.monthly_groups.size(); ++i) {
      prices_.set(c_.monthly_groups[i], *core::parse_date("2000-01-01"), c_.monthly_prices[i]);
    }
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

  static EnrollmentDraw drawn(const std::string& student_id, const std::string& group_id) {
    return EnrollmentDraw{.student_id = student_id, .group_id = group_id};
  }

  void enroll_one() {
    EnrollmentDraw draw = drawn(any(c_.students), any(c_.groups));
    if (pick(2) == 0) draw.installments = static_cast<std::uint32_t>(1 + pick(6));
    if (pick(3) == 0) draw.fee = EnrollmentDraw::Fee{any(c_.fees), static_cast<std::uint32_t>(pick(3))};
    if (pick(4) == 0) {
      draw.discount = pick(2) == 0 ? EnrollmentDraw::Discount{true, 1 + pick(10000)}
                                   : EnrollmentDraw::Discount{false, 1 + pick(20000)};
    }
    if (pick(2) == 0) draw.first_payment = EnrollmentDraw::FirstPayment{pick(150000), pick(2) == 0};
    auto done = driver_.enroll(draw, c_.every_month);
    if (!done) {
      EXPECT_EQ(done.error(), kDiscountAbovePrice);  // a fixed discount above a cheap group
      return;
    }
    if (*done) payments_.push_back(**done);
  }

  void pay_one() {
    const bool cash = pick(2) == 0;
    payments_.push_back(driver_.pay(any(c_.students), 1 + pick(80000), cash, payments_.size()));
  }

  void void_one() {
    if (payments_.empty()) return;
    auto refused = driver_.void_payment(any(payments_));
    if (!refused) return;
    const bool expected =
        *refused == "هذا الإيصال ملغى من قبل." || *refused == kRefunded || refused->starts_with(kNoFunds);
    EXPECT_TRUE(expected) << *refused;
  }

  void reprice_one(const core::CalendarDate& today) {
    const auto group = static_cast<std::size_t>(pick(static_cast<std::int64_t>(c_.monthly_groups.size())));
    const std::int64_t price = any(std::vector<std::int64_t>{0, 0, 25000, 40000, 61500});
    driver_.reprice(group, price, today);
    prices_.set(c_.monthly_groups[group], today, price);
  }

  void refund_one() {
    const std::string& who = any(c_.students);
    const std::int64_t held = credit(who);
    if (held < 1) return;
    const bool cash = pick(2) == 0;
    auto refused = driver_.refund(who, 1 + pick(held), cash);
    if (refused) {
      EXPECT_TRUE(refused->starts_with(kNoFunds)) << *refused;
    }
  }

  std::int64_t credit(const std::string& who) {
    return driver_.count(
        "SELECT coalesce(sum(credit_dh - debit_dh), 0) FROM journal_line WHERE account_code = 2200 "
        "AND student_id = ?1",
        {who});
  }
  std::int64_t cash_balance() {
    return driver_.count("SELECT coalesce(sum(debit_dh - credit_dh), 0) FROM journal_line WHERE account_code = 1100");
  }

  void check() {
    driver_.expect_books_balance();
    for (const std::string& who : c_.students) {
      SCOPED_TRACE(who);
      const std::int64_t dues = driver_.dues(who);
      const std::int64_t charged =
          driver_.count("SELECT coalesce(sum(net_dh), 0) FROM charge WHERE student_id = ?1", {who});
      const std::int64_t allocated = driver_.count(
          "SELECT coalesce(sum(a.amount_dh), 0) FROM payment_allocation a JOIN payment p ON p.id = a.payment_id "
          "WHERE p.student_id = ?1 AND p.status = 'valid'",
          {who});
      const std::int64_t applied = driver_.count(
          "SELECT coalesce(sum(amount_dh), 0) FROM credit_application WHERE student_id = ?1 AND reversed_entry_id IS "
          "NULL",
          {who});
      EXPECT_EQ(dues, charged - allocated - applied);
      EXPECT_EQ(driver_.count("SELECT coalesce(sum(debit_dh - credit_dh), 0) FROM journal_line WHERE account_code = "
                              "1300 AND student_id = ?1",
                              {who}),
                dues);
      const std::int64_t received = driver_.count(
          "SELECT coalesce(sum(credit_dh), 0) FROM payment WHERE student_id = ?1 AND status = 'valid'", {who});
      const std::int64_t refunded =
          driver_.count("SELECT coalesce(sum(amount_dh), 0) FROM credit_refund WHERE student_id = ?1", {who});
      const std::int64_t held = credit(who);
      EXPECT_EQ(held, received - applied - refunded);
      EXPECT_GE(held, 0);
      EXPECT_TRUE(held == 0 || dues == 0) << "credit " << held << " beside dues " << dues;
    }
    EXPECT_EQ(
        cash_balance(),
        driver_.count("SELECT coalesce(sum(amount_dh), 0) FROM payment WHERE method = 'cash' AND status = 'valid'") -
            driver_.count("SELECT coalesce(sum(amount_dh), 0) FROM credit_refund WHERE method = 'cash'"));
    EXPECT_GE(cash_balance(), 0);
    // The funds check reads the day totals, and every unpaid lookup the kept paid amounts; after
    // payments, voids, credit and refunds they still equal the rows.
    EXPECT_EQ(driver_.count(kDayTotalsOffTheLines), 0);
    EXPECT_EQ(driver_.count(kPaidAmountsOffTheRows), 0);
    driver_.check_more(payments_.size());
  }

  std::mt19937_64 rng_;
  BillingDriver& driver_;
  BillingCatalog c_;
  PriceHistory prices_;
  std::vector<std::string> payments_;
};

}  // namespace zuvo::test
