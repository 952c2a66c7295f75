// Period locks and reopening through the dispatcher: locking through a date, the history the page
// shows, reopening under approval and locking again; and the append-only money tables.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "store/store.h"
#include "tests/app/finance_fixture.h"

namespace zuvo::test {
namespace {

// Sends the date under a top-level "through" key, not wrapped in "input" as the fixture's
// shortcuts do, and returns the raw reply so refusals can be checked.
Reply lock_through(FinanceCenter& c, std::string_view date) {
  return c.call("period_lock_through", {{"through", date}});
}
// Judges a day's lock from the "locked" flag that the cash-close preview reports for that date, so
// the test sees what the close page would show.
bool locked(FinanceCenter& c, std::string_view date) { return c.preview(date).json["locked"].get<bool>(); }

TEST(PeriodLocks, LockThroughADateThatHasCome) {
  FinanceCenter c;
  // A fresh centre has no lock at all: an empty reopen history and a null through date, compared
  // as the exact reply text.
  EXPECT_EQ(c.ok("period_lock_get").text, R"({"reopened":[],"through_date":null})");
  // One date is malformed, with a one-digit month and day, and one is well formed but does not
  // exist; both are refused on the date field.
  for (std::string_view bad : {"2025-2-3", "2025-02-30"}) {
    expect_refusal(lock_through(c, bad), "validation", "التاريخ غير صحيح.", "date");
  }
  // Today is pinned to 2024-03-15, so the 16th has not come yet; the count that follows shows that
  // none of these refusals wrote a row.
  expect_refusal(lock_through(c, "2024-03-16"), "validation", "لا يمكن إقفال يوم لم يأتِ بعد.", "date");
  EXPECT_EQ(c.app.count("SELECT count(*) FROM period_lock"), 0);

  ASSERT_TRUE(c.close("2024-03-02", 0).ok);  // a close takes seq 1 (and locks the 2nd with seq 2)
  Reply today = lock_through(c, "2024-03-15");
  ASSERT_TRUE(today.ok) << today;
  EXPECT_EQ(today.json["through_date"], "2024-03-15");
  Reply again = lock_through(c, "2024-03-07");  // an earlier date adds a row; the view does not move back
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.json["through_date"], "2024-03-15");
  // Each lock appends a row and never rewrites an earlier one; the close's own lock is kept as
  // kind close, and the earlier date 03-07 stays in the table after 03-15.
  EXPECT_EQ(c.app.texts("SELECT seq || ' ' || kind || ' ' || through_date FROM period_lock ORDER BY seq"),
            (std::vector<std::string>{"2 close 2024-03-02", "3 lock 2024-03-15", "4 lock 2024-03-07"}));
  // Only the two explicit locks add a period.lock entry, not the close's lock, and the summary
  // shows the date as day/month/year.
  EXPECT_EQ(c.app.texts("SELECT summary_ar FROM activity_log WHERE action = 'period.lock' ORDER BY rowid"),
            (std::vector<std::string>{"إقفال الفترة حتى 15/03/2024", "إقفال الفترة حتى 07/03/2024"}));
  // The newest change-journal row for period_lock records only the kind and the through date of
  // the last lock.
  EXPECT_EQ(c.app.texts("SELECT fields FROM change_journal WHERE entity = 'period_lock' ORDER BY seq DESC LIMIT 1"),
            std::vector<std::string>{R"({"kind":"lock","through_date":"2024-03-07"})"});
}

TEST(PeriodLocks, AReopenedDayStaysOpenUntilANewerLockReachesIt) {
  FinanceCenter c;
  ASSERT_TRUE(lock_through(c, "2024-03-10").ok);
  // A manager reopens with no approval block; the reply is the whole lock view, with the manager
  // as both doer and approver and a default reason.
  Reply reopened = c.reopen("2024-03-05");
  ASSERT_TRUE(reopened.ok) << reopened;
  // The reopen time is read from the reply and spliced into the expected text, because it cannot
  // be known in advance.
  const std::string at = reopened.json["reopened"][0]["at"];
  EXPECT_EQ(reopened.text, R"({"reopened":[{"approved_by":"مدير المركز","at":")" + at +
                               R"(","by":"مدير المركز","date":"2024-03-05","reason":"إعادة فتح بواسطة المدير"}],)"
                               R"("through_date":"2024-03-10"})");
  // Only the reopened day is open; its neighbours on both sides stay under the lock through the
  // 10th.
  EXPECT_FALSE(locked(c, "2024-03-05"));
  EXPECT_TRUE(locked(c, "2024-03-04"));
  EXPECT_TRUE(locked(c, "2024-03-06"));
  // A day already reopened, and a day past the lock, get the same not-locked refusal, with no
  // field named.
  expect_refusal(c.reopen("2024-03-05"), "validation", "هذا اليوم غير مُقفَل.");
  expect_refusal(c.reopen("2024-03-11"), "validation", "هذا اليوم غير مُقفَل.");
  EXPECT_TRUE(c.expense(100, "2024-03-05", "bank-main").ok);  // postings go in again

  // A lock through the 3rd does not reach the 5th, so the reopen still holds; only the lock
  // through the 5th closes it again.
  ASSERT_TRUE(lock_through(c, "2024-03-03").ok);
  EXPECT_FALSE(locked(c, "2024-03-05"));
  ASSERT_TRUE(lock_through(c, "2024-03-05").ok);
  EXPECT_TRUE(locked(c, "2024-03-05"));

  // An accountant reopens with a manager's approval; the reason is stored trimmed.
  c.as(c.accountant);
  // Without an approval the accountant gets needs_approval rather than forbidden, so the role may
  // ask but cannot act alone.
  expect_refusal(c.reopen("2024-03-05"), "needs_approval", "هذه العملية تحتاج موافقة المدير.");
  Json approval = {{"manager_username", "boss"}, {"manager_password", kStaffPassword}, {"reason", "  تصحيح إيصال "}};
  Reply second = c.call("period_reopen", {{"date", "2024-03-05"}, {"approval", approval}});
  ASSERT_TRUE(second.ok) << second;
  // The history lists the newest reopen first: index 0 is this one, recorded by the accountant and
  // approved by the manager.
  ASSERT_EQ(second.json["reopened"].size(), 2u);
  EXPECT_EQ(second.json["reopened"][0]["reason"], "تصحيح إيصال");
  EXPECT_EQ(second.json["reopened"][0]["by"], "المحاسب");
  EXPECT_EQ(second.json["reopened"][0]["approved_by"], "مدير المركز");
  // Each activity summary puts the reason after the date, and the first reopen shows its default
  // reason.
  EXPECT_EQ(c.app.texts("SELECT summary_ar FROM activity_log WHERE action = 'period.reopen' ORDER BY rowid"),
            (std::vector<std::string>{"إعادة فتح يوم 05/03/2024 — إعادة فتح بواسطة المدير",
                                      "إعادة فتح يوم 05/03/2024 — تصحيح إيصال"}));
  // A valid approval does not excuse a malformed date; the refusal still names the date field.
  expect_refusal(c.call("period_reopen", {{"date", "2024-3-5"}, {"approval", approval}}), "validation",
                 "التاريخ غير صحيح.", "date");
  // A refusal after the approval step leaves the approval recorded.
  const std::int64_t approvals = c.app.count("SELECT count(*) FROM approval");
  expect_refusal(c.call("period_reopen", {{"date", "2024-03-20"}, {"approval", approval}}), "validation",
                 "هذا اليوم غير مُقفَل.");
  // Exactly one more approval row, even though the 20th was not locked and the reopen was refused.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM approval"), approvals + 1);
}

TEST(PeriodLocks, WhoMayLookLockAndReopen) {
  FinanceCenter c;
  // A receptionist with no overrides may read the lock view, but locking and reopening are
  // refused, each naming its own permission.
  const std::string desk = add_staff(c.app, "desk", core::Role::receptionist);
  c.as(desk);
  EXPECT_TRUE(c.call("period_lock_get").ok);
  expect_refusal(lock_through(c, "2024-03-01"), "forbidden", "ليست لديك صلاحية: قفل الأيام والفترات.");
  expect_refusal(c.reopen("2024-03-01"), "forbidden", "ليست لديك صلاحية: إعادة فتح يوم مقفل.");
  // Without the key a manager's credentials are never judged: neither a wrong password nor a right
  // one counts as a sign-in of the manager.
  for (std::string_view password : {std::string_view("wrong"), kStaffPassword}) {
    Json approval = {{"manager_username", "boss"}, {"manager_password", password}, {"reason", "تصحيح"}};
    expect_refusal(c.call("period_reopen", {{"date", "2024-03-01"}, {"approval", approval}}), "forbidden",
                   "ليست لديك صلاحية: إعادة فتح يوم مقفل.");
  }
  // The manager's failed-attempt count, sign-in log and approval table all stay untouched after
  // both attempts.
  EXPECT_EQ(failed_attempts(c.app, c.boss), 0);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM activity_log WHERE action = 'auth.login' AND user_id = ?1", {c.boss}), 0);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM approval"), 0);
  // Once signed out, even reading the lock view is refused with the sign-in message.
  c.app.call("auth_logout");
  expect_refusal(c.call("period_lock_get"), "forbidden", "سجّل الدخول أولاً.");
}

// Every money table refuses edits and deletions in the database itself.
TEST(MoneyTables, AreAppendOnly) {
  FinanceCenter c;
  // Every listed table gets a row before the statements run. The close counts 8000 against 10000 −
  // 500 − 500 = 9000 expected, so it records a 1000 shortfall with its note.
  ASSERT_TRUE(c.opening("cash-main", 10000, "2024-03-01").ok);
  const std::string expense = c.expense(500, "2024-03-14").json["id"];
  ASSERT_TRUE(c.transfer("cash-main", "bank-main", 500, "2024-03-14").ok);
  ASSERT_TRUE(c.close("2024-03-14", 8000, "عجز مؤكد").ok);
  ASSERT_TRUE(c.reopen("2024-03-14").ok);
  struct Case {
    std::string_view sql;
    std::string_view message;
  };
  // Every statement must fail with the engine's own message; even setting an expense's status to
  // reversed is refused when done directly.
  const Case cases[] = {
      {"UPDATE opening_balance SET amount_dh = 1", "opening balances are append-only"},
      {"DELETE FROM opening_balance", "opening balances are append-only"},
      {"UPDATE expense SET amount_dh = 1", "an expense can only be reversed"},
      {"UPDATE expense SET status = 'reversed'", "an expense can only be reversed"},
      {"DELETE FROM expense", "expenses are never deleted"},
      {"UPDATE money_transfer SET note = 'x'", "transfers are append-only"},
      {"DELETE FROM money_transfer", "transfers are append-only"},
      {"UPDATE cash_close SET note = 'x'", "cash closes are append-only"},
      {"DELETE FROM cash_close", "cash closes are append-only"},
      {"UPDATE period_lock SET through_date = '2024-01-01'", "period locks are append-only"},
      {"DELETE FROM period_lock", "period locks are append-only"},
      {"UPDATE period_reopen SET reason = 'x'", "reopens are append-only"},
      {"DELETE FROM period_reopen", "reopens are append-only"},
      {"UPDATE expense_category SET account_code = 5555 WHERE id = 'ec-rent'", "an expense category keeps its account"},
      {"DELETE FROM expense_category WHERE id = 'ec-rent'", "expense categories are never deleted"},
      {"UPDATE journal_entry SET business_date = '2024-01-01'", "journal entries are immutable"},
      {"DELETE FROM journal_line", "journal lines are append-only"},
      {"UPDATE document SET payload = '{}'", "documents cannot be altered"},
      {"DELETE FROM document", "documents are never deleted"},
      {"UPDATE doc_series SET next_no = next_no + 2", "document numbering only moves forward by one"},
  };
  // The statements go to the connection directly, past the dispatcher, so each refusal comes from
  // the database.
  auto store = c.app.store();
  for (const Case& k : cases) {
    auto refused = store->conn.execute(k.sql);
    ASSERT_FALSE(refused) << k.sql;
    EXPECT_EQ(refused.error().engine().message, k.message) << k.sql;
  }
  // After every attempt the expense still holds 500, so no refused update changed the row.
  EXPECT_EQ(store->conn.query_int("SELECT amount_dh FROM expense WHERE id = ?1", {expense}).value(), 500);
}

}  // namespace
}  // namespace zuvo::test
