// A seeded random run of billing through the dispatcher over several weeks: enrolments with
// plans, discounts, fee items and first payments, payments in cash and by transfer, voids,
// credit refunds, monthly groups repriced through group_save (to nothing and back), and the
// monthly charges of each start of the program. Every month is billed at the price its group had
// when it fell due, and none that cost nothing is billed. After every day the
// journal balances, every student's dues as the payment preview shows them equal what was
// charged less what was allocated and applied, the credit is what the receipts left over less
// what was spent and refunded, and the cash box holds what the rows say, day by day as well.
#include <gtest/gtest.h>

#include <random>

#include "app/dispatch/json.h"
#include "tests/app/billing_center.h"
#include "tests/support/day_totals.h"
#include "tests/support/monthly_prices.h"

namespace zuvo::test {
namespace {

constexpr std::string_view kNoFunds = "المبلغ أكبر مما في";
constexpr std::string_view kRefunded = "لا يمكن إلغاء هذا الإيصال: الرصيد المقدّم الذي أنشأه رُدّ إلى الطالب.";

class CommandBillingRun {
 public:
  explicit CommandBillingRun(std::uint64_t seed) : rng_(seed) {}

  void run(int days) {
    setup_catalog();
    core::CalendarDate today = *core::parse_date("2025-01-05");
    for (int d = 0; d < days && !testing::Test::HasFatalFailure(); ++d, today = core::add_days(today, 1)) {
      const std::string date = core::format_date(today);
      SCOPED_TRACE("day " + date);
      // The monthly charges are raised when the program starts: on a new month, and now and then.
      if (today.day == 1 || pick(5) == 0) {
        c_.set_today(date);
        c_.app.reopen();
        c_.as(c_.boss);
        last_start_ = today;
      } else {
        c_.set_today(date);
      }
      for (int i = 0, n = 2 + static_cast<int>(pick(4)); i < n && !testing::Test::HasFatalFailure(); ++i) {
        operate(today);
      }
      check();
    }
    // Up to the last start every month due is billed; after it some may still wait for the next.
    {
      auto store = c_.app.store();
      EXPECT_EQ(months_off_their_price(store->conn, prices_, last_start_, false), std::vector<std::string>{});
      EXPECT_EQ(months_off_their_price(store->conn, prices_, core::add_days(today, -1), true),
                std::vector<std::string>{});
    }
    // The run went down every road it is meant to test.
    for (std::string_view kind : {"charge", "payment", "credit_apply", "reversal", "refund"}) {
      EXPECT_GT(c_.count("SELECT count(*) FROM journal_entry WHERE kind = ?1", {kind}), 0) << kind;
    }
    EXPECT_GT(c_.count("SELECT count(*) FROM credit_application WHERE reversed_entry_id IS NOT NULL"), 0);
    EXPECT_GT(c_.count(kLaterMonthsCharged), 0);
    // Months billed before a price change: the only later months written by a signed-in user.
    EXPECT_GT(c_.count("SELECT count(*) FROM change_journal j JOIN charge c ON c.id = j.entity_id "
                       "JOIN enrollment e ON e.id = c.enrollment_id WHERE j.entity = 'charge' AND j.user_id IS NOT "
                       "NULL AND c.period_month > substr(e.enrolled_on, 1, 7)"),
              0);
  }

 private:
  std::int64_t pick(std::int64_t n) { return static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(n)); }
  template <class T>
  const T& any(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(pick(static_cast<std::int64_t>(items.size())))];
  }

  void setup_catalog() {
    monthly_groups_ = {c_.saved_group(40000, "monthly", "شهري أ", 0), c_.saved_group(35500, "monthly", "شهري ب", 1),
                       c_.saved_group(0, "monthly", "شهري مجاني", 2)};
    groups_ = {c_.group({.name = "صباحي", .price_dh = 90000}), c_.group({.name = "مسائي", .price_dh = 125000}),
               c_.group({.name = "مجاني", .price_dh = 0})};
    for (const Json& g : monthly_groups_) {
      prices_.set(g["id"].get<std::string>(), *core::parse_date("2000-01-01"), g["price"].get<std::int64_t>());
      groups_.push_back(g["id"].get<std::string>());
    }
    fees_ = {c_.fee_item("كتاب", 5000), c_.fee_item("زي", 12500)};
    every_month_ = c_.discount_type("every_month");
    for (const char* name : {"سارة علي", "خالد عمر", "منى سالم", "يوسف أحمد"}) students_.push_back(c_.student(name));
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

  void reprice_one(const core::CalendarDate& today) {
    Json& g = monthly_groups_[static_cast<std::size_t>(pick(static_cast<std::int64_t>(monthly_groups_.size())))];
    const std::int64_t price = any(std::vector<std::int64_t>{0, 0, 25000, 40000, 61500});
    Reply reply = c_.reprice(g, price);
    ASSERT_TRUE(reply.ok) << reply;
    prices_.set(g["id"].get<std::string>(), today, price);
  }

  void enroll_one() {
    Json input = BillingCenter::enrollment(any(students_), any(groups_));
    if (pick(2) == 0) input.update({{"plan", "equal_installments"}, {"installments_count", 1 + pick(6)}});
    if (pick(3) == 0) input["fee_items"] = {{{"fee_item_id", any(fees_)}, {"qty", pick(3)}}};
    if (pick(4) == 0) {
      input["discount"] =
          pick(2) == 0
              ? Json{{"kind", "percent"}, {"type_id", every_month_}, {"value", 1 + pick(10000)}, {"reason", "خصم"}}
              : Json{{"kind", "fixed"}, {"value", 1 + pick(20000)}, {"reason", ""}};
    }
    if (pick(2) == 0) {
      input["first_payment"] = {
          {"amount", pick(150000)}, {"method", pick(2) == 0 ? "cash" : "transfer"}, {"transfer_ref", "T"}};
    }
    Reply reply = c_.enroll(input);
    if (!reply.ok) {
      EXPECT_EQ(reply.message(), "الخصم أكبر من السعر.") << reply;  // a fixed discount on the free group
      return;
    }
    if (reply.json["receipt"].is_object()) payments_.push_back(reply.json["receipt"]["id"]);
  }

  void pay_one() {
    const bool cash = pick(2) == 0;
    Reply reply = c_.pay(any(students_), 1 + pick(80000), cash ? "cash" : "transfer",
                         cash ? std::nullopt : std::optional<std::string>("T"));
    ASSERT_TRUE(reply.ok) << reply;
    EXPECT_EQ(reply.json["serial"], "A-" + std::string(6 - std::to_string(payments_.size() + 1).size(), '0') +
                                        std::to_string(payments_.size() + 1));
    payments_.push_back(reply.json["id"]);
  }

  void void_one() {
    if (payments_.empty()) return;
    Reply reply = c_.call("receipt_void", {{"id", any(payments_)}});
    if (reply.ok) {
      EXPECT_EQ(reply.json["status"], "void");
      return;
    }
    const std::string text = reply.message();
    EXPECT_TRUE(text == "هذا الإيصال ملغى من قبل." || text == kRefunded || text.starts_with(kNoFunds)) << reply;
  }

  void refund_one() {
    const std::string& who = any(students_);
    const std::int64_t held = c_.credit(who);
    if (held < 1) return;
    const bool cash = pick(2) == 0;
    Json input = {{"student_id", who},
                  {"amount", 1 + pick(held)},
                  {"method", cash ? "cash" : "transfer"},
                  {"transfer_ref", "T"},
                  {"reason", "ردّ"}};
    Reply reply = c_.call("credit_refund", {{"input", input}});
    if (!reply.ok) {
      EXPECT_TRUE(reply.message().starts_with(kNoFunds)) << reply;
    }
  }

  std::int64_t sum_of(std::string_view sql, std::string_view student) { return c_.count(sql, {student}); }

  void check() {
    c_.expect_books_balance();
    for (const std::string& who : students_) {
      SCOPED_TRACE(who);
      Reply preview = c_.call("payment_preview", {{"studentId", who}, {"amount", 0}});
      ASSERT_TRUE(preview.ok) << preview;
      std::int64_t dues = 0;
      for (const Json& due : preview.json["open_charges"]) dues += due["remaining"].get<std::int64_t>();
      const std::int64_t charged = sum_of("SELECT coalesce(sum(net_dh), 0) FROM charge WHERE student_id = ?1", who);
      const std::int64_t allocated = sum_of(
          "SELECT coalesce(sum(a.amount_dh), 0) FROM payment_allocation a JOIN payment p ON p.id = a.payment_id "
          "WHERE p.student_id = ?1 AND p.status = 'valid'",
          who);
      const std::int64_t applied = sum_of(
          "SELECT coalesce(sum(amount_dh), 0) FROM credit_application WHERE student_id = ?1 AND reversed_entry_id IS "
          "NULL",
          who);
      EXPECT_EQ(dues, charged - allocated - applied);
      EXPECT_EQ(sum_of("SELECT coalesce(sum(debit_dh - credit_dh), 0) FROM journal_line WHERE account_code = 1300 "
                       "AND student_id = ?1",
                       who),
                dues);
      const std::int64_t received =
          sum_of("SELECT coalesce(sum(credit_dh), 0) FROM payment WHERE student_id = ?1 AND status = 'valid'", who);
      const std::int64_t refunded =
          sum_of("SELECT coalesce(sum(amount_dh), 0) FROM credit_refund WHERE student_id = ?1", who);
      const std::int64_t held = c_.credit(who);
      EXPECT_EQ(held, received - applied - refunded);
      EXPECT_GE(held, 0);
      EXPECT_TRUE(held == 0 || dues == 0) << "credit " << held << " beside dues " << dues;
    }
    EXPECT_EQ(c_.count("SELECT coalesce(sum(debit_dh - credit_dh), 0) FROM journal_line WHERE account_code = 1100"),
              c_.count("SELECT coalesce(sum(amount_dh), 0) FROM payment WHERE method = 'cash' AND status = 'valid'") -
                  c_.count("SELECT coalesce(sum(amount_dh), 0) FROM credit_refund WHERE method = 'cash'"));
    EXPECT_EQ(c_.call("receipts_list").json.size(), payments_.size());
    // The funds check reads the day totals; after voids and refunds they still equal the lines.
    EXPECT_EQ(c_.count(kDayTotalsOffTheLines), 0);
    // Every unpaid lookup reads the kept paid amounts; after payments, voids and credit they
    // still equal the rows.
    EXPECT_EQ(c_.count(kPaidAmountsOffTheRows), 0);
  }

  BillingCenter c_{"2025-01-05"};
  std::mt19937_64 rng_;
  std::vector<std::string> groups_;
  std::vector<Json> monthly_groups_;
  PriceHistory prices_;
  core::CalendarDate last_start_;
  std::vector<std::string> fees_;
  std::vector<std::string> students_;
  std::vector<std::string> payments_;
  std::string every_month_;
};

TEST(BillingCommandsProperty, ARandomRunKeepsTheBooksBalancedAndEveryStudentsDuesTrue) {
  CommandBillingRun(20250105).run(45);
}

TEST(BillingCommandsProperty, AnotherSeed) { CommandBillingRun(11).run(45); }

}  // namespace
}  // namespace zuvo::test
