// The seeded billing run driven through the dispatcher as the page calls it: monthly groups
// repriced through group_save, the monthly charges raised at each start of the program (on a new
// month, and now and then), the dues read from the payment preview, the books checked at the end
// of every day. Up to the last start every month due is billed at the price its group had when it
// fell due, and none that cost nothing is billed.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "store/store.h"
#include "tests/app/billing_center.h"
#include "tests/support/billing_run.h"

namespace zuvo::test {
namespace {

class CommandDriver : public BillingDriver {
 public:
  BillingCatalog set_up() override {
    BillingCatalog c;
    monthly_groups_ = {c_.saved_group(40000, "monthly", "شهري أ", 0), c_.saved_group(35500, "monthly", "شهري ب", 1),
                       c_.saved_group(0, "monthly", "شهري مجاني", 2)};
    c.groups = {c_.group({.name = "صباحي", .price_dh = 90000}), c_.group({.name = "مسائي", .price_dh = 125000}),
                c_.group({.name = "مجاني", .price_dh = 0})};
    for (const Json& g : monthly_groups_) {
      c.monthly_groups.push_back(g["id"].get<std::string>());
      c.monthly_prices.push_back(g["price"].get<std::int64_t>());
      c.groups.push_back(g["id"].get<std::string>());
    }
    c.fees = {c_.rows.fee_item("كتاب", 5000), c_.rows.fee_item("زي", 12500)};
    c.every_month = c_.rows.discount_type("every_month");
    for (const char* name : {"سارة علي", "خالد عمر", "منى سالم", "يوسف أحمد"}) c.students.push_back(c_.student(name));
    return c;
  }

  // The monthly charges are raised when the program starts: on a new month, and now and then.
  void start_day(const core::CalendarDate& today, const std::function<std::int64_t(std::int64_t)>& pick) override {
    const std::string date = core::format_date(today);
    c_.set_today(date);
    if (today.day == 1 || pick(5) == 0) {
      c_.app.reopen();
      c_.as(c_.boss);
      last_start_ = today;
    }
  }
  bool checks_every_step() const override { return false; }

  std::expected<std::optional<std::string>, std::string> enroll(const EnrollmentDraw& draw,
                                                                const std::string& every_month) override {
    Json input = BillingCenter::enrollment(draw.student_id, draw.group_id);
    if (draw.installments) input.update({{"plan", "equal_installments"}, {"installments_count", *draw.installments}});
    if (draw.fee) input["fee_items"] = {{{"fee_item_id", draw.fee->fee_item_id}, {"qty", draw.fee->qty}}};
    if (draw.discount) {
      input["discount"] =
          draw.discount->percent
              ? Json{{"kind", "percent"}, {"type_id", every_month}, {"value", draw.discount->value}, {"reason", "خصم"}}
              : Json{{"kind", "fixed"}, {"value", draw.discount->value}, {"reason", ""}};
    }
    if (draw.first_payment) {
      input["first_payment"] = {{"amount", draw.first_payment->amount},
                                {"method", draw.first_payment->cash ? "cash" : "transfer"},
                                {"transfer_ref", "T"}};
    }
    Reply reply = c_.enroll(input);
    if (!reply.ok) return std::unexpected(reply.message());
    if (!reply.json["receipt"].is_object()) return std::nullopt;
    return reply.json["receipt"]["id"].get<std::string>();
  }

  std::string pay(const std::string& student_id, std::int64_t amount, bool cash, std::size_t earlier) override {
    Reply reply =
        c_.pay(student_id, amount, cash ? "cash" : "transfer", cash ? std::nullopt : std::optional<std::string>("T"));
    if (!reply.ok) {
      [&] { FAIL() << reply; }();
      return {};
    }
    const std::string serial = std::to_string(earlier + 1);
    EXPECT_EQ(reply.json["serial"], "A-" + std::string(6 - serial.size(), '0') + serial);
    return reply.json["id"].get<std::string>();
  }

  std::optional<std::string> void_payment(const std::string& payment_id) override {
    Reply reply = c_.call("receipt_void", {{"id", payment_id}});
    if (!reply.ok) return reply.message();
    EXPECT_EQ(reply.json["status"], "void");
    return std::nullopt;
  }

  std::optional<std::string> refund(const std::string& student_id, std::int64_t amount, bool cash) override {
    Json input = {{"student_id", student_id},
                  {"amount", amount},
                  {"method", cash ? "cash" : "transfer"},
                  {"transfer_ref", "T"},
                  {"reason", "ردّ"}};
    Reply reply = c_.call("credit_refund", {{"input", input}});
    if (reply.ok) return std::nullopt;
    return reply.message();
  }

  void reprice(std::size_t monthly_group, std::int64_t price_dh, const core::CalendarDate&) override {
    Reply reply = c_.reprice(monthly_groups_[monthly_group], price_dh);
    ASSERT_TRUE(reply.ok) << reply;
  }

  std::int64_t dues(const std::string& student_id) override {
    Reply preview = c_.call("payment_preview", {{"studentId", student_id}, {"amount", 0}});
    if (!preview.ok) [&] { FAIL() << preview; }();
    std::int64_t owed = 0;
    for (const Json& due : preview.json["open_charges"]) owed += due["remaining"].get<std::int64_t>();
    return owed;
  }
  std::int64_t count(std::string_view sql, store::Params params = {}) override { return c_.count(sql, params); }
  void expect_books_balance() override { c_.expect_books_balance(); }
  void check_more(std::size_t payments) override { EXPECT_EQ(c_.call("receipts_list").json.size(), payments); }

  // Up to the last start every month due is billed; after it some may still wait for the next.
  void check_end(const PriceHistory& prices, const core::CalendarDate& last_day) override {
    {
      auto store = c_.app.store();
      EXPECT_EQ(months_off_their_price(store->conn, prices, last_start_, false), std::vector<std::string>{});
      EXPECT_EQ(months_off_their_price(store->conn, prices, last_day, true), std::vector<std::string>{});
    }
    // Months billed before a price change: the only later months written by a signed-in user.
    EXPECT_GT(c_.count("SELECT count(*) FROM change_journal j JOIN charge c ON c.id = j.entity_id "
                       "JOIN enrollment e ON e.id = c.enrollment_id WHERE j.entity = 'charge' AND j.user_id IS NOT "
                       "NULL AND c.period_month > substr(e.enrolled_on, 1, 7)"),
              0);
  }

 private:
  BillingCenter c_{"2025-01-05"};
  std::vector<Json> monthly_groups_;
  core::CalendarDate last_start_;
};

TEST(BillingCommandsProperty, ARandomRunKeepsTheBooksBalancedAndEveryStudentsDuesTrue) {
  CommandDriver driver;
  BillingRun(20250105, driver).run(45);
}

TEST(BillingCommandsProperty, AnotherSeed) {
  CommandDriver driver;
  BillingRun(11, driver).run(45);
}

}  // namespace
}  // namespace zuvo::test
