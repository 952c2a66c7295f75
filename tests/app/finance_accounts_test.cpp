// Money accounts and opening balances through the dispatcher: the save's refusals in order, the
// masked bank number, the last active cash box, the list order, and the one opening balance.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "tests/app/finance_fixture.h"

namespace zuvo::test {
namespace {

// Builds the smallest save input: no `id`, so the save creates a new account, with only `kind` and
// `name` set.
Json account_input(std::string_view kind, std::string_view name) { return {{"kind", kind}, {"name", name}}; }

// The cases run in their listed order. Each one is expected to stop at its own check, so their
// order pins down the order of the checks. The first case has a name that is one letter once
// trimmed and also a capitalised kind, and the name refusal wins. Kinds must match exactly, with
// no capitals or spaces. A name is compared with the seeded box's name after trimming. The last
// active cash box can be neither deactivated nor turned into a bank account.
TEST(MoneyAccountSave, RefusesInOrderAndWritesNothing) {
  FinanceCenter c;
  const RefusalCase cases[] = {
      {"short name before a bad kind", account_input("Cash", " أ "), "validation", "اكتب اسماً للحساب.", "name"},
      {"capital kind", account_input("Cash", "صندوق"), "validation", "نوع الحساب غير معروف.", std::nullopt},
      {"spaced kind", account_input(" cash", "صندوق"), "validation", "نوع الحساب غير معروف.", std::nullopt},
      {"unknown id",
       {{"id", "nope"}, {"kind", "cash"}, {"name", "صندوق"}},
       "not_found",
       "لم يُعثر على الحساب.",
       std::nullopt},
      {"name of the seeded box", account_input("cash", " الخزينة "), "validation", "يوجد حساب بهذا الاسم.", "name"},
      {"last active cash box off",
       {{"id", "cash-main"}, {"kind", "cash"}, {"name", "الخزينة"}, {"active", false}},
       "validation",
       "يجب أن تبقى خزينة واحدة على الأقل.",
       "active"},
      {"last active cash box made a bank",
       {{"id", "cash-main"}, {"kind", "bank"}, {"name", "الخزينة"}},
       "validation",
       "يجب أن تبقى خزينة واحدة على الأقل.",
       "active"},
  };
  // Each refused save must leave no trace, so both counts are checked after every case has run.
  expect_refusals(cases, [&](const Json& input) { return c.call("money_account_save", {{"input", input}}); });
  // Two rows are the seeded accounts, `cash-main` and `bank-main`; no refused case added a row or
  // a journal entry.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM money_account"), 2);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM change_journal WHERE entity = 'money_account'"), 0);

  // Its own unchanged name passes; with a second active cash box the seeded one may go.
  c.ok("money_account_save", {{"input", {{"id", "cash-main"}, {"kind", "cash"}, {"name", "الخزينة"}}}});
  // Adding a second active cash box means `cash-main` is no longer the last one, so the same
  // deactivation refused above now passes.
  c.add_account("cash", "خزينة الفرع");
  Reply off = c.ok("money_account_save",
                   {{"input", {{"id", "cash-main"}, {"kind", "cash"}, {"name", "الخزينة"}, {"active", false}}}});
  EXPECT_EQ(off.json["active"], false);
}

// The typed number is in Arabic-Indic digits with dashes, and only its last four digits survive,
// as Western digits behind four dots. The account name and bank name are both trimmed before they
// are stored.
TEST(MoneyAccountSave, BankNumbersAreStoredMaskedAndCashBoxesCarryNone) {
  FinanceCenter c;
  Reply bank = c.ok("money_account_save", {{"input",
                                            {{"kind", "bank"},
                                             {"name", " حساب الجمهورية "},
                                             {"bank_name", "  مصرف الجمهورية "},
                                             {"account_no_masked", "٠٩١-٢٣٤٥-٦٧٨٩٠١"}}}});
  // The whole answer, keys in ascending order.
  const std::string id = bank.json["id"];
  // A new account shows balance 0 and `opening_set` false until an opening balance is entered.
  EXPECT_EQ(bank.text, R"({"account_no_masked":"•••• 8901","active":true,"balance":0,"bank_name":"مصرف الجمهورية",)"
                       R"("id":")" +
                           id + R"(","kind":"bank","name":"حساب الجمهورية","opening_set":false})");
  // The typed number is nowhere in the database.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM money_account WHERE account_no_masked LIKE '%٢٣٤٥%' "
                        "OR account_no_masked LIKE '%2345%'"),
            0);
  // A created account logs exactly one `money_account.create` row, with the trimmed name in its
  // summary.
  EXPECT_EQ(c.app.texts("SELECT summary_ar FROM activity_log WHERE action = 'money_account.create'"),
            std::vector<std::string>{"إضافة حساب مصرفي «حساب الجمهورية»"});

  // Sent back as stored it stays; left out it is cleared; `active` left out means active.
  Reply resent = c.ok("money_account_save", {{"input",
                                              {{"id", id},
                                               {"kind", "bank"},
                                               {"name", "حساب الجمهورية"},
                                               {"active", false},
                                               {"account_no_masked", "•••• 8901"}}}});
  // A value already in masked form is kept as it is and is not masked a second time.
  EXPECT_EQ(resent.json["account_no_masked"], "•••• 8901");
  // Leaving out the bank fields clears both of them to null. Leaving out `active` turns the
  // account back on, although the save just before set it off.
  Reply cleared = c.ok("money_account_save", {{"input", {{"id", id}, {"kind", "bank"}, {"name", "حساب الجمهورية"}}}});
  EXPECT_TRUE(cleared.json["account_no_masked"].is_null());
  EXPECT_TRUE(cleared.json["bank_name"].is_null());
  EXPECT_EQ(cleared.json["active"], true);
  // Updates log under `money_account.update`; the first such row is the update just above.
  EXPECT_EQ(c.app.texts("SELECT summary_ar FROM activity_log WHERE action = 'money_account.update' LIMIT 1"),
            std::vector<std::string>{"تعديل الحساب «حساب الجمهورية»"});

  // For a cash box the bank fields are dropped without a refusal, so the save succeeds and both
  // fields come back null.
  Reply box =
      c.ok("money_account_save",
           {{"input", {{"kind", "cash"}, {"name", "خزينة 2"}, {"bank_name", "x"}, {"account_no_masked", "1234"}}}});
  EXPECT_TRUE(box.json["bank_name"].is_null());
  EXPECT_TRUE(box.json["account_no_masked"].is_null());
}

// The spare box becomes a bank account while it has no lines. Its opening balance of 1000 then
// posts journal lines, and after that the kind can no longer change.
TEST(MoneyAccountSave, KindChangesOnlyWhileTheAccountHasNoLines) {
  FinanceCenter c;
  const std::string spare = c.add_account("cash", "خزينة احتياطية");
  c.ok("money_account_save", {{"input", {{"id", spare}, {"kind", "bank"}, {"name", "خزينة احتياطية"}}}});
  ASSERT_TRUE(c.opening(spare, 1000, "2024-03-01").ok);
  expect_refusal(
      c.call("money_account_save", {{"input", {{"id", spare}, {"kind", "cash"}, {"name", "خزينة احتياطية"}}}}),
      "validation", "لا يمكن تغيير نوع حساب عليه حركات.");
  // Deactivating looks at neither balance nor lines.
  Reply off = c.ok("money_account_save",
                   {{"input", {{"id", spare}, {"kind", "bank"}, {"name", "خزينة احتياطية"}, {"active", false}}}});
  // The deactivated account still reports the balance of 1000 from its opening entry.
  EXPECT_EQ(off.json["balance"], 1000);
}

// Accounts are created in the order bank, cash, cash. The list still puts cash before bank, and
// active before inactive within each kind. Creation order only breaks ties, which is why `cash_2`
// follows `cash-main`.
TEST(MoneyAccountsList, CashBeforeBankActiveBeforeInactiveThenCreationOrder) {
  FinanceCenter c;
  const std::string bank_off = c.add_account("bank", "بنك موقوف");
  const std::string cash_off = c.add_account("cash", "خزينة موقوفة");
  const std::string cash_2 = c.add_account("cash", "خزينة 2");
  // Both new accounts are turned off through the save, so only `cash_2` stays active among the
  // added ones.
  for (const auto& [id, kind, name] : {std::tuple{bank_off, "bank", "بنك موقوف"}, {cash_off, "cash", "خزينة موقوفة"}}) {
    c.ok("money_account_save", {{"input", {{"id", id}, {"kind", kind}, {"name", name}, {"active", false}}}});
  }
  Reply list = c.ok("money_accounts_list");
  std::vector<std::string> ids;
  for (const Json& view : list.json) ids.push_back(view["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"cash-main", cash_2, cash_off, "bank-main", bank_off}));

  // A receptionist has neither permission, and each command names its own permission in the
  // refusal.
  const std::string desk = add_staff(c.app, "desk", core::Role::receptionist);
  c.as(desk);
  expect_refusal(c.call("money_accounts_list"), "forbidden", "ليست لديك صلاحية: عرض أرصدة الخزينة والمصارف.");
  expect_refusal(c.call("money_account_save", {{"input", account_input("cash", "صندوق")}}), "forbidden",
                 "ليست لديك صلاحية: إضافة وتعديل الحسابات المصرفية.");
}

// The checks run in this order: date format first, then the sign of the amount, then the account
// lookup. A month without its leading zero and a day that does not exist are both refused as bad
// dates.
TEST(OpeningBalance, RefusalsComeInTheirOrder) {
  FinanceCenter c;
  struct Case {
    const char* name;
    std::string account;
    std::int64_t amount;
    std::string date;
    std::string_view code;
    std::string_view message;
    std::optional<std::string> field;
  };
  const Case cases[] = {
      {"bad date before a negative amount", "cash-main", -5, "2024-2-05", "validation", "التاريخ غير صحيح.", "date"},
      {"no such day", "cash-main", 5, "2024-02-30", "validation", "التاريخ غير صحيح.", "date"},
      {"negative before the unknown account", "nope", -5, "2024-03-01", "validation", "رصيد البداية لا يكون سالباً.",
       "amount"},
      {"unknown account", "nope", 5, "2024-03-01", "not_found", "لم يُعثر على الحساب.", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    expect_refusal(c.opening(k.account, k.amount, k.date), k.code, k.message, k.field);
  }
  // A fraction is the bridge's refusal, not a command error.
  Reply fraction = c.call("opening_balance_set",
                          {{"input", {{"money_account_id", "cash-main"}, {"amount", 12.5}, {"date", "2024-03-01"}}}});
  EXPECT_FALSE(fraction.ok);
  EXPECT_TRUE(fraction.json.is_string());

  // The accountant lacks the opening-balance permission, and no row is written for the refused
  // attempt.
  c.as(c.accountant);
  expect_refusal(c.opening("cash-main", 5, "2024-03-01"), "forbidden", "ليست لديك صلاحية: إدخال رصيد البداية.");
  EXPECT_EQ(c.app.count("SELECT count(*) FROM opening_balance"), 0);
}

// A bank opening of 250000 posts a debit of 250000 on 1200, tagged with the account, and a credit
// on 3100. The activity log shows it as 250.000 د.ل.
TEST(OpeningBalance, PostedOnceAgainstOpeningBalancesOrRecordedAtZero) {
  FinanceCenter c;
  Reply bank = c.opening("bank-main", 250000, "2025-01-01");  // a future date is accepted
  ASSERT_TRUE(bank.ok) << bank;
  EXPECT_EQ(bank.json["balance"], 250000);
  EXPECT_EQ(bank.json["opening_set"], true);
  const std::string entry = c.newest_entry();
  EXPECT_EQ(c.lines_of(entry), (std::vector<std::string>{"1200:250000:0:bank-main", "3100:0:250000:-"}));
  EXPECT_EQ(c.app.texts("SELECT kind || ' ' || business_date || ' ' || memo_ar FROM journal_entry"),
            std::vector<std::string>{"opening 2025-01-01 رصيد البداية — الحساب المصرفي"});
  EXPECT_EQ(c.app.texts("SELECT journal_entry_id FROM opening_balance"), std::vector<std::string>{entry});

  // Zero: a row without an entry, and it still counts as set.
  Reply zero = c.opening("cash-main", 0, "2024-03-01");
  ASSERT_TRUE(zero.ok) << zero;
  EXPECT_EQ(zero.json["opening_set"], true);
  EXPECT_EQ(c.entries(), 1);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM opening_balance WHERE money_account_id = 'cash-main' AND amount_dh = 0 "
                        "AND journal_entry_id IS NULL"),
            1);
  // The rows are ordered by time and then rowid, so the bank entry comes before the cash entry.
  EXPECT_EQ(
      c.app.texts("SELECT summary_ar FROM activity_log WHERE action = 'money_account.opening' ORDER BY at, rowid"),
      (std::vector<std::string>{"رصيد البداية لـ«الحساب المصرفي»: 250.000 د.ل",
                                "رصيد البداية لـ«الخزينة»: 0.000 د.ل"}));
  // An opening balance can be entered once per account; even a zero opening blocks a second one.
  expect_refusal(c.opening("cash-main", 100, "2024-03-01"), "validation", "رصيد البداية مُدخل من قبل.", "amount");

  // An inactive account takes one too; a cash box debits 1100.
  const std::string spare = c.add_account("cash", "خزينة احتياطية");
  c.ok("money_account_save",
       {{"input", {{"id", spare}, {"kind", "cash"}, {"name", "خزينة احتياطية"}, {"active", false}}}});
  ASSERT_TRUE(c.opening(spare, 700, "2024-03-01").ok);
  EXPECT_EQ(c.lines_of(c.newest_entry()), (std::vector<std::string>{"1100:700:0:" + spare, "3100:0:700:-"}));
}

// The lock covers the through date itself. The lock check refuses even a zero amount, which would
// write no entry. After both refusals neither an opening row nor an activity row exists, and the
// first unlocked day is accepted.
TEST(OpeningBalance, ALockedDayRefusesEvenAZeroAmount) {
  FinanceCenter c;
  c.ok("period_lock_through", {{"through", "2024-03-10"}});
  for (std::int64_t amount : {0, 500}) {
    expect_refusal(c.opening("cash-main", amount, "2024-03-10"), "period_locked",
                   "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");
  }
  EXPECT_EQ(c.app.count("SELECT count(*) FROM opening_balance"), 0);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM activity_log WHERE action = 'money_account.opening'"), 0);
  ASSERT_TRUE(c.opening("cash-main", 500, "2024-03-11").ok);
}

}  // namespace
}  // namespace zuvo::test
