// Balances and statements through the dispatcher: who is listed, each row and its groups as the
// page reads them, a person's statement newest first with its payouts, and the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/dispatch/json.h"
#include "tests/app/pay_fixture.h"

namespace zuvo::test {
namespace {

TEST(PayBalances, ListActivePeopleAndAnyoneStillOwedWithTheGroupsTheyTeachOrEarnedIn) {
  PayCenter c("2025-03-10");
  // The per-hour rule is shown as the rule of each group the teacher teaches.
  const std::string teacher = c.instructor("باسم", {{"kind", "per_hour"}, {"rate", 15000}});
  const std::string clerk = c.staff("أمل", {{"job_title", "استقبال"}});
  const std::string settled = c.instructor("زكي");
  std::string group;
  c.with_rows([&](PayRows& rows) {
    const std::string course = rows.course();
    // Only this planned group appears in by_group. The completed group is left out, and the group
    // given to clerk's id adds no by_group row for the clerk.
    group = rows.group(course, {.instructor_id = teacher, .status = "planned"});
    rows.group(course, {.instructor_id = teacher, .status = "completed", .name = "القديمة"});  // not listed
    rows.group(course, {.instructor_id = clerk, .name = "الأخرى"});                            // staff have no groups
  });
  // The 5000 bonus is the teacher's only earning, so earned and owed are 5000 while the planned
  // group shows 0.
  ASSERT_TRUE(c.adjust(teacher, 5000).ok);
  // Archiving settled while nothing is owed drops that person from the list, which leaves exactly
  // two rows.
  ASSERT_TRUE(c.save({{"id", settled},
                      {"full_name", "زكي"},
                      {"phone", "0912345678"},
                      {"status", "archived"},
                      {"default_pay_rule", {{"kind", "percent_collected"}, {"percent_bp", 0}}}})
                  .ok);

  Reply balances = c.ok("instructor_balances");
  ASSERT_EQ(balances.json.size(), 2u) << balances;
  // Compared as text, so the key order, the zero amounts and the clerk row coming first are all
  // pinned.
  EXPECT_EQ(app::to_json_text(balances.json[0]),
            R"({"by_group":[],"earned":0,"instructor_id":")" + clerk +
                R"(","instructor_name":"أمل","job_title":"استقبال","kind":"staff","owed":0,"paid":0})");
  EXPECT_EQ(app::to_json_text(balances.json[1]),
            R"({"by_group":[{"earned":0,"group_id":")" + group +
                R"(","group_name":"الرياضيات — المجموعة أ","rule":{"kind":"per_hour","rate":15000}}],"earned":5000,)"
                R"("instructor_id":")" +
                teacher + R"(","instructor_name":"باسم","job_title":null,"kind":"instructor","owed":5000,"paid":0})");

  // A settled archived person is not listed but still has a statement.
  Reply statement = c.statement(settled);
  ASSERT_TRUE(statement.ok) << statement;
  EXPECT_EQ(statement.json["balance"]["owed"], 0);
}

TEST(PayBalances, AStatementListsEarningsAndPayoutsNewestFirst) {
  PayCenter c("2025-03-10");
  const std::string teacher = c.instructor("باسم");
  // Puts 50000 into cash-main on 1 March, ahead of the payouts.
  ASSERT_TRUE(c.ok("opening_balance_set",
                   {{"input", {{"money_account_id", "cash-main"}, {"amount", 50000}, {"date", "2025-03-01"}}}})
                  .ok);
  ASSERT_TRUE(c.adjust(teacher, 9000, "ساعات إضافية").ok);
  ASSERT_TRUE(c.adjust(teacher, -2000, "تأخر متكرر").ok);
  ASSERT_TRUE(c.payout(teacher, 1000).ok);
  ASSERT_TRUE(c.payout(teacher, 500).ok);

  Reply statement = c.statement(teacher);
  ASSERT_TRUE(statement.ok) << statement;
  // Newest first: the -2000 deduction, made after the 9000 bonus, leads.
  EXPECT_EQ(c.earnings(teacher),
            (std::vector<std::string>{"-2000|adjustment|خصم: تأخر متكرر", "9000|adjustment|مكافأة: ساعات إضافية"}));
  EXPECT_EQ(statement.json["earnings"][0]["group_name"], "");
  ASSERT_EQ(statement.json["payouts"].size(), 2u);
  // Serials count up, so the later payout, P-A-000002, is listed first.
  EXPECT_EQ(statement.json["payouts"][0]["serial"], "P-A-000002");
  EXPECT_EQ(statement.json["payouts"][1]["serial"], "P-A-000001");
  // Earned is 9000 - 2000 = 7000, paid is 1000 + 500 = 1500, and owed is 7000 - 1500 = 5500; the
  // ledger agrees.
  EXPECT_EQ(statement.json["balance"]["earned"], 7000);
  EXPECT_EQ(statement.json["balance"]["paid"], 1500);
  EXPECT_EQ(statement.json["balance"]["owed"], 5500);
  EXPECT_EQ(c.owed_in_ledger(teacher), 5500);
}

TEST(PayBalances, FirstEarningsAnswerThatManyWithTheWholeBalancePayoutsAndCount) {
  PayCenter c("2025-03-10");
  const std::string teacher = c.instructor("باسم");
  ASSERT_TRUE(c.ok("opening_balance_set",
                   {{"input", {{"money_account_id", "cash-main"}, {"amount", 50000}, {"date", "2025-03-01"}}}})
                  .ok);
  for (std::int64_t amount : {9000, 4000, -2000}) ASSERT_TRUE(c.adjust(teacher, amount).ok);
  ASSERT_TRUE(c.payout(teacher, 1000).ok);
  auto run = [&](const std::string& extra) {
    // The request is written as raw text, so null, fractions, quoted numbers and out-of-range
    // values reach the command exactly as given.
    return c.app.call_text("instructor_statement", R"({"id":")" + teacher + "\"" + extra + "}");
  };
  const Reply whole = run("");
  ASSERT_TRUE(whole.ok) << whole;
  ASSERT_EQ(whole.json["earnings"].size(), 3u);
  // With no first_earnings, or with it null, the answer is the whole statement and carries no
  // earning_count.
  EXPECT_FALSE(whole.json.contains("earning_count"));
  EXPECT_EQ(run(R"(,"first_earnings":null)").text, whole.text);

  struct Case {
    std::string first_earnings;
    std::size_t answered;
  };
  // 4294967295, the largest 32-bit unsigned value, is accepted and capped at the three earnings
  // there are.
  for (const Case& one : {Case{"0", 0}, Case{"2", 2}, Case{"3", 3}, Case{"4294967295", 3}}) {
    const Reply reply = run(R"(,"first_earnings":)" + one.first_earnings);
    ASSERT_TRUE(reply.ok) << one.first_earnings << " " << reply;
    // The newest earnings, the balance over every earning and every payout, as in the whole answer.
    Json expected = whole.json;
    // A cut answer keeps the newest earnings in the whole answer's order and leaves its balance
    // and payouts unchanged. It also adds earning_count = 3.
    expected["earnings"] = Json(whole.json["earnings"].begin(), whole.json["earnings"].begin() + one.answered);
    expected["earning_count"] = 3;
    EXPECT_EQ(reply.json, expected) << one.first_earnings;
  }
  // A negative, a fraction, a quoted number, one past the 32-bit maximum and a boolean are each
  // refused, with the error text as the whole reply.
  for (std::string_view bad : {"-1", "1.5", R"("2")", "4294967296", "true"}) {
    const Reply reply = run(R"(,"first_earnings":)" + std::string(bad));
    EXPECT_FALSE(reply.ok) << bad;
    EXPECT_TRUE(reply.json.is_string()) << bad << " " << reply;
  }
}

// The whole statement asked for after a cut one is answered from the statement built for the cut
// answer while nothing has been written since, else from a fresh build. A rename made behind the
// change journal's back after the cut shows which: only a statement built after it has the new name.
TEST(PayBalances, TheWholeStatementAfterACutOneIsBuiltAgainOnlyWhenSomethingChanged) {
  PayCenter c("2025-03-10");
  const std::string teacher = c.instructor("باسم");
  const std::string other = c.instructor("زكي");
  ASSERT_TRUE(c.ok("opening_balance_set",
                   {{"input", {{"money_account_id", "cash-main"}, {"amount", 50000}, {"date", "2025-03-01"}}}})
                  .ok);
  for (std::int64_t amount : {9000, 4000, -2000}) ASSERT_TRUE(c.adjust(teacher, amount).ok);
  // Asks for just the newest earning, so the answer is a cut statement.
  auto cut = [&](const std::string& id) { return c.call("instructor_statement", {{"id", id}, {"first_earnings", 1}}); };

  // The follow-up is the statement a fresh build gives.
  ASSERT_TRUE(cut(teacher).ok);
  const Reply follow = c.statement(teacher);
  ASSERT_TRUE(follow.ok) << follow;
  // The follow-up after a cut has all three earnings.
  EXPECT_EQ(follow.json["earnings"].size(), 3u);
  EXPECT_EQ(c.statement(teacher).text, follow.text);  // the whole answer let it go: built again

  struct Case {
    std::string what;
    std::function<void()> between;
    std::string follow_id;
    bool from_cut;
  };
  const std::vector<Case> cases = {
      {"nothing in between", [] {}, teacher, true},
      {"a payout in between", [&] { ASSERT_TRUE(c.payout(teacher, 100).ok); }, teacher, false},
      {"another person", [] {}, other, false},
  };
  // Each round uses a new name, so a renamed answer can only come from a build made after that
  // round's rename.
  int round = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const Reply first = cut(teacher);
    ASSERT_TRUE(first.ok) << first;
    // An earning_count above 1 with first_earnings 1 confirms the answer was cut.
    ASSERT_GT(first.json["earning_count"].get<std::size_t>(), 1u);  // earnings were left out
    const std::string renamed = "اسم " + std::to_string(++round);
    {
      // Renames every instructor, both people, straight through the store connection, so no
      // command or journal entry records it. The block ends the store handle before the next
      // command runs.
      auto db = c.app.store();
      ASSERT_TRUE(db->conn.execute("UPDATE instructor SET full_name = ?1", {renamed}));
    }
    // Only the payout case writes through a command between the cut and the follow-up.
    test.between();
    const Reply whole = c.statement(test.follow_id);
    ASSERT_TRUE(whole.ok) << whole;
    EXPECT_EQ(whole.json["balance"]["instructor_id"], test.follow_id);
    // The old name means the follow-up came from the cut's build. A payout in between, or a
    // request for the other person, gives a fresh build with the new name.
    EXPECT_EQ(whole.json["balance"]["instructor_name"] != renamed, test.from_cut) << whole.json["balance"];
  }
}

TEST(PayBalances, RefusalsOfTheStatementAndTheList) {
  PayCenter c;
  // "nobody" matches no instructor, so the statement is refused as not found.
  expect_refusal(c.statement("nobody"), "not_found", "لم يُعثر على المدرّب.");
  // Without id the command is rejected before it runs, and the reply is that message as a plain
  // string.
  EXPECT_EQ(c.call("instructor_statement").json, Json("invalid args `id` for command `instructor_statement`: command "
                                                      "instructor_statement missing required key id"));

  sign_in_as(c.app, add_staff(c.app, "desk", core::Role::receptionist));
  for (std::string_view name : {"instructor_balances", "instructor_statement"}) {
    // Both commands share one permission, so a receptionist gets the same refusal for each.
    expect_refusal(c.call(name, {{"id", "x"}}), "forbidden", "ليست لديك صلاحية: عرض المستحقات وكشوف الحساب.");
  }
  sign_in_as(c.app, add_staff(c.app, "acc", core::Role::accountant));
  // An accountant holds that permission and gets the list.
  EXPECT_TRUE(c.call("instructor_balances").ok);
}

}  // namespace
}  // namespace zuvo::test
