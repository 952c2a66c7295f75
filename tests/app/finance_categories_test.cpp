// Expense categories through the dispatcher: the account each new one takes, names, renames that
// carry to the account, switching off, the list order and who may list.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "store/store.h"
#include "tests/app/finance_fixture.h"

namespace zuvo::test {
namespace {

Reply save_category(FinanceCenter& c, Json input) { return c.call("expense_category_save", {{"input", input}}); }

// Six new categories take codes in steps of ten from 5250. After 5290 the next step, 5300, already
// belongs to an account, so the sixth category skips it and lands on 5310.
TEST(ExpenseCategories, NewCategoriesTakeFreeCodesStepByTenThenTheGaps) {
  FinanceCenter c;
  std::vector<std::int64_t> codes;
  for (std::string_view name : {"نقل", "ضيافة", "تدريب", "اشتراكات", "نظافة", "أمن"}) {
    Reply saved = save_category(c, {{"name", name}});
    ASSERT_TRUE(saved.ok) << saved;
    codes.push_back(saved.json["account_code"]);
  }
  EXPECT_EQ(codes, (std::vector<std::int64_t>{5250, 5260, 5270, 5280, 5290, 5310}));  // 5300 is staff salaries

  Reply first = c.ok("expense_categories_list");
  // The six seeded categories come first in the list, so index 6 is the first category added in
  // this test.
  const std::string id = first.json[6]["id"];
  EXPECT_EQ(first.json[6].dump(),
            R"({"account_code":5250,"active":true,"builtin":false,"id":")" + id + R"(","name":"نقل"})");
  EXPECT_EQ(c.app.texts("SELECT name_ar || ' ' || type FROM account WHERE code = 5250"),
            std::vector<std::string>{"نقل expense"});
  // The account row, the category row and the activity row are written in one transaction. They
  // are found through the tx_id of the journal row for account 5250 and read in seq order.
  EXPECT_EQ(
      c.app.texts("SELECT entity || ' ' || op || ' ' || fields FROM change_journal WHERE tx_id = "
                  "(SELECT tx_id FROM change_journal WHERE entity = 'account' AND entity_id = '5250') ORDER BY seq"),
      (std::vector<std::string>{R"(account insert {"name_ar":"نقل"})",
                                R"(expense_category insert {"account_code":5250,"name":"نقل"})",
                                R"(activity_log insert {"action":"expense_category.create"})"}));
  EXPECT_EQ(c.app.texts("SELECT summary_ar FROM activity_log WHERE entity_id = ?1", {id}),
            std::vector<std::string>{"إضافة بند المصروفات «نقل»"});

  // Every tenth code taken: the lowest free code of the range; all taken: refused, nothing written.
  {
    // The store handle is held in its own block, so it goes out of scope before the next
    // dispatcher call.
    auto store = c.app.store();
    // This fills every tenth code from 5250 to 5880. INSERT OR IGNORE skips the codes the new
    // categories already hold. No step of ten is then left free, and the next save has to fall
    // back to a gap.
    ASSERT_TRUE(store->conn.execute(
        "WITH RECURSIVE n(code) AS (SELECT 5250 UNION ALL SELECT code + 10 FROM n WHERE code < 5880) "
        "INSERT OR IGNORE INTO account(code, name_ar, type) SELECT code, 'x', 'expense' FROM n"));
  }
  // With every step of ten taken, the lowest free code in the range is 5251.
  EXPECT_EQ(save_category(c, {{"name", "طوارئ"}}).json["account_code"], 5251);
  {
    auto store = c.app.store();
    // Now every code from 5250 through 5880 exists, so no code in the range is free.
    ASSERT_TRUE(store->conn.execute(
        "WITH RECURSIVE n(code) AS (SELECT 5250 UNION ALL SELECT code + 1 FROM n WHERE code < 5880) "
        "INSERT OR IGNORE INTO account(code, name_ar, type) SELECT code, 'x', 'expense' FROM n"));
  }
  // The count is taken before the refused save, so the check after it proves the refusal wrote no
  // category.
  const std::int64_t categories = c.app.count("SELECT count(*) FROM expense_category");
  expect_refusal(save_category(c, {{"name", "أخيرة"}}), "validation", "لا يمكن إضافة بنود أخرى.");
  EXPECT_EQ(c.app.count("SELECT count(*) FROM expense_category"), categories);
}

TEST(ExpenseCategories, NamesRenamesAndSwitchingOff) {
  FinanceCenter c;
  // Names are compared after trimming. The padded one-letter name is too short, and the padded
  // seeded name clashes. An unknown id comes back as not_found and marks category_id instead of
  // name.
  const RefusalCase cases[] = {
      {"one letter", {{"name", " أ "}}, "validation", "اكتب اسم البند.", "name"},
      {"a seeded name with spaces", {{"name", " إيجار "}}, "validation", "هذا البند موجود.", "name"},
      {"another category's name", {{"id", "ec-other"}, {"name", "صيانة"}}, "validation", "هذا البند موجود.", "name"},
      {"unknown id", {{"id", "ec-none"}, {"name", "جديد"}}, "not_found", "لم يُعثر على البند.", "category_id"},
  };
  expect_refusals(cases, [&](const Json& input) { return save_category(c, input); });

  // Saving a category under its own current name does not count as a clash with itself.
  EXPECT_TRUE(save_category(c, {{"id", "ec-rent"}, {"name", "إيجار"}}).ok);  // its own name
  // ec-other owns account 5890. One save renames it, carries the new name to that account, and
  // switches the category off.
  Reply renamed = save_category(c, {{"id", "ec-other"}, {"name", "مصروفات متنوعة"}, {"active", false}});
  ASSERT_TRUE(renamed.ok) << renamed;
  EXPECT_EQ(renamed.json["active"], false);
  EXPECT_EQ(c.app.texts("SELECT name_ar FROM account WHERE code = 5890"), std::vector<std::string>{"مصروفات متنوعة"});
  // Without `active` the flag stays as it is.
  EXPECT_EQ(save_category(c, {{"id", "ec-other"}, {"name", "متنوعة"}}).json["active"], false);
  // A new category can be created already switched off.
  EXPECT_EQ(save_category(c, {{"name", "تجربة"}, {"active", false}}).json["active"], false);
  EXPECT_TRUE(save_category(c, {{"name", "مب"}}).ok);  // two letters pass

  // The seeded categories come first, 5890 included, and the ones added here follow. A
  // switched-off category keeps its place instead of moving to the end.
  Reply list = c.ok("expense_categories_list");
  std::vector<std::string> order;
  for (const Json& category : list.json) order.push_back(std::to_string(category["account_code"].get<int>()));
  EXPECT_EQ(order, (std::vector<std::string>{"5200", "5210", "5220", "5230", "5240", "5890", "5250", "5260"}));
  EXPECT_EQ(list.json[5]["active"], false);
  // The first journal row for ec-other holds the rename and the switch-off together in one set of
  // fields.
  EXPECT_EQ(
      c.app.texts("SELECT fields FROM change_journal WHERE entity = 'expense_category' AND entity_id = 'ec-other' "
                  "ORDER BY seq LIMIT 1"),
      std::vector<std::string>{R"({"active":false,"name":"مصروفات متنوعة"})"});
}

TEST(ExpenseCategories, WhoMayListAndSave) {
  FinanceCenter c;
  // This receptionist has only the expenses.create override. They may list categories and save
  // one, but may not list expenses.
  const std::string recorder =
      add_staff(c.app, "rec", core::Role::receptionist, {.overrides = R"({"expenses.create":true})"});
  // This receptionist has no override and is refused both actions. The refusal to list names the
  // viewing permission, and the refusal to save names the recording one.
  const std::string desk = add_staff(c.app, "desk", core::Role::receptionist);
  // c.as makes this staff member the caller for every call after it.
  c.as(recorder);
  EXPECT_TRUE(c.ok("expense_categories_list").json.is_array());
  EXPECT_TRUE(save_category(c, {{"name", "نقل"}}).ok);
  // Recording is not viewing: the expense list needs its own key.
  expect_refusal(c.call("expenses_list"), "forbidden", "ليست لديك صلاحية: عرض المصروفات.");
  c.as(desk);
  expect_refusal(c.call("expense_categories_list"), "forbidden", "ليست لديك صلاحية: عرض المصروفات.");
  expect_refusal(save_category(c, {{"name", "نقل 2"}}), "forbidden", "ليست لديك صلاحية: تسجيل مصروف.");
}

}  // namespace
}  // namespace zuvo::test
