// Earnings on a real database: the group's rule in force, posting once per event with its entry,
// shares of billed and collected money, the one-off amount at a group's start, cancellations of a
// voided receipt's earnings and the pause of a reopened group.
#include "core/pay_earnings.h"

#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/ledger.h"
#include "store/pay/balances.h"
#include "store/pay/earnings.h"
#include "store/pay/hooks.h"
#include "store/pay/rules.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/money.h"
#include "tests/support/pay_rows.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

using test::GroupShape;
using test::PersonShape;

// Parses a date written as YYYY-MM-DD; a text that does not parse makes value() throw, so only
// well-formed dates belong here.
core::CalendarDate d(std::string_view text) { return core::parse_date(text).value(); }

// Each test gets its own store, a row builder bound to its connection and one course that every
// group in the test is created under.
class PayEarningsTest : public testing::Test {
 protected:
  // Runs `write` in one transaction and commits it; a failure of either fails the test.
  template <class F>
  void committed(F write, std::optional<core::CalendarDate> roll_forward = std::nullopt) {
    // No acting user is passed; the optional roll-forward date lets a write that falls on a locked
    // day move to an open day instead of being refused.
    auto tx = begin_write(db.store, std::nullopt, roll_forward);
    ASSERT_TRUE(tx) << tx.error().display();
    // `write` must return a result with operator bool and error(), such as StoreResult<void>; the
    // commit is reached only when it succeeded.
    auto done = write(*tx);
    ASSERT_TRUE(done) << done.error().display();
    // The transaction is moved into the commit, so `tx` must not be used after this line.
    auto commit = commit_write(std::move(*tx));
    ASSERT_TRUE(commit) << commit.error().display();
  }
  // Runs `write` in a transaction that is then dropped; gives its refusal.
  template <class F>
  StoreError refusal(F write) {
    // No roll-forward date is given here, so a locked business day makes the write fail.
    auto tx = begin_write(db.store);
    EXPECT_TRUE(tx);
    auto done = write(*tx);
    EXPECT_FALSE(done);
    // If the write succeeded, EXPECT_FALSE has already failed the test; an empty domain error is
    // returned so the caller still has an error to compare.
    return done ? domain_error("") : done.error();
  }
  // The same, giving the refusal's text.
  template <class F>
  std::string refused(F write) {
    return refusal(write).text();
  }
  // A session earning with no group, memo "حصة", dated 2025-03-10 unless given, and booked to the
  // instructor pay account.
  NewEarning earning(std::string person, std::string source_id, std::int64_t amount, std::string date = "2025-03-10") {
    return NewEarning{std::move(person),     std::nullopt, EarningSource::session, std::move(source_id),
                      core::Dirhams(amount), "حصة",        std::move(date),        core::kInstructorPayAccount};
  }
  // Both the store result and the amount are unwrapped with value(), so a failing query throws and
  // fails the test.
  std::int64_t owed(const std::string& person) { return owed_amount(db.store.conn, person).value().value(); }

  // Members initialise in declaration order: `rows` needs the store's connection and `course`
  // needs `rows`, so this order must be kept.
  test::TestStore db;
  test::PayRows rows{db.store.conn};
  std::string course = rows.course("الرياضيات");
};

TEST_F(PayEarningsTest, AGroupFollowsItsOwnRuleOrElseItsInstructorsDefault) {
  const std::string hourly = rows.person({.default_pay_rule = R"({"kind":"per_hour","rate":15000})"});
  const std::string plain = rows.person({.full_name = "بلا قاعدة"});  // '{}'
  // Each call makes a fresh group with the given shape and returns its resolved rule as text, or
  // "none" when nothing resolves.
  auto rule_of = [&](GroupShape shape) {
    auto pay = load_group_pay_rule(db.store.conn, rows.group(course, shape));
    EXPECT_TRUE(pay);
    return pay && *pay ? core::pay_rule_text((*pay)->rule) : std::string("none");
  };
  const std::string instructors = R"({"kind":"per_hour","rate":15000})";
  const std::string fallback = R"({"kind":"percent_collected","percent_bp":0})";
  // An absent, empty, blank or " null " group rule all count as no rule of the group's own, so the
  // instructor's default applies.
  for (std::optional<std::string> own : {std::optional<std::string>(), std::optional<std::string>(""),
                                         std::optional<std::string>("   "), std::optional<std::string>(" null ")}) {
    EXPECT_EQ(rule_of({.instructor_id = hourly, .pay_rule = own}), instructors);
  }
  // A group rule that does not parse gives a zero-percent collected rule, not the instructor's
  // default.
  EXPECT_EQ(rule_of({.instructor_id = hourly, .pay_rule = "not json"}), fallback);
  // Unknown keys such as "x" are dropped when the rule is written back as text.
  EXPECT_EQ(rule_of({.instructor_id = hourly, .pay_rule = R"({"kind":"per_session","rate":5,"x":1})"}),
            R"({"kind":"per_session","rate":5})");
  // An instructor whose default is '{}' also gets the zero-percent rule.
  EXPECT_EQ(rule_of({.instructor_id = plain}), fallback);
  // A group with neither an instructor nor a rule resolves to no rule at all.
  EXPECT_EQ(rule_of({}), "none");
  // An unknown group id is a success with an empty result, not an error.
  auto unknown = load_group_pay_rule(db.store.conn, "no-such-group");
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(*unknown);

  // Reads back only the date the rule was set, from a group whose set-at text is stored as given.
  auto set_at = [&](std::string stored) {
    auto pay =
        load_group_pay_rule(db.store.conn, rows.group(course, {.instructor_id = hourly, .pay_rule_set_at = stored}));
    // value() assumes the group exists, which holds because it was just created.
    return pay.value()->rule_set_at;
  };
  EXPECT_EQ(set_at("2025-05-10T09:00:00.000Z"), d("2025-05-10"));
  // Text that is not an ISO timestamp gives no date rather than an error.
  EXPECT_FALSE(set_at("10/05/2025"));
}

TEST_F(PayEarningsTest, AnEventIsEarnedOncePerPersonWithItsBalancedEntry) {
  const std::string first = rows.person();
  const std::string second = rows.person({.full_name = "خالد"});
  committed([&](WriteTx& tx) -> StoreResult<void> {
    // The first posting for a person and source returns an id.
    auto id = post_instructor_earning(tx, earning(first, "s1", 15000));
    if (!id) return std::unexpected(id.error());
    EXPECT_TRUE(*id);
    // The same person and source again posts nothing, even with a different amount; 99999 never
    // reaches the balance checked below.
    auto again = post_instructor_earning(tx, earning(first, "s1", 99999));
    if (!again) return std::unexpected(again.error());
    EXPECT_FALSE(*again);
    // The key is person plus source, so the same session still earns once for another person.
    auto other = post_instructor_earning(tx, earning(second, "s1", 15000));
    if (!other) return std::unexpected(other.error());
    EXPECT_TRUE(*other);
    // A zero amount posts nothing and returns no id.
    auto zero = post_instructor_earning(tx, earning(first, "s2", 0));
    if (!zero) return std::unexpected(zero.error());
    EXPECT_FALSE(*zero);
    // A negative amount is posted; it is the third row counted below.
    auto negative = post_instructor_earning(tx, earning(first, "s3", -4000));
    if (!negative) return std::unexpected(negative.error());
    return {};
  });
  EXPECT_EQ(db.count("SELECT count(*) FROM instructor_earning"), 3);
  // 15000 from s1 plus -4000 from s3 gives 11000; the repeated 99999 and the zero are not counted.
  EXPECT_EQ(owed(first), 11000);
  // The negative earning's entry mirrors the amount: 4000 debited on 2100 and credited on 5100,
  // with each line naming the instructor and no group.
  EXPECT_EQ(db.texts("SELECT l.account_code || ' ' || l.debit_dh || ' ' || l.credit_dh || ' ' || "
                     "(l.instructor_id = x.instructor_id) || ' ' || coalesce(l.group_id, '-') || ' ' || e.kind || ' ' "
                     "|| e.memo_ar FROM instructor_earning x JOIN journal_line l ON l.entry_id = x.journal_entry_id "
                     "JOIN journal_entry e ON e.id = x.journal_entry_id WHERE x.source_id = 's3' ORDER BY l.line_no"),
            (std::vector<std::string>{"2100 4000 0 1 - earning حصة", "5100 0 4000 1 - earning حصة"}));
  // The change journal keeps the signed amount and a null group.
  EXPECT_EQ(db.texts("SELECT c.fields FROM change_journal c JOIN instructor_earning x ON x.id = c.entity_id "
                     "WHERE c.entity = 'instructor_earning' AND x.source_id = 's3'"),
            std::vector<std::string>{R"({"amount_dh":-4000,"group_id":null,"instructor_id":")" + first +
                                     R"(","source":"session","source_id":"s3"})"});
  // INT64_MIN has no positive counterpart in int64, so the amount is refused and the error names
  // the amount field.
  const StoreError unnegatable =
      refusal([&](WriteTx& tx) { return post_instructor_earning(tx, earning(first, "s4", INT64_MIN)); });
  EXPECT_EQ(unnegatable.text(), "المبلغ غير صالح.");
  EXPECT_EQ(unnegatable.field(), "amount");
  // An impossible calendar date is refused with its text.
  EXPECT_EQ(refused([&](WriteTx& tx) { return post_instructor_earning(tx, earning(first, "s5", 5, "2025-02-30")); }),
            "bad business date 2025-02-30");
}

TEST_F(PayEarningsTest, ALockedDayRefusesAnEarningUnlessTheTransactionRollsForward) {
  const std::string person = rows.person();
  // Every day up to and including 2025-03-31 is locked.
  rows.lock_through("2025-03-31");
  // Without a roll-forward date, an earning on the locked 2025-03-10 is refused and nothing is
  // written.
  EXPECT_EQ(refused([&](WriteTx& tx) { return post_instructor_earning(tx, earning(person, "s1", 500)); }),
            kLockedDayMessage);
  EXPECT_EQ(db.count("SELECT count(*) FROM instructor_earning"), 0);
  // With a roll-forward date the same writes commit, one on a locked day and one on an open day.
  committed(
      [&](WriteTx& tx) -> StoreResult<void> {
        auto early = post_instructor_earning(tx, earning(person, "s1", 500, "2025-03-10"));
        if (!early) return std::unexpected(early.error());
        auto late = post_instructor_earning(tx, earning(person, "s2", 500, "2025-04-03"));
        if (!late) return std::unexpected(late.error());
        return {};
      },
      d("2025-03-20"));
  // The locked date moves to the first unlocked day after the run's date; an open date stays.
  EXPECT_EQ(db.texts("SELECT x.business_date || ' ' || e.business_date FROM instructor_earning x "
                     "JOIN journal_entry e ON e.id = x.journal_entry_id ORDER BY x.source_id"),
            (std::vector<std::string>{"2025-04-01 2025-04-01", "2025-04-03 2025-04-03"}));
}

TEST_F(PayEarningsTest, BilledAndCollectedSharesFollowTheGroupsRule) {
  // Shares are in basis points: 4000 means 40% and 1250 means 12.5%, as the descriptions below
  // show.
  const std::string billed_person = rows.person({.default_pay_rule = R"({"kind":"percent_billed","percent_bp":4000})"});
  const std::string collected_person =
      rows.person({.full_name = "منى", .default_pay_rule = R"({"kind":"percent_collected","percent_bp":1250})"});
  const std::string billed_group = rows.group(course, {.instructor_id = billed_person});
  const std::string collected_group = rows.group(course, {.instructor_id = collected_person});
  const std::string student = rows.student("علي الطالب");
  // Makes a charge of `net` through an enrollment in `group`, plus one installment for the whole
  // amount.
  auto charge_in = [&](const std::string& group, std::string_view kind, std::int64_t net) {
    std::string charge = rows.charge(student, rows.enrollment(student, group), net, kind);
    return std::pair{charge, rows.installment(charge, student, net)};
  };
  auto [billed_charge, billed_installment] = charge_in(billed_group, "course", 100000);
  auto [fee_charge, fee_installment] = charge_in(billed_group, "fee_item", 100000);
  auto [collected_charge, collected_installment] = charge_in(collected_group, "monthly", 12345);
  // 50000 goes to the billed group's course installment and 12345 to the collected group's monthly
  // installment.
  auto [payment, allocations] = rows.payment(student, {{billed_installment, 50000}, {collected_installment, 12345}});
  // A 1000 credit application on the collected installment earns like a payment does.
  auto [application, application_entry] = rows.credit_application(student, collected_installment, 1000);
  auto billed = [&](const std::string& group, const std::string& charge, std::string kind, std::int64_t net) {
    return BilledCharge{group, charge, std::move(kind), core::Dirhams(net), "رسوم الدورة", student, d("2025-03-01")};
  };

  committed([&](WriteTx& tx) -> StoreResult<void> {
    // Only the course charge in the billed group earns: 40% of 100000 is 40000. The fee item, the
    // charge in the collected group and the charge with no group earn nothing.
    for (const BilledCharge& charge :
         {billed(billed_group, billed_charge, "course", 100000), billed(billed_group, fee_charge, "fee_item", 100000),
          billed(collected_group, collected_charge, "monthly", 12345),
          BilledCharge{std::nullopt, "c0", "course", core::Dirhams(5), "x", student, d("2025-03-01")}}) {
      if (auto done = earn_on_charge(tx, charge); !done) return done;
    }
    const std::string what = "دفعة الإيصال A-000001";
    // Under the billed rule the payment earns nothing; under the collected rule 12.5% of 12345 is
    // 1543.125, stored as 1543.
    for (const auto& [allocation, installment, amount] : {std::tuple{allocations[0], billed_installment, 50000},
                                                          std::tuple{allocations[1], collected_installment, 12345}}) {
      if (auto done = earn_on_installment(tx, allocation, installment, core::Dirhams(amount), what, "علي الطالب",
                                          d("2025-03-02"));
          !done) {
        return done;
      }
    }
    // A payment on the billed group's fee installment earns nothing.
    if (auto done =
            earn_on_installment(tx, fee_installment, fee_installment, core::Dirhams(100), what, "علي", d("2025-03-02"));
        !done) {
      return done;
    }
    // 12.5% of the 1000 credit application gives 125.
    return earn_on_installment(tx, application, collected_installment, core::Dirhams(1000), "رصيد مقدّم مُطبَّق",
                               "علي الطالب", d("2025-03-03"));
  });
  EXPECT_EQ(db.texts("SELECT source || ' ' || amount_dh || ' ' || business_date || ' ' || description_ar "
                     "FROM instructor_earning ORDER BY rowid"),
            (std::vector<std::string>{
                "charge 40000 2025-03-01 40% من رسوم «رسوم الدورة» — علي الطالب",
                "payment 1543 2025-03-02 12.5% من دفعة الإيصال A-000001 — علي الطالب",
                "payment 125 2025-03-03 12.5% من رصيد مقدّم مُطبَّق — علي الطالب",
            }));
  EXPECT_EQ(owed(billed_person), 40000);
  // 1543 from the payment plus 125 from the credit application gives 1668.
  EXPECT_EQ(owed(collected_person), 1668);

  // A negative charge amount is refused with the negative-pay message.
  EXPECT_EQ(refused([&](WriteTx& tx) { return earn_on_charge(tx, billed(billed_group, "c9", "course", -1)); }),
            core::kNegativePayMessage);
}

TEST_F(PayEarningsTest, AFixedAmountAtTheStartIsEarnedOncePerGroupAndInstructor) {
  const std::string first =
      rows.person({.default_pay_rule = R"({"amount":50000,"kind":"fixed","when":"on_group_start"})"});
  const std::string second = rows.person(
      {.full_name = "خالد", .default_pay_rule = R"({"amount":30000,"kind":"fixed","when":"on_group_start"})"});
  const std::string group = rows.group(course, {.instructor_id = first});
  const std::string monthly =
      rows.group(course, {.instructor_id = first, .pay_rule = R"({"amount":50000,"kind":"fixed","when":"monthly"})"});
  const std::string nobody = rows.group(course, {});
  // Each start commits its own transaction on 2025-03-05.
  auto start = [&](const std::string& id) {
    committed([&](WriteTx& tx) { return earn_fixed_at_group_start(tx, id, d("2025-03-05")); });
  };
  start(group);
  // A second start for the same group and instructor earns nothing more.
  start(group);
  // A fixed rule paid monthly earns nothing when the group starts.
  start(monthly);
  // A group without an instructor earns nothing.
  start(nobody);
  // After the instructor changes, a start earns again at the new instructor's 30000 under the same
  // source id.
  rows.exec("UPDATE class_group SET instructor_id = ?2 WHERE id = ?1", {group, second});
  start(group);
  EXPECT_EQ(db.texts("SELECT source_id || ' ' || amount_dh || ' ' || business_date || ' ' || description_ar "
                     "FROM instructor_earning ORDER BY rowid"),
            (std::vector<std::string>{group + ":start 50000 2025-03-05 مبلغ ثابت عند بدء المجموعة",
                                      group + ":start 30000 2025-03-05 مبلغ ثابت عند بدء المجموعة"}));
}

TEST_F(PayEarningsTest, VoidingAReceiptCancelsItsEarningsOncePerTag) {
  // 5000 basis points means half of each collected amount.
  const std::string person = rows.person({.default_pay_rule = R"({"kind":"percent_collected","percent_bp":5000})"});
  const std::string group = rows.group(course, {.instructor_id = person});
  const std::string student = rows.student("علي الطالب");
  const std::string charge = rows.charge(student, rows.enrollment(student, group), 20000);
  const std::string first = rows.installment(charge, student, 10000);
  const std::string second = rows.installment(charge, student, 10000);
  auto [payment, allocations] = rows.payment(student, {{first, 10000}, {second, 3000}});
  auto [application, entry] = rows.credit_application(student, second, 2000);
  auto [silent, silent_allocations] = rows.payment(student, {{first, 1}});  // earns nothing
  // Half of 10000, 3000 and 2000 gives 5000, 1500 and 1000, which is 7500 in all.
  committed([&](WriteTx& tx) -> StoreResult<void> {
    for (const auto& [source, installment, amount] :
         {std::tuple{allocations[0], first, 10000}, std::tuple{allocations[1], second, 3000},
          std::tuple{application, second, 2000}}) {
      if (auto done = earn_on_installment(tx, source, installment, core::Dirhams(amount), "x", "علي", d("2025-03-01"));
          !done) {
        return done;
      }
    }
    return {};
  });
  ASSERT_EQ(owed(person), 7500);
  // Earnings on a charge are not the payment's and stay.
  committed([&](WriteTx& tx) {
    return post_instructor_earning(tx, NewEarning{person, group, EarningSource::charge, charge, core::Dirhams(900), "x",
                                                  "2025-03-01", core::kInstructorPayAccount});
  });

  committed([&](WriteTx& tx) -> StoreResult<void> {
    // Posts one negative adjustment for each earning of the payment: -5000 and -1500.
    if (auto done = reverse_payment_earnings(tx, payment, "2025-03-09"); !done) return done;
    // The adjustments point back to their earnings through source ids of the form "void:" plus the
    // earning id, so a repeat finds them and adds none.
    if (auto done = reverse_payment_earnings(tx, payment, "2025-03-09"); !done) return done;  // nothing more
    if (auto done = reverse_payment_earnings(tx, silent, "2025-03-09"); !done) return done;   // nothing earned
    // Looks up earnings by the credit application's journal entry; only the 1000 earning matches.
    auto credited = find_earnings(tx.conn(), EarningsOf::credit_applications, entry);
    if (!credited) return std::unexpected(credited.error());
    EXPECT_EQ(credited->size(), 1u);
    // Reverses under the "unapply" tag and returns how many reversals were posted.
    auto count = post_earning_reversal(tx, *credited, "unapply", "استرداد رصيد مقدّم بعد إلغاء إيصاله", "2025-03-09");
    if (!count) return std::unexpected(count.error());
    EXPECT_EQ(*count, 1u);
    return {};
  });
  // 7500 less 5000, 1500 and 1000, plus the 900 charge earning, leaves 900.
  EXPECT_EQ(owed(person), 900);
  // Each adjustment keeps its earning's group, and its source id starts with its tag.
  EXPECT_EQ(db.texts("SELECT substr(source_id, 1, instr(source_id, ':')) || ' ' || amount_dh || ' ' || "
                     "coalesce(group_id = '" +
                     group +
                     "', 0) || ' ' || description_ar FROM instructor_earning "
                     "WHERE source = 'adjustment' ORDER BY rowid"),
            (std::vector<std::string>{"void: -5000 1 إلغاء الإيصال A-000001 — علي الطالب",
                                      "void: -1500 1 إلغاء الإيصال A-000001 — علي الطالب",
                                      "unapply: -1000 1 استرداد رصيد مقدّم بعد إلغاء إيصاله"}));
  EXPECT_EQ(db.count("SELECT count(*) FROM instructor_earning e JOIN instructor_earning x "
                     "ON x.source_id = 'void:' || e.id"),
            2);

  // A reversal negates the amount, so INT64_MIN is refused here as well.
  const EarningRef unnegatable{"e", person, std::nullopt, core::Dirhams(INT64_MIN)};
  EXPECT_EQ(refused([&](WriteTx& tx) { return post_earning_reversal(tx, {unnegatable}, "void", "x", "2025-03-09"); }),
            "المبلغ غير صالح.");
}

TEST_F(PayEarningsTest, ReopeningAFinishedMonthlyGroupRecordsTheMonthsItStoodStill) {
  const std::string monthly_rule = R"({"amount":50000,"kind":"fixed","when":"monthly"})";
  const std::string person = rows.person({.default_pay_rule = monthly_rule});
  const std::string hourly = rows.person({.full_name = "خالد", .default_pay_rule = R"({"kind":"per_hour","rate":1})"});
  const std::string group = rows.group(course, {.instructor_id = person, .start_date = "2025-01-10"});
  const std::string late_rule =
      rows.group(course, {.instructor_id = person, .start_date = "2025-01-10", .pay_rule_set_at = "2025-02-03"});
  const std::string other = rows.group(course, {.instructor_id = hourly});
  const std::string nobody = rows.group(course, {.pay_rule = monthly_rule});
  // Fixed earnings are recorded by hand for February and March, each keyed by the group id and the
  // month.
  committed([&](WriteTx& tx) -> StoreResult<void> {
    for (const char* month : {"2025-02", "2025-03"}) {
      auto posted = post_instructor_earning(
          tx, NewEarning{person, group, EarningSource::fixed, group + ":" + month, core::Dirhams(50000), "x",
                         std::string(month) + "-01", core::kInstructorPayAccount});
      if (!posted) return std::unexpected(posted.error());
    }
    return {};
  });
  auto reopen = [&](const std::string& id, std::string_view on) {
    committed([&](WriteTx& tx) { return record_group_pause(tx, id, d(on)); });
  };
  reopen(group, "2025-04-20");  // the month right after the last earned one: nothing stood still
  // The last earned month is March and the group reopens in July, so April 1 to June 30 is
  // recorded as paused.
  reopen(group, "2025-07-05");
  // Nothing was earned, so the pause runs from the day the rule was set, 2025-02-03, not from the
  // group's start, and ends at the end of the month before the reopening.
  reopen(late_rule, "2025-03-02");
  // A group whose rule is hourly records no pause.
  reopen(other, "2025-07-05");
  // A group with a monthly rule but no instructor records no pause.
  reopen(nobody, "2025-07-05");
  EXPECT_EQ(db.texts("SELECT (group_id = '" + group +
                     "') || ' ' || from_date || ' ' || to_date || ' ' || reason "
                     "FROM group_pause ORDER BY rowid"),
            (std::vector<std::string>{"1 2025-04-01 2025-06-30 المجموعة كانت منتهية",
                                      "0 2025-02-03 2025-02-28 المجموعة كانت منتهية"}));
  // The pause is also logged in the change journal as one insert with its dates and group.
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal WHERE entity = 'group_pause' AND op = 'insert' AND "
                     "fields = '{\"from\":\"2025-04-01\",\"group_id\":\"" +
                     group + "\",\"to\":\"2025-06-30\"}'"),
            1);
}

}  // namespace
}  // namespace zuvo::store
