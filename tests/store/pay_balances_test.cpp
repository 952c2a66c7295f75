// Balances and statements on a real database: who is listed, the groups of a balance row and their
// rules, what counts as paid, and the order of a statement's earnings and payouts.
#include "store/pay/balances.h"

#include <gtest/gtest.h>

#include "core/pay_earnings.h"
#include "store/connection.h"
#include "store/pay/earnings.h"
#include "store/pay/payouts.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/money.h"
#include "tests/support/pay_rows.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

using test::GroupShape;
using test::PersonShape;

core::CalendarDate d(std::string_view text) { return core::parse_date(text).value(); }

class PayBalancesTest : public testing::Test {
 protected:
  // Earnings written together in one transaction, in order.
  void earn(const std::vector<NewEarning>& earnings) {
    auto tx = begin_write(db.store);
    ASSERT_TRUE(tx);
    for (const NewEarning& earning : earnings) ASSERT_TRUE(post_instructor_earning(*tx, earning));
    ASSERT_TRUE(commit_write(std::move(*tx)));
  }
  // Each earning is an adjustment with its own source id, manual:1, manual:2 and so on, all dated
  // 1 March to the instructor pay account.
  NewEarning earning(const std::string& person, std::optional<std::string> group, std::int64_t amount,
                     std::string description = "x") {
    return NewEarning{person,
                      std::move(group),
                      EarningSource::adjustment,
                      "manual:" + std::to_string(++sources_),
                      core::Dirhams(amount),
                      std::move(description),
                      "2025-03-01",
                      core::kInstructorPayAccount};
  }
  // The payout is prepared from a read of the connection, dated 5 March, then created inside its
  // own write transaction; the new payout's id is returned.
  std::string pay_by_transfer(const std::string& person, std::int64_t amount) {
    auto request = prepare_payout(db.store.conn, PayoutIn{person, core::Dirhams(amount), "transfer", "T-1", {}},
                                  std::nullopt, d("2025-03-05"));
    EXPECT_TRUE(request) << request.error().display();
    auto tx = begin_write(db.store);
    EXPECT_TRUE(create_payout(*tx, *request));
    EXPECT_TRUE(commit_write(std::move(*tx)));
    return request->payout_id;
  }
  std::vector<std::string> names(const std::vector<InstructorBalance>& balances) {
    std::vector<std::string> out;
    for (const InstructorBalance& balance : balances) out.push_back(balance.instructor_name);
    return out;
  }

  test::TestStore db;
  test::PayRows rows{db.store.conn};
  std::string math = rows.course("الرياضيات");
  std::string arabic = rows.course("العربية");
  // Counts the earnings this fixture makes, giving each a distinct source id; every test gets a
  // fresh fixture, so it starts at 0 again.
  int sources_ = 0;
};

// The active person is listed with nothing owed; of the archived ones, the untouched one is left
// out, while the overpaid one (earned 5000, paid 5000, then -5000 back, so owed -5000) and the one
// owed 700 stay. The list comes out in the names' alphabetical order.
TEST_F(PayBalancesTest, TheListKeepsActivePeopleAndThoseOwedAnythingEitherWay) {
  rows.person({.full_name = "باسم"});
  const std::string settled = rows.person({.full_name = "تامر", .status = "archived"});
  const std::string overpaid = rows.person({.full_name = "ثامر", .status = "archived"});
  const std::string owed = rows.person({.full_name = "جابر", .status = "archived"});
  earn({earning(overpaid, std::nullopt, 5000), earning(owed, std::nullopt, 700)});
  pay_by_transfer(overpaid, 5000);
  earn({earning(overpaid, std::nullopt, -5000)});

  auto balances = list_instructor_balances(db.store.conn);
  ASSERT_TRUE(balances);
  EXPECT_EQ(names(*balances), (std::vector<std::string>{"باسم", "ثامر", "جابر"}));
  EXPECT_EQ((*balances)[1].earned, 0);
  EXPECT_EQ((*balances)[1].paid, 5000);
  EXPECT_EQ((*balances)[1].owed, -5000);
  EXPECT_EQ((*balances)[2].owed, 700);

  // A statement still loads for a person the list leaves out; an unknown id is a not_found
  // refusal.
  auto statement = load_statement(db.store.conn, settled);
  ASSERT_TRUE(statement);
  EXPECT_EQ(statement->balance.instructor_name, "تامر");
  EXPECT_FALSE(statement->balance.job_title);
  auto missing = load_statement(db.store.conn, "nobody");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "لم يُعثر على المدرّب.");
  EXPECT_EQ(missing.error().refusal(), RefusalKind::not_found);
}

// The person's own rule is per hour at 9, and a group rule of " null " or blanks falls back to it.
// The completed group with no earnings is dropped; the other person's cancelled group appears
// because 1000 - 300 = 700 was earned in it, and its unreadable rule shows as percent_collected at
// 0.
TEST_F(PayBalancesTest, ABalanceRowShowsTheGroupsTaughtNowAndEveryGroupEarnedIn) {
  const std::string person = rows.person({.full_name = "باسم", .default_pay_rule = R"({"kind":"per_hour","rate":9})"});
  const std::string other = rows.person({.full_name = "خالد"});
  const std::string staff = rows.person({.full_name = "أمل", .kind = "staff"});
  const std::string open = rows.group(math, {.instructor_id = person, .pay_rule = " null ", .name = "ب"});
  const std::string planned =
      rows.group(arabic, {.instructor_id = person, .status = "planned", .pay_rule = "  ", .name = "أ"});
  rows.group(math, {.instructor_id = person, .status = "completed", .name = "ج"});
  const std::string cancelled =
      rows.group(math, {.instructor_id = other, .status = "cancelled", .pay_rule = "{bad", .name = "أ"});
  rows.group(math, {.instructor_id = staff, .name = "د"});
  earn({earning(person, cancelled, 1000), earning(person, cancelled, -300), earning(person, open, 50),
        earning(staff, open, 10)});

  auto statement = load_statement(db.store.conn, person);
  ASSERT_TRUE(statement);
  const auto& groups = statement->balance.by_group;
  ASSERT_EQ(groups.size(), 3u);
  // By course name, then group name.
  EXPECT_EQ(groups[0].group_name, "الرياضيات — أ");
  EXPECT_EQ(groups[0].group_id, cancelled);
  EXPECT_EQ(groups[0].earned, 700);
  EXPECT_EQ(core::pay_rule_text(groups[0].rule), R"({"kind":"percent_collected","percent_bp":0})");
  EXPECT_EQ(groups[1].group_id, open);
  EXPECT_EQ(groups[1].earned, 50);
  EXPECT_EQ(core::pay_rule_text(groups[1].rule), R"({"kind":"per_hour","rate":9})");
  EXPECT_EQ(groups[2].group_id, planned);
  EXPECT_EQ(groups[2].earned, 0);
  EXPECT_EQ(core::pay_rule_text(groups[2].rule), R"({"kind":"per_hour","rate":9})");
  // 750 is the 700 from the other person's group plus 50 from the open one.
  EXPECT_EQ(statement->balance.earned, 750);

  // Staff carry no group rows, even with a group and an earning of their own.
  auto staff_statement = load_statement(db.store.conn, staff);
  ASSERT_TRUE(staff_statement);
  EXPECT_TRUE(staff_statement->balance.by_group.empty());
  EXPECT_EQ(staff_statement->balance.kind, "staff");
}

// Listing everyone in one read must give each person the same totals, groups and rules as their
// own statement.
TEST_F(PayBalancesTest, TheListReadTogetherGivesEveryoneTheBalanceOfTheirOwnStatement) {
  const std::string first = rows.person({.full_name = "باسم"});
  const std::string second =
      rows.person({.full_name = "خالد", .default_pay_rule = R"({"kind":"per_session","rate":5})"});
  const std::string staff = rows.person({.full_name = "أمل", .kind = "staff"});
  const std::string shared = rows.group(math, {.instructor_id = first, .name = "أ"});
  const std::string taught = rows.group(arabic, {.instructor_id = second, .status = "planned", .name = "ب"});
  earn({earning(first, shared, 400), earning(second, shared, 250), earning(second, std::nullopt, 30),
        earning(staff, shared, 90), earning(first, shared, -100)});
  pay_by_transfer(second, 80);

  auto balances = list_instructor_balances(db.store.conn);
  ASSERT_TRUE(balances);
  ASSERT_EQ(balances->size(), 3u);
  for (const InstructorBalance& listed : *balances) {
    auto statement = load_statement(db.store.conn, listed.instructor_id);
    ASSERT_TRUE(statement);
    const InstructorBalance& own = statement->balance;
    EXPECT_EQ(listed.earned, own.earned) << listed.instructor_name;
    EXPECT_EQ(listed.paid, own.paid) << listed.instructor_name;
    EXPECT_EQ(listed.owed, own.owed) << listed.instructor_name;
    ASSERT_EQ(listed.by_group.size(), own.by_group.size()) << listed.instructor_name;
    for (std::size_t i = 0; i < own.by_group.size(); ++i) {
      EXPECT_EQ(listed.by_group[i].group_id, own.by_group[i].group_id);
      EXPECT_EQ(listed.by_group[i].earned, own.by_group[i].earned);
      EXPECT_EQ(core::pay_rule_text(listed.by_group[i].rule), core::pay_rule_text(own.by_group[i].rule));
    }
  }
  // خالد: his share of the other's group and the planned group he teaches, by course name; the
  // earning without a group counts in his total only.
  const InstructorBalance& khaled = (*balances)[2];
  ASSERT_EQ(khaled.by_group.size(), 2u);
  EXPECT_EQ(khaled.by_group[0].group_id, shared);
  EXPECT_EQ(khaled.by_group[0].earned, 250);
  EXPECT_EQ(khaled.by_group[1].group_id, taught);
  EXPECT_EQ(khaled.by_group[1].earned, 0);
  // 250 + 30 = 280 earned, less 80 paid, leaves 200 owed.
  EXPECT_EQ(khaled.earned, 280);
  EXPECT_EQ(khaled.owed, 200);
  // The first person's 400 - 100 in the shared group.
  EXPECT_EQ((*balances)[1].by_group[0].earned, 300);
  // Index 0 is the staff member, first by name, with no group rows.
  EXPECT_TRUE((*balances)[0].by_group.empty());
}

// The voided 2000 payout does not count as paid, so 3000 is paid and 10000 - 3000 = 7000 is owed;
// it is still listed, with status void.
TEST_F(PayBalancesTest, AStatementListsNewestFirstAndVoidPayoutsAreNotPaid) {
  const std::string person = rows.person({.full_name = "باسم", .job_title = "مدرّس"});
  const std::string group = rows.group(math, {.instructor_id = person});
  earn({earning(person, group, 9000, "الأولى"), earning(person, std::nullopt, 1000, "الثانية")});
  const std::string first = pay_by_transfer(person, 2000);
  const std::string second = pay_by_transfer(person, 3000);
  rows.exec("UPDATE payout SET status = 'void', void_entry_id = ?2 WHERE id = ?1", {first, rows.entry()});

  auto statement = load_statement(db.store.conn, person);
  ASSERT_TRUE(statement);
  EXPECT_EQ(statement->balance.job_title, "مدرّس");
  EXPECT_EQ(statement->balance.paid, 3000);
  EXPECT_EQ(statement->balance.owed, 7000);
  ASSERT_EQ(statement->earnings.size(), 2u);
  // Both earnings share a date, so newest first puts the later-written one first; an earning with
  // no group has an empty group name.
  EXPECT_EQ(statement->earnings[0].description_ar, "الثانية");
  EXPECT_EQ(statement->earnings[0].group_name, "");
  EXPECT_EQ(statement->earnings[0].source, "adjustment");
  EXPECT_EQ(statement->earnings[1].group_name, "الرياضيات — المجموعة أ");
  ASSERT_EQ(statement->payouts.size(), 2u);
  EXPECT_EQ(statement->payouts[0].id, second);
  // The second payout made carries serial number 2.
  EXPECT_EQ(statement->payouts[0].serial, "P-A-000002");
  EXPECT_EQ(statement->payouts[1].status, "void");

  // An unknown payout is no error but an empty result, unlike an unknown statement.
  auto none = load_payout(db.store.conn, "nobody");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

}  // namespace
}  // namespace zuvo::store
