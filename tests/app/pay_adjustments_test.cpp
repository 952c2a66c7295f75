// Bonuses and deductions through the dispatcher: the answer is the person's fresh statement, the
// entry goes to the person's own expense account, a deduction never takes what is owed below
// zero, and every refusal carries its code and field and leaves nothing behind.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "tests/app/pay_fixture.h"

namespace zuvo::test {
namespace {

using Strings = std::vector<std::string>;

// The clock is fixed at 2025-03-10, so every entry below falls on that one day.
TEST(PayAdjustments, ABonusOrDeductionAnswersTheStatementAndPostsToThePersonsAccount) {
  PayCenter c("2025-03-10");
  const std::string teacher = c.instructor("باسم");
  const std::string clerk = c.staff("أمل");

  // The surrounding spaces of the reason are trimmed in the description, as the expected text
  // shows.
  Reply bonus = c.adjust(teacher, 20000, "  حضور ممتاز ");
  ASSERT_TRUE(bonus.ok) << bonus;
  // The answer is the person's statement: owed is 20000 right after a first bonus.
  EXPECT_EQ(bonus.json["balance"]["owed"], 20000);
  const Json& row = bonus.json["earnings"][0];
  EXPECT_EQ(row["source"], "adjustment");
  // An adjustment belongs to no group, so its group name is the empty string.
  EXPECT_EQ(row["group_name"], "");
  EXPECT_EQ(row["description_ar"], "مكافأة: حضور ممتاز");

  // The whole of what is owed may be deducted, in the list form of the input too.
  Reply deduction = c.call("earning_adjust", {{"input", {teacher, -20000, "تأخر متكرر"}}});
  ASSERT_TRUE(deduction.ok) << deduction;
  // Deducting exactly the 20000 owed is allowed and brings owed to 0.
  EXPECT_EQ(deduction.json["balance"]["owed"], 0);
  ASSERT_TRUE(c.adjust(clerk, 7000, "عمل إضافي").ok);

  // Amounts show three decimals, 20000 as 20.000, and each summary names the person by kind.
  EXPECT_EQ(c.app.texts("SELECT summary_ar FROM activity_log WHERE action = 'earning.adjust' ORDER BY rowid"),
            (Strings{"مكافأة 20.000 د.ل للمدرّب باسم — حضور ممتاز", "خصم 20.000 د.ل من المدرّب باسم — تأخر متكرر",
                     "مكافأة 7.000 د.ل للموظف أمل — عمل إضافي"}));
  // Each adjustment is one two-line entry. A bonus debits the expense account and credits 2100,
  // and a deduction does the reverse. The instructor's expense account is 5100 and the staff
  // member's is 5300.
  EXPECT_EQ(c.app.texts("SELECT l.account_code || ':' || l.debit_dh || ':' || l.credit_dh FROM journal_line l "
                        "JOIN instructor_earning e ON e.journal_entry_id = l.entry_id ORDER BY e.rowid, l.line_no"),
            (Strings{"5100:20000:0", "2100:0:20000", "2100:20000:0", "5100:0:20000", "5300:7000:0", "2100:0:7000"}));
  EXPECT_EQ(c.owed_in_ledger(clerk), 7000);
}

TEST(PayAdjustments, RefusalsNameTheirFieldAndWriteNothing) {
  PayCenter c("2025-03-10");
  const std::string teacher = c.instructor("باسم");
  const std::string clerk = c.staff("أمل");
  ASSERT_TRUE(c.adjust(teacher, 20000).ok);
  struct Case {
    const char* what;
    std::string person;
    std::int64_t amount;
    const char* reason;
    const char* code;
    const char* message;
    std::optional<std::string> field;
  };
  // "short reason first" has both a bad reason and a zero amount but expects the reason field, so
  // the reason is checked first. 1,000,000,000,001 lies just past the allowed size in either sign.
  // -20001 is one past the 20000 owed.
  const Case cases[] = {
      {"short reason", teacher, 100, " أب ", "validation", "اكتب سبب المكافأة أو الخصم.", "reason"},
      {"short reason first", teacher, 0, "أب", "validation", "اكتب سبب المكافأة أو الخصم.", "reason"},
      {"no amount", teacher, 0, "سبب كافٍ", "validation", "اكتب مبلغ المكافأة أو الخصم (لا يكون صفراً).", "amount"},
      {"bonus above the limit", teacher, 1'000'000'000'001, "سبب كافٍ", "validation", "المبلغ غير صالح.", "amount"},
      {"deduction above the limit", teacher, -1'000'000'000'001, "سبب كافٍ", "validation", "المبلغ غير صالح.", "amount"},
      {"nobody", "nobody", 100, "سبب كافٍ", "not_found", "لم يُعثر على المدرّب.", "instructor_id"},
      {"more than owed", teacher, -20001, "سبب كافٍ", "validation",
       "الخصم أكبر من المستحق للمدرّب باسم؛ المستحق الآن 20.000 د.ل.", "amount"},
      {"nothing owed", clerk, -1, "سبب كافٍ", "validation", "الخصم أكبر من المستحق للموظف أمل؛ المستحق الآن 0.000 د.ل.",
       "amount"},
  };
  // Taken before the cases so that the later comparison can show no refusal wrote to the change
  // journal.
  const std::int64_t journal = c.app.count("SELECT count(*) FROM change_journal");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    expect_refusal(c.adjust(k.person, k.amount, k.reason), k.code, k.message, k.field);
  }

  // On a locked day nothing is posted, not even a bonus.
  c.with_rows([](PayRows& rows) { rows.lock_through("2025-03-10"); });
  const std::int64_t locked = c.app.count("SELECT count(*) FROM change_journal");
  // Even a valid bonus of 100 is refused on the locked day.
  expect_refusal(c.adjust(teacher, 100), "period_locked", "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");
  EXPECT_EQ(c.app.count("SELECT count(*) FROM change_journal"), locked);
  // Equal counts before the cases and after the lock show that the eight refusals left nothing in
  // the journal.
  EXPECT_EQ(locked, journal);

  sign_in_as(c.app, add_staff(c.app, "desk", core::Role::receptionist));
  // A receptionist lacks the permission, so the same valid call is forbidden.
  expect_refusal(c.adjust(teacher, 100), "forbidden", "ليست لديك صلاحية: تسجيل مكافأة أو خصم.");
}

}  // namespace
}  // namespace zuvo::test
