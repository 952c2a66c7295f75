// Amounts that can never break the books: every amount or price a person types, at every command,
// is refused beyond the amount limit on its own field before anything is written; and a sum over
// books that already hold a figure beyond 64 bits' reach answers "money overflow", never internal.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "app/dispatch/json.h"
#include "core/money.h"
#include "store/connection.h"
#include "tests/app/billing_center.h"

namespace zuvo::test {
namespace {

using core::kAmountLimit;
// The int64 extremes lie far beyond the amount limit; the smallest one cannot be negated, so it
// also tests a command's handling of sign.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();

// One place where an amount is typed: the command, its arguments around the amount, and the
// field its refusal names.
struct EntryPoint {
  std::string name;
  std::string command;
  // Builds the command's whole argument object around the amount; every other field is valid, so
  // the amount is the only thing to refuse.
  std::function<Json(std::int64_t)> args;
  // The field the refusal must name; for the pay rate it is the enclosing rule, not `rate`.
  std::string field;
  // What a negative amount meets there, besides the limit.
  enum class Negative { refused, allowed, dropped } negative = Negative::refused;
};

// Members start in declaration order: the center first, then a student, a group, and an instructor
// paid a zero percent of what is collected.
struct AmountLimit : ::testing::Test {
  BillingCenter center;
  std::string student = center.student();
  std::string group = center.group();
  std::string instructor = center.instructor(R"({"kind":"percent_collected","percent_bp":0})");

  // Rows any command would leave behind: its activity row, an approval, an entry of the books.
  std::int64_t written() {
    // One sum over four tables; a refused call must leave it unchanged, whichever of them the
    // command would have touched.
    return center.count(
        "SELECT (SELECT count(*) FROM activity_log) + (SELECT count(*) FROM approval) + "
        "(SELECT count(*) FROM journal_entry) + (SELECT count(*) FROM change_journal)");
  }

  // The manager approval is made once and captured by value for the credit refund.
  std::vector<EntryPoint> entry_points() {
    const Json approval = center.manager_approval();
    // `update` lays the extra keys over a valid enrollment, so the discount or first payment is
    // added without rebuilding the input.
    auto enroll_with = [this](Json extra) {
      Json input = BillingCenter::enrollment(student, group);
      input.update(extra);
      return Json{{"input", input}};
    };
    auto group_with = [this](Json extra) {
      // A complete valid group; `group_with` swaps in only the price under test.
      Json input = {{"course_id", center.course},
                    {"name", "مجموعة الحد"},
                    {"pricing_type", "fixed"},
                    {"price", 1000},
                    {"capacity", 10},
                    {"start_date", "2025-04-01"},
                    {"end_date", nullptr},
                    {"instructor_id", ""},
                    {"slots", Json::array()},
                    {"status", "planned"}};
      input.update(extra);
      return Json{{"input", input}};
    };
    // A complete valid instructor; the salary or the default pay rule is added by the caller.
    auto instructor_with = [](Json extra) {
      Json input = {{"kind", "instructor"}, {"full_name", "مدرّب الحد"}, {"phone", "0912345678"}};
      input.update(extra);
      return Json{{"input", input}};
    };
    // Each row gives a name for the trace, the command, the argument builder, the refused field
    // and, where it differs from refused, how a negative amount is treated.
    return {
        {"payment", "payment_commit",
         [this](std::int64_t a) {
           return Json{{"input", {{"student_id", student}, {"amount", a}, {"method", "cash"}}}};
         },
         "amount"},
        {"payment preview", "payment_preview",
         [this](std::int64_t a) {
           return Json{{"studentId", student}, {"amount", a}};
         },
         "amount"},
        {"first payment", "enroll_commit",
         [=](std::int64_t a) {
           return enroll_with({{"first_payment", {{"amount", a}, {"method", "cash"}}}});
         },
         "amount"},
        {"discount in dirhams", "enroll_preview",
         [=](std::int64_t a) {
           return enroll_with({{"discount", {{"kind", "fixed"}, {"value", a}, {"reason", "خصم"}}}});
         },
         "discount", EntryPoint::Negative::dropped},
        {"credit refund", "credit_refund",
         [this, approval](std::int64_t a) {
           return Json{{"input", {{"student_id", student}, {"amount", a}, {"method", "cash"}, {"reason", "استرجاع"}}},
                       {"approval", approval}};
         },
         "amount"},
        {"expense", "expense_create",
         [](std::int64_t a) {
           return Json{{"input",
                        {{"category_id", "ec-rent"},
                         {"amount", a},
                         {"method", "cash"},
                         {"money_account_id", "cash-main"},
                         {"date", "2025-03-10"}}}};
         },
         "amount"},
        {"transfer", "transfer_create",
         [](std::int64_t a) {
           return Json{{"input",
                        {{"from_account_id", "bank-main"},
                         {"to_account_id", "cash-main"},
                         {"amount", a},
                         {"date", "2025-03-10"}}}};
         },
         "amount"},
        {"opening balance", "opening_balance_set",
         [](std::int64_t a) {
           return Json{{"input", {{"money_account_id", "cash-main"}, {"amount", a}, {"date", "2025-03-10"}}}};
         },
         "amount", EntryPoint::Negative::allowed},
        {"cash count", "cash_close_commit",
         [](std::int64_t a) {
           return Json{{"date", "2025-03-09"}, {"counted", a}, {"note", "عدّ"}, {"money_account_id", "cash-main"}};
         },
         "counted"},
        {"course price", "course_save",
         [](std::int64_t a) {
           return Json{
               {"input",
                {{"name", "دورة الحد"}, {"pricing_type", "fixed"}, {"default_price", a}, {"status", "active"}}}};
         },
         "default_price"},
        {"group price", "group_save",
         [=](std::int64_t a) {
           return group_with({{"price", a}});
         },
         "price"},
        {"salary", "instructor_save",
         [=](std::int64_t a) {
           return instructor_with({{"salary", {{"amount", a}, {"start_date", "2025-03-01"}}}});
         },
         "salary"},
        {"pay rate", "instructor_save",
         [=](std::int64_t a) {
           return instructor_with({{"default_pay_rule", {{"kind", "per_hour"}, {"rate", a}}}});
         },
         "default_pay_rule"},
        {"adjustment", "earning_adjust",
         [this](std::int64_t a) {
           return Json{{"input", {{"instructor_id", instructor}, {"amount", a}, {"reason", "مكافأة"}}}};
         },
         "amount", EntryPoint::Negative::allowed},
        {"payout", "payout_create",
         [this](std::int64_t a) {
           return Json{{"input", {{"instructor_id", instructor}, {"amount", a}, {"method", "cash"}}}};
         },
         "amount"},
    };
  }
};

// True only for the refusal specific to amounts beyond the limit, not for any other validation
// failure.
bool refused_as_invalid_amount(const Reply& reply) {
  return !reply.ok && reply.code() == "validation" && reply.message() == core::kInvalidAmountMessage;
}

TEST_F(AmountLimit, EveryTypedAmountBeyondTheLimitIsRefusedOnItsFieldBeforeAnyWrite) {
  for (const EntryPoint& entry : entry_points()) {
    SCOPED_TRACE(entry.name);
    // One amount just past each bound, then the int64 extremes, at every entry point.
    for (std::int64_t amount : {kAmountLimit + 1, kLargest, -kAmountLimit - 1, kSmallest}) {
      SCOPED_TRACE(amount);
      const std::int64_t before = written();
      Reply reply = center.call(entry.command, entry.args(amount));
      // A negative discount is dropped, so the preview succeeds; the write count is still checked
      // below.
      if (amount < 0 && entry.negative == EntryPoint::Negative::dropped) {
        // A discount below 1 is no discount: the preview goes on without one.
        EXPECT_TRUE(reply.ok) << reply;
      } else if (amount < 0 && entry.negative == EntryPoint::Negative::refused && !refused_as_invalid_amount(reply)) {
        // A command that takes no negative amount may refuse it with its own words first, or its
        // bridge may refuse a negative number outright.
        EXPECT_FALSE(reply.ok) << reply;
        // An empty code stands for a refusal that carries no code at all.
        EXPECT_TRUE(reply.code() == "validation" || reply.code().empty()) << reply;
      } else {
        expect_refusal(reply, "validation", core::kInvalidAmountMessage, entry.field);
      }
      // Checked in every branch, including the dropped discount that succeeds.
      EXPECT_EQ(written(), before) << "written by a refused call";
    }
    // The limit itself is an amount like any other (it may still be refused for its own reasons).
    EXPECT_FALSE(refused_as_invalid_amount(center.call(entry.command, entry.args(kAmountLimit))));
  }
}

// Books that already hold a figure beyond 64 bits' reach (kept by a program that took any amount):
// an opening of 1000 and, the next day, a cash count of nearly 2^63 on the same box.
struct BooksBeyondReach : AmountLimit {
  // Opens the box at 1000 through the command, then writes a sealed cash entry directly: 1000 +
  // (kLargest - 10) passes int64's largest value by 990.
  void SetUp() override {
    ASSERT_TRUE(center
                    .call("opening_balance_set",
                          {{"input", {{"money_account_id", "cash-main"}, {"amount", 1000}, {"date", "2025-01-02"}}}})
                    .ok);
    // The raw rows skip every command check, which is how a figure beyond the limit gets into the
    // books.
    center.rows.exec(
        "INSERT INTO journal_entry(id, entry_no, business_date, kind, memo_ar, created_at) "
        "VALUES ('huge', 900000, '2025-01-03', 'cash_close', 'typo', 't')");
    // `?1` binds to both lines, so the entry's debits equal its credits; the other side's account
    // has no money account.
    center.rows.exec(
        "INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh, money_account_id) VALUES "
        "('huge-1', 'huge', 1, 1100, ?1, 0, 'cash-main'), ('huge-2', 'huge', 2, 4900, 0, ?1, NULL)",
        {kLargest - 10});
    // Sealed only after both lines are in, as the last step of the setup.
    center.rows.exec("UPDATE journal_entry SET sealed = 1 WHERE id = 'huge'");
  }
};

TEST_F(BooksBeyondReach, SumsThatLeave64BitsAnswerMoneyOverflowAndWriteNothing) {
  // A small cash expense on the same box, dated after the huge entry, so any balance check must
  // add it in.
  const Json cash = {{"category_id", "ec-rent"},
                     {"amount", 5},
                     {"method", "cash"},
                     {"money_account_id", "cash-main"},
                     {"date", "2025-03-10"}};
  struct Call {
    std::string command;
    Json args;
  };
  const std::vector<Call> calls = {
      {"money_accounts_list", Json::object()},
      {"report_run", {{"kind", "balances"}, {"params", nullptr}}},
      {"report_run", {{"kind", "trial_balance"}, {"params", nullptr}}},
      {"report_export", {{"kind", "balances"}, {"params", nullptr}}},
      {"home", Json::object()},
      {"expense_create", {{"input", cash}}},
      {"opening_balance_set",
       {{"input", {{"money_account_id", "cash-main"}, {"amount", 1000}, {"date", "2025-03-10"}}}}},
      {"cash_close_preview", {{"date", "2025-03-10"}, {"money_account_id", "cash-main"}}},
      {"cash_close_commit", {{"date", "2025-03-10"}, {"counted", 0}, {"note", ""}, {"money_account_id", "cash-main"}}},
      {"payout_create", {{"input", {{"instructor_id", instructor}, {"amount", 5}, {"method", "cash"}}}}},
  };
  // The second round runs after a reopen, so nothing held in memory is what makes the answers
  // hold.
  for (int round = 0; round < 2; ++round) {
    for (const Call& call : calls) {
      SCOPED_TRACE(call.command + " " + call.args.dump());
      const std::int64_t before = written();
      Reply reply = center.call(call.command, call.args);
      // Whether or not the sum overflows, no call may fail as internal.
      EXPECT_NE(reply.code(), "internal") << reply;
      // Calls that do not reach the overflowing sum may succeed; the write check applies only to
      // those answering with the overflow text.
      if (!reply.ok && reply.message() == core::kMoneyOverflowText) {
        EXPECT_EQ(reply.code(), "validation");
        EXPECT_EQ(written(), before) << "written by a call that overflowed";
      }
    }
    center.app.reopen();  // the same after a restart
    center.as(center.boss);
  }
  // The raw entry stays after both rounds, so listing the accounts still answers with the overflow
  // text.
  EXPECT_EQ(center.call("money_accounts_list").message(), core::kMoneyOverflowText);
}

}  // namespace
}  // namespace zuvo::test
