// Expenses through the dispatcher: the refusals in their order with nothing written, the entry,
// the numbered voucher and the activity row of a recorded expense, its reversal under approval,
// and the list.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "tests/app/finance_fixture.h"

namespace zuvo::test {
namespace {

// A centre on 2024-03-15 with 100.000 in the cash box, a second bank account and an inactive one.
struct ExpenseCenter : FinanceCenter {
  // Member initialisers run before the constructor body, so both accounts exist by the time the
  // body switches one of them off.
  std::string bank2 = add_account("bank", "مصرف التجارة");
  std::string off_box = add_account("cash", "خزينة موقوفة");

  ExpenseCenter() {
    // The opening balance is dated before every later expense. Because of this, a spend dated
    // earlier than the opening sees a balance of 0.000.
    EXPECT_TRUE(opening("cash-main", 100000, "2024-03-01").ok);
    ok("money_account_save",
       {{"input", {{"id", off_box}, {"kind", "cash"}, {"name", "خزينة موقوفة"}, {"active", false}}}});
    // This switches off a seeded category, which the inactive-category refusal uses.
    ok("expense_category_save", {{"input", {{"id", "ec-marketing"}, {"name", "تسويق وإعلان"}, {"active", false}}}});
  }
  // Returns the raw reply, so tests can check refusals as well as successes.
  Reply create(Json input) { return call("expense_create", {{"input", std::move(input)}}); }
};

// The default is 12500, shown as 12.500, paid in cash under ec-rent on the centre's current day.
Json cash_expense(std::int64_t amount = 12500, std::string_view date = "2024-03-15") {
  return {{"category_id", "ec-rent"}, {"amount", amount}, {"method", "cash"}, {"date", date}};
}
// Takes the input by value, so chained calls build variants without changing the base object.
Json with(Json input, std::string_view key, Json value) {
  input[std::string(key)] = std::move(value);
  return input;
}

TEST(ExpenseCreate, RefusesInOrderAndWritesNothing) {
  ExpenseCenter c;
  // Locks the early days of the month, so the last refusal case can land on a locked day.
  c.ok("period_lock_through", {{"through", "2024-03-05"}});
  const std::int64_t entries = c.entries();
  const std::int64_t journal = c.app.count("SELECT count(*) FROM change_journal");
  // Several cases carry two faults at once to pin which check runs first. A malformed date wins
  // over a zero amount, a zero amount wins over a future date, and an unknown category wins over a
  // bad method. An unknown method is refused without asking for a reference. The method and
  // category id are matched exactly, with no trimming and no case folding.
  const RefusalCase cases[] = {
      {"malformed date before the amount", with(cash_expense(0), "date", "2024-2-5"), "validation", "التاريخ غير صحيح.",
       "date"},
      {"no such day", with(cash_expense(), "date", "2024-02-30"), "validation", "التاريخ غير صحيح.", "date"},
      {"zero amount before a future date", cash_expense(0, "2024-03-16"), "validation", "اكتب مبلغاً أكبر من صفر.",
       "amount"},
      {"negative amount", cash_expense(-5), "validation", "اكتب مبلغاً أكبر من صفر.", "amount"},
      {"tomorrow", cash_expense(100, "2024-03-16"), "validation", "لا يمكن تسجيل مصروف بتاريخ لاحق لليوم.", "date"},
      {"transfer without reference", with(with(cash_expense(), "method", "transfer"), "transfer_ref", "  "),
       "validation", "اكتب رقم الحوالة أو مرجعها.", "transfer_ref"},
      {"unknown category", with(cash_expense(), "category_id", "ec-none"), "validation", "اختر بند المصروف.",
       std::nullopt},
      {"category id with spaces", with(cash_expense(), "category_id", " ec-rent "), "validation", "اختر بند المصروف.",
       std::nullopt},
      {"inactive category", with(cash_expense(), "category_id", "ec-marketing"), "validation",
       "البند «تسويق وإعلان» موقوف.", "category_id"},
      {"method in capitals", with(cash_expense(), "method", "Cash"), "validation", "طريقة الدفع غير معروفة.", "method"},
      {"method with a space", with(cash_expense(), "method", " cash"), "validation", "طريقة الدفع غير معروفة.",
       "method"},
      {"an unknown category before the method", with(with(cash_expense(), "method", "Cash"), "category_id", "ec-none"),
       "validation", "اختر بند المصروف.", std::nullopt},
      {"no reference asked of an unknown method", with(cash_expense(), "method", "Transfer"), "validation",
       "طريقة الدفع غير معروفة.", "method"},
      {"unknown account", with(cash_expense(), "money_account_id", "nope"), "not_found", "لم يُعثر على الحساب.",
       std::nullopt},
      {"inactive account", with(cash_expense(), "money_account_id", c.off_box), "validation",
       "الحساب «خزينة موقوفة» موقوف.", std::nullopt},
      {"cash from a bank", with(cash_expense(), "money_account_id", "bank-main"), "validation",
       "الدفع نقداً يكون من خزينة.", std::nullopt},
      {"transfer from a cash box",
       with(with(with(cash_expense(), "method", "transfer"), "transfer_ref", "T1"), "money_account_id", "cash-main"),
       "validation", "الحوالة تكون من حساب مصرفي.", "transfer_ref"},
      {"more than the box holds", cash_expense(100001), "validation",
       "المبلغ أكبر مما في «الخزينة»؛ فيها 100.000 د.ل فقط.", "amount"},
      {"before the opening balance", cash_expense(1, "2024-02-28"), "validation",
       "المبلغ أكبر مما في «الخزينة»؛ فيها 0.000 د.ل فقط.", "amount"},
      {"locked day", with(with(cash_expense(1, "2024-03-05"), "method", "transfer"), "transfer_ref", "T1"),
       "period_locked", "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.", std::nullopt},
  };
  expect_refusals(cases, [&](const Json& input) { return c.create(input); });
  // No expense, voucher or series row exists afterwards, so refused expenses never start the
  // voucher counter.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM expense"), 0);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM document"), 0);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM doc_series"), 0);
  EXPECT_EQ(c.entries(), entries);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM change_journal"), journal);

  // Records are decoded by the bridge: a fraction or a text amount never reaches the command.
  for (Json amount : {Json(12.5), Json("12500")}) {
    // Only the reply's shape is checked: a plain string, with no code or field to compare.
    Reply refused = c.create(with(cash_expense(), "amount", amount));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.json.is_string()) << refused;
  }
}

TEST(ExpenseCreate, RecordsTheEntryTheVoucherAndTheActivity) {
  ExpenseCenter c;
  // paid_to and transfer_ref are trimmed everywhere they appear. A cash expense still keeps a
  // transfer_ref when one is given.
  Reply first = c.create(with(with(cash_expense(12500), "paid_to", "  مالك المبنى "), "transfer_ref", " إيصال 7 "));
  ASSERT_TRUE(first.ok) << first;
  const std::string id = first.json["id"];
  // With no money_account_id, a cash expense is paid from cash-main. The first voucher gets serial
  // E-A-000001, and created_by is the acting user's name.
  EXPECT_EQ(first.text, R"({"amount":12500,"category":"إيجار","category_id":"ec-rent","created_by":"مدير المركز",)"
                        R"("date":"2024-03-15","id":")" +
                            id +
                            R"(","method":"cash","money_account_name":"الخزينة",)"
                            R"("note":null,"paid_to":"مالك المبنى","reversed_reason":null,"serial":"E-A-000001",)"
                            R"("status":"valid","transfer_ref":"إيصال 7"})");

  // The expense links to its journal entry. The memo joins the category name and the trimmed payee
  // with a dash.
  const std::string entry = c.app.texts("SELECT journal_entry_id FROM expense WHERE id = ?1", {id}).at(0);
  EXPECT_EQ(
      c.app.texts("SELECT kind || ' ' || business_date || ' ' || memo_ar FROM journal_entry WHERE id = ?1", {entry}),
      std::vector<std::string>{"expense 2024-03-15 مصروف إيجار — مالك المبنى"});
  // The category's account is debited (ec-rent is 5200) and the money account's ledger account is
  // credited (cash-main is 1100). Both lines carry the money account and the category.
  EXPECT_EQ(
      c.app.texts("SELECT account_code || ':' || debit_dh || ':' || credit_dh || ':' || money_account_id || ':' || "
                  "expense_category_id FROM journal_line WHERE entry_id = ?1 ORDER BY line_no",
                  {entry}),
      (std::vector<std::string>{"5200:12500:0:cash-main:ec-rent", "1100:0:12500:cash-main:ec-rent"}));
  // The voucher payload is a snapshot of the names, the amount and the account code, stamped with
  // the fixture's clock time.
  EXPECT_EQ(c.app.texts("SELECT payload FROM document WHERE display_no = 'E-A-000001'").at(0),
            R"({"account_code":5200,"amount_dh":12500,"category":"إيجار","date":"2024-03-15",)"
            R"("issued_at":"2024-03-15T10:00:00.000Z","issued_by_name":"مدير المركز","method":"cash",)"
            R"("money_account_name":"الخزينة","note":null,"paid_to":"مالك المبنى","transfer_ref":"إيصال 7"})");
  EXPECT_EQ(c.app.texts("SELECT summary_ar FROM activity_log WHERE action = 'expense'"),
            std::vector<std::string>{"مصروف 12.500 د.ل — إيجار — سند E-A-000001"});
  EXPECT_EQ(c.app.texts("SELECT fields FROM change_journal WHERE entity = 'expense'"),
            std::vector<std::string>{R"({"amount_dh":12500,"category_id":"ec-rent","serial":"E-A-000001"})"});
  EXPECT_EQ(c.balance("cash-main"), 100000 - 12500);

  // A transfer without an account is paid from bank-main, whatever its balance; no payee, no dash.
  Reply second = c.create({{"category_id", "ec-supplies"},
                           {"amount", 900000},
                           {"method", "transfer"},
                           {"transfer_ref", "TR-9"},
                           {"money_account_id", "   "},
                           {"date", "2024-03-14"}});
  ASSERT_TRUE(second.ok) << second;
  EXPECT_EQ(second.json["serial"], "E-A-000002");
  EXPECT_EQ(second.json["money_account_name"], "الحساب المصرفي");
  EXPECT_EQ(c.lines_of(c.newest_entry()),
            (std::vector<std::string>{"5220:900000:0:bank-main", "1200:0:900000:bank-main"}));
  EXPECT_EQ(c.app.texts("SELECT memo_ar FROM journal_entry WHERE id = ?1", {c.newest_entry()}),
            std::vector<std::string>{"مصروف قرطاسية ومستلزمات"});

  // One that would take a later day below zero is refused.
  ASSERT_TRUE(c.create(cash_expense(80000, "2024-03-15")).ok);
  // On its own earlier day, 10000 fits within 100000. But it would leave the latest day at 7500 -
  // 10000, below zero, so the refusal quotes the lowest balance from that day onward, 7.500.
  expect_refusal(c.create(cash_expense(10000, "2024-03-10")), "validation",
                 "المبلغ أكبر مما في «الخزينة»؛ فيها 7.500 د.ل فقط.", "amount");
}

TEST(ExpenseReverse, MirrorsTheEntryOnTodayUnderTheApproval) {
  ExpenseCenter c;
  // This expense falls on a day that the next line locks, so a successful reversal shows the
  // reversal is not posted on the expense's own day.
  const std::string old_id = c.create(cash_expense(300, "2024-03-04")).json["id"];
  c.ok("period_lock_through", {{"through", "2024-03-10"}});

  // An accountant needs a manager's approval; with it the reason is stored trimmed.
  c.as(c.accountant);
  // This call carries no approval and records none, which the final count of 3 relies on.
  expect_refusal(c.call("expense_reverse", {{"id", old_id}}), "needs_approval", "هذه العملية تحتاج موافقة المدير.");
  Json approval = {{"manager_username", "boss"}, {"manager_password", kStaffPassword}, {"reason", "  مكرر بالخطأ "}};
  Reply reversed = c.call("expense_reverse", {{"id", old_id}, {"approval", approval}});
  ASSERT_TRUE(reversed.ok) << reversed;  // its own day is locked, today is not
  EXPECT_EQ(reversed.json["status"], "reversed");
  EXPECT_EQ(reversed.json["reversed_reason"], "مكرر بالخطأ");
  // The serial is unchanged; reversing does not issue a new voucher number.
  EXPECT_EQ(reversed.json["serial"], "E-A-000001");

  const std::string approval_id = c.app.texts("SELECT id FROM approval WHERE action_key = 'expense.reverse'").at(0);
  const std::string reversal = c.app.texts("SELECT reversed_entry_id FROM expense WHERE id = ?1", {old_id}).at(0);
  EXPECT_EQ(c.app.texts("SELECT reversal_approval_id FROM expense WHERE id = ?1", {old_id}),
            std::vector<std::string>{approval_id});
  // The reversal entry is dated today, not on the expense's day, and carries the approval id and
  // the accountant as creator. The comparison yields 1 because reverses_entry_id points at the
  // original entry. The memo names the serial, the original day and the trimmed reason.
  EXPECT_EQ(
      c.app.texts("SELECT e.kind || ' ' || e.business_date || ' ' || e.approval_id || ' ' || e.created_by || ' ' "
                  "|| (e.reverses_entry_id = x.journal_entry_id) || ' ' || e.memo_ar FROM journal_entry e, expense x "
                  "WHERE e.id = ?1",
                  {reversal}),
      std::vector<std::string>{"reversal 2024-03-15 " + approval_id + " " + c.accountant +
                               " 1 عكس مصروف E-A-000001 بتاريخ 2024-03-04: مكرر بالخطأ"});
  // The lines mirror the original entry: debit and credit swap on the same accounts, with the same
  // money account and category.
  EXPECT_EQ(
      c.app.texts("SELECT account_code || ':' || debit_dh || ':' || credit_dh || ':' || money_account_id || ':' || "
                  "expense_category_id FROM journal_line WHERE entry_id = ?1 ORDER BY line_no",
                  {reversal}),
      (std::vector<std::string>{"5200:0:300:cash-main:ec-rent", "1100:300:0:cash-main:ec-rent"}));
  EXPECT_EQ(c.balance("cash-main"), 100000);
  // The voucher document stays valid; only the expense's own status changes.
  EXPECT_EQ(c.app.texts("SELECT status FROM document"), std::vector<std::string>{"valid"});
  EXPECT_EQ(c.app.texts("SELECT summary_ar || ' ' || approval_id FROM activity_log WHERE action = 'expense.reverse'"),
            std::vector<std::string>{"عكس المصروف E-A-000001 (0.300 د.ل) — مكرر بالخطأ " + approval_id});
  EXPECT_EQ(c.app.texts("SELECT op || ' ' || fields FROM change_journal WHERE entity = 'expense' AND op = 'reverse'"),
            std::vector<std::string>{"reverse {\"approval_id\":\"" + approval_id + "\",\"reason\":\"مكرر بالخطأ\"}"});

  // Again, or an unknown id: refused after the approval was recorded.
  Reply again = c.call("expense_reverse", {{"id", old_id}, {"approval", approval}});
  expect_refusal(again, "validation", "هذا المصروف معكوس من قبل.");
  expect_refusal(c.call("expense_reverse", {{"id", "nope"}, {"approval", approval}}), "not_found",
                 "لم يُعثر على المصروف.");
  // Three approvals are recorded: the successful reversal, the repeat and the unknown id. The last
  // two are still refused, and only one reversal entry exists.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM approval WHERE action_key = 'expense.reverse'"), 3);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM journal_entry WHERE kind = 'reversal'"), 1);
}

TEST(ExpenseReverse, AManagerAloneAndALockedToday) {
  ExpenseCenter c;
  const std::string id = c.create(cash_expense(500)).json["id"];
  const std::string other = c.create(cash_expense(700)).json["id"];
  // A manager calling without an approval gets one recorded automatically, with a fixed reason and
  // the manager as approver.
  Reply reversed = c.call("expense_reverse", {{"id", id}});
  ASSERT_TRUE(reversed.ok) << reversed;
  EXPECT_EQ(reversed.json["reversed_reason"], "عكس بواسطة المدير");
  EXPECT_EQ(c.app.texts("SELECT a.approved_by || ' ' || a.reason FROM approval a JOIN expense x "
                        "ON x.reversal_approval_id = a.id WHERE x.id = ?1",
                        {id}),
            std::vector<std::string>{c.boss + " موافقة المدير (المنفّذ)"});
  EXPECT_EQ(c.app.texts("SELECT memo_ar FROM journal_entry WHERE kind = 'reversal'"),
            std::vector<std::string>{"عكس مصروف E-A-000001 بتاريخ 2024-03-15: عكس بواسطة المدير"});

  c.ok("period_lock_through", {{"through", "2024-03-15"}});
  const std::int64_t entries = c.entries();
  // The reversal would be posted today, and today is now locked, so it is refused with no entry
  // written and the expense left valid.
  expect_refusal(c.call("expense_reverse", {{"id", other}}), "period_locked",
                 "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");
  EXPECT_EQ(c.entries(), entries);
  EXPECT_EQ(c.app.texts("SELECT status FROM expense WHERE id = ?1", {other}), std::vector<std::string>{"valid"});
}

TEST(ExpensesList, NewestFirstWithinInclusiveBounds) {
  ExpenseCenter c;
  std::vector<std::string> ids;
  // Two of the expenses share a day: ids[0] and ids[2].
  for (std::string_view date : {"2024-03-10", "2024-03-12", "2024-03-10", "2024-03-14"}) {
    ids.push_back(c.create(cash_expense(100, date)).json["id"]);
  }
  // The reversed expense stays in the list, with its status shown.
  ASSERT_TRUE(c.call("expense_reverse", {{"id", ids[0]}}).ok);
  auto listed = [&](Json args) {
    std::vector<std::string> out;
    for (const Json& view : c.ok("expenses_list", args).json) out.push_back(view["id"]);
    return out;
  };
  // The newest date comes first. On the same day the later-created expense comes first, so ids[2]
  // precedes ids[0].
  EXPECT_EQ(listed(Json::object()), (std::vector<std::string>{ids[3], ids[1], ids[2], ids[0]}));
  // An empty from gives no lower bound, and to is inclusive.
  EXPECT_EQ(listed({{"from", ""}, {"to", "2024-03-12"}}), (std::vector<std::string>{ids[1], ids[2], ids[0]}));
  // A null to gives no upper bound, and from is inclusive.
  EXPECT_EQ(listed({{"from", "2024-03-12"}, {"to", nullptr}}), (std::vector<std::string>{ids[3], ids[1]}));
  // A from after the to yields an empty list, not an error.
  EXPECT_EQ(listed({{"from", "2024-03-14"}, {"to", "2024-03-10"}}), std::vector<std::string>{});
  Reply all = c.ok("expenses_list");
  EXPECT_EQ(all.json[3]["status"], "reversed");
  // A bound that is not a real day is refused and marks the date field.
  expect_refusal(c.call("expenses_list", {{"to", "2024-02-30"}}), "validation", "التاريخ غير صحيح.", "date");
}

}  // namespace
}  // namespace zuvo::test
