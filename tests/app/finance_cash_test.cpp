// The cash day and the cash close through the dispatcher: a worked day with its worded lines, the
// over/short entries, the refusals, the lock written by the last open box, and closing again
// after a reopen.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "core/ids.h"
#include "store/connection.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/app/finance_fixture.h"
#include "tests/support/money.h"

namespace zuvo::test {
namespace {

// Receipts belong to the payments subsystem; the cash day only sees their entries, so the tests
// post those entries as payments do.
std::string post_receipt(FinanceCenter& c, std::string_view box, std::int64_t amount, std::string_view date) {
  // EXPECT is used here, not ASSERT, because gtest's fatal assertions can only appear in functions
  // that return void.
  auto store = c.app.store();
  auto tx = store::begin_write(*store, c.boss);
  EXPECT_TRUE(tx);
  // The entry is a payment: a debit on 1100 tagged with the box, and a credit on 1300. This is how
  // the cash day finds the receipt in that box.
  auto entry = core::build_journal_entry(
      core::new_id(), core::EntryKind::payment, "إيصال",
      {core::JournalLine{.money_account_id = std::string(box), .debit_dh = core::Dirhams(amount), .account = 1100},
       core::JournalLine{.credit_dh = core::Dirhams(amount), .account = 1300}},
      std::nullopt);
  EXPECT_TRUE(store::post_journal_entry(*tx, *entry, date, std::nullopt));
  EXPECT_TRUE(store::commit_write(std::move(*tx)));
  // The id is returned so that `void_receipt` can load the entry and mirror it later.
  return entry->id;
}

void void_receipt(FinanceCenter& c, const std::string& entry_id, std::string_view date) {
  auto store = c.app.store();
  auto tx = store::begin_write(*store, c.boss);
  ASSERT_TRUE(tx);
  auto loaded = store::load_journal_entry(store->conn, entry_id);
  ASSERT_TRUE(loaded);
  // The loaded entry is mirrored under a new id and dated `date`. The worked day below relies on
  // this mirror to take yesterday's receipt off the day it is posted.
  ASSERT_TRUE(
      store::post_journal_entry(*tx, core::mirror_entry_lines(*loaded, core::new_id(), "إلغاء"), date, std::nullopt));
  ASSERT_TRUE(store::commit_write(std::move(*tx)));
}

TEST(CashDay, AWorkedDay) {
  FinanceCenter c;
  // cash-main opens at 100000 and bank-main at 500000. The bank opening is there only so that the
  // bank account can transfer into the box later.
  ASSERT_TRUE(c.opening("cash-main", 100000, "2024-03-01").ok);
  ASSERT_TRUE(c.opening("bank-main", 500000, "2024-03-01").ok);
  const std::string yesterdays = post_receipt(c, "cash-main", 10000, "2024-03-14");
  // The expected amount on the 14th is 100000 + 10000 = 110000. The box is counted at 109500, so
  // it is 500 short, and the note is required. The opening on the 15th is therefore 109500.
  ASSERT_TRUE(c.close("2024-03-14", 109500, "نقص صغير").ok);  // 0.500 short, which stays in the opening

  const std::string box2 = c.add_account("cash", "خزينة الفرع");
  ASSERT_TRUE(c.expense(1500, "2024-03-15").ok);
  for (std::int64_t amount : {5000, 7000, 8000}) post_receipt(c, "cash-main", amount, "2024-03-15");
  ASSERT_TRUE(c.transfer("cash-main", box2, 6000, "2024-03-15").ok);
  // The void is dated the 15th. It takes 10000 off that day's receipts: 5000 + 7000 + 8000 - 10000
  // = 10000, while the label still counts three receipts.
  void_receipt(c, yesterdays, "2024-03-15");
  ASSERT_TRUE(c.transfer("bank-main", "cash-main", 30000, "2024-03-15").ok);
  ASSERT_TRUE(c.expense(2500, "2024-03-15").ok);

  // cash_in is the receipts of 20000 plus the 30000 transfer in, which makes 50000. cash_out is
  // the 10000 void, the expenses of 1500 + 2500 and the 6000 transfer out, which makes 20000.
  // Expected is 109500 + 50000 - 20000 = 139500. Each line nets one kind of movement.
  Reply day = c.preview("2024-03-15");
  ASSERT_TRUE(day.ok) << day;
  EXPECT_EQ(day.text,
            R"x({"cash_in":50000,"cash_out":20000,"closed":null,"date":"2024-03-15","expected":139500,"lines":[)x"
            R"x({"amount":10000,"kind":"receipts","label":"مقبوضات الطلاب (3 إيصالات)"},)x"
            R"x({"amount":-4000,"kind":"expenses","label":"المصروفات (مصروفان)"},)x"
            R"x({"amount":30000,"kind":"transfers_in","label":"تحويلات واردة"},)x"
            R"x({"amount":-6000,"kind":"transfers_out","label":"تحويلات صادرة"}],)x"
            R"x("locked":false,"money_account_id":"cash-main","opening":109500,"stale":false})x");

  // The box is counted 0.500 over; the next day opens with what was counted.
  Reply closed = c.close("2024-03-15", 140000, " زيادة بسيطة ");
  // 140000 counted against 139500 expected is 500 over. The note is trimmed, and `at` comes from
  // the fixture's clock.
  ASSERT_TRUE(closed.ok) << closed;
  EXPECT_EQ(closed.json["closed"].dump(), R"x({"at":"2024-03-15T10:00:00.000Z","by":"مدير المركز","counted":140000,)x"
                                          R"x("difference":500,"expected":139500,"note":"زيادة بسيطة"})x");
  EXPECT_EQ(closed.json["locked"], false);     // the branch box is still open
  EXPECT_EQ(closed.json["lines"].size(), 4u);  // the surplus entry is no movement of the day
  // A surplus debits 1100 and credits 4900. A shortage, as the last test of the refusals shows,
  // debits 5900 and credits 1100.
  EXPECT_EQ(c.lines_of(c.newest_entry()), (std::vector<std::string>{"1100:500:0:cash-main", "4900:0:500:-"}));
  EXPECT_EQ(c.app.texts("SELECT memo_ar FROM journal_entry WHERE kind = 'cash_close' ORDER BY entry_no"),
            (std::vector<std::string>{"عجز الخزينة «الخزينة» يوم 2024-03-14: نقص صغير",
                                      "زيادة الخزينة «الخزينة» يوم 2024-03-15: زيادة بسيطة"}));
  // The amounts are logged in thousandths of a دينار, so a difference of 500 shows as 0.500, and
  // the day's date is written day first.
  EXPECT_EQ(
      c.app.texts("SELECT summary_ar FROM activity_log WHERE action = 'cash.close' ORDER BY rowid"),
      (std::vector<std::string>{"إقفال «الخزينة» يوم 14/03/2024: المتوقع 110.000 والمعدود 109.500 والفرق -0.500 د.ل",
                                "إقفال «الخزينة» يوم 15/03/2024: المتوقع 139.500 والمعدود 140.000 والفرق 0.500 د.ل"}));
  c.set_today("2024-03-16");
  // The next day opens at the counted 140000, not at the 139500 that was expected.
  EXPECT_EQ(c.preview("2024-03-16").json["opening"], 140000);

  // A receipt into the closed box while the day is still open makes the close stale.
  post_receipt(c, "cash-main", 1000, "2024-03-15");
  Reply stale = c.preview("2024-03-15");
  EXPECT_EQ(stale.json["stale"], true);
  EXPECT_EQ(stale.json["closed"]["expected"], 139500);
  EXPECT_EQ(stale.json["expected"], 140500);
}

TEST(CashClose, RefusesInOrderAndStoresNothing) {
  FinanceCenter c;
  ASSERT_TRUE(c.opening("cash-main", 1000, "2024-03-01").ok);
  const std::string box2 = c.add_account("cash", "خزينة الفرع");
  // box2 holds nothing, so a count of 0 matches and needs no note. This close sets up the "closed
  // already" case, and cash-main stays open, so the day is not locked.
  ASSERT_TRUE(c.close("2024-03-14", 0, "", box2).ok);
  c.ok("period_lock_through", {{"through", "2024-03-10"}});
  struct Case {
    const char* name;
    std::string date;
    std::int64_t counted;
    std::string note;
    std::optional<std::string> account;
    std::string_view code;
    std::string_view message;
    std::optional<std::string> field;
  };
  // The fixture's today is the 15th, so the 16th counts as tomorrow. A box already closed is
  // refused as `period_locked`, with a message of its own that differs from the locked-day one.
  // The note "  ab " trims to two letters, which is too short to explain a difference of 100.
  const Case cases[] = {
      {"bad date", "2024-3-15", 1000, "", std::nullopt, "validation", "التاريخ غير صحيح.", "date"},
      {"tomorrow", "2024-03-16", 1000, "", std::nullopt, "validation", "لا يمكن إقفال يوم لم يأتِ بعد.", "date"},
      {"negative count", "2024-03-15", -1, "", std::nullopt, "validation", "اكتب المبلغ المعدود (صفر أو أكثر).",
       "amount"},
      {"unknown box", "2024-03-15", 1000, "", "nope", "not_found", "لم يُعثر على الحساب.", std::nullopt},
      {"a bank account", "2024-03-15", 0, "", "bank-main", "validation", "الإقفال اليومي يكون للخزينة النقدية فقط.",
       std::nullopt},
      {"closed already", "2024-03-14", 500, "", box2, "period_locked", "هذه الخزينة مُقفلة لهذا اليوم من قبل.",
       std::nullopt},
      {"a locked day", "2024-03-10", 1000, "", std::nullopt, "period_locked",
       "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.", std::nullopt},
      {"a difference with a two-letter note", "2024-03-15", 900, "  ab ", std::nullopt, "validation",
       "يوجد فرق؛ اكتب ملاحظة توضّح السبب.", "note"},
  };
  // These counts are taken after the setup closes, so only writes made by the refused cases would
  // change them.
  const std::int64_t closes = c.app.count("SELECT count(*) FROM cash_close");
  const std::int64_t entries = c.entries();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    expect_refusal(c.close(k.date, k.counted, k.note, k.account), k.code, k.message, k.field);
  }
  EXPECT_EQ(c.app.count("SELECT count(*) FROM cash_close"), closes);
  EXPECT_EQ(c.entries(), entries);

  // Decoding: with both date and counted wrong the bridge names date; a fractional count is its own refusal.
  Reply both = c.call("cash_close_commit", {{"date", 5}, {"counted", 1.5}, {"note", ""}});
  ASSERT_FALSE(both.ok);
  EXPECT_NE(both.json.get<std::string>().find("`date`"), std::string::npos) << both;
  Reply fraction = c.call("cash_close_commit", {{"date", "2024-03-15"}, {"counted", 1.5}, {"note", ""}});
  ASSERT_FALSE(fraction.ok);
  EXPECT_NE(fraction.json.get<std::string>().find("`counted`"), std::string::npos) << fraction;

  // Three letters explain a difference; counting nothing books the whole expected amount short.
  Reply short_all = c.close("2024-03-15", 0, "abc");
  ASSERT_TRUE(short_all.ok) << short_all;
  EXPECT_EQ(c.lines_of(c.newest_entry()), (std::vector<std::string>{"5900:1000:0:-", "1100:0:1000:cash-main"}));
  EXPECT_EQ(c.balance("cash-main"), 0);
}

TEST(CashClose, TheLastOpenActiveBoxLocksTheDay) {
  FinanceCenter c;
  const std::string box2 = c.add_account("cash", "خزينة الفرع");
  const std::string retired = c.add_account("cash", "خزينة قديمة");
  c.ok("money_account_save",
       {{"input", {{"id", retired}, {"kind", "cash"}, {"name", "خزينة قديمة"}, {"active", false}}}});

  // With no opening, cash-main is expected to hold 0, so a count of 0 matches. The day stays
  // unlocked because box2 is still active and open.
  Reply first = c.close("2024-03-15", 0);
  ASSERT_TRUE(first.ok) << first;
  EXPECT_EQ(first.json["locked"], false);
  EXPECT_EQ(first.json["closed"]["difference"], 0);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM period_lock"), 0);
  // A matching close stores neither a journal entry nor a note; the empty note is stored as null.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM cash_close WHERE journal_entry_id IS NULL AND note IS NULL"), 1);
  EXPECT_EQ(c.app.texts("SELECT summary_ar FROM activity_log WHERE action = 'cash.close'"),
            std::vector<std::string>{"إقفال «الخزينة» يوم 15/03/2024: مطابق (0.000 د.ل)"});

  // The inactive box keeps nothing open, and can still be closed by its id.
  Reply second = c.close("2024-03-15", 0, "", box2);
  ASSERT_TRUE(second.ok) << second;
  EXPECT_EQ(second.json["locked"], true);
  EXPECT_EQ(c.app.texts("SELECT kind || ' ' || through_date || ' ' || locked_by FROM period_lock"),
            std::vector<std::string>{"close 2024-03-15 " + c.boss});
  // The lock takes seq 3, right after the two closes; the seq values count across closes and locks
  // together.
  EXPECT_EQ(c.app.count("SELECT seq FROM period_lock"), 3);  // after the two closes
  c.ok("period_reopen", {{"date", "2024-03-15"}});
  // After the reopen, closing the inactive box writes no new lock, so the row count stays at one.
  ASSERT_TRUE(c.close("2024-03-15", 0, "", retired).ok);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM period_lock"), 1);  // two active boxes are open again
}

TEST(CashClose, ClosingAgainAfterAReopenSupersedesTheOldDifference) {
  FinanceCenter c;
  ASSERT_TRUE(c.opening("cash-main", 1000, "2024-03-01").ok);
  auto close_entries = [&] {
    return c.app.texts("SELECT coalesce(journal_entry_id, '-') FROM cash_close ORDER BY seq");
  };
  auto reversed = [&] {
    return c.app.texts("SELECT reverses_entry_id FROM journal_entry WHERE kind = 'reversal' ORDER BY entry_no");
  };

  // A matching close stores no entry. Its row holds '-' in `close_entries`, so the first real
  // entry is entries[1].
  ASSERT_TRUE(c.close("2024-03-15", 1000).ok);  // matching: nothing to reverse later
  EXPECT_EQ(c.reopen("2024-03-15").json["reopened"].size(), 1u);
  EXPECT_TRUE(c.preview("2024-03-15").json["closed"].is_null());
  // 900 counted against 1000 is 100 short. No earlier difference exists, so nothing is reversed.
  ASSERT_TRUE(c.close("2024-03-15", 900, "عجز").ok);  // short 0.100
  EXPECT_TRUE(reversed().empty());

  ASSERT_TRUE(c.reopen("2024-03-15").ok);
  // The close after this reopen reverses the 100 short in entries[1] and books 200 over. The box
  // goes 1000 - 100 + 100 + 200 = 1200, while the expected amount stays at 1000.
  Reply third = c.close("2024-03-15", 1200, "زيادة");
  ASSERT_TRUE(third.ok) << third;
  std::vector<std::string> entries = close_entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(reversed(), std::vector<std::string>{entries[1]});
  EXPECT_EQ(c.app.texts("SELECT business_date || ' ' || memo_ar FROM journal_entry WHERE kind = 'reversal'"),
            std::vector<std::string>{"2024-03-15 إلغاء فرق إقفال سابق بعد إعادة فتح اليوم"});
  // The day nets to the last count: 1000 in the box before, +200 over in force.
  EXPECT_EQ(c.balance("cash-main"), 1200);
  EXPECT_EQ(third.json["expected"], 1000);
  EXPECT_TRUE(third.json["lines"].empty());  // neither the differences nor their reversal are movements
  EXPECT_EQ(third.json["locked"], true);

  // A matching close after one more reopen reverses the 200 over in entries[2] and books nothing,
  // which brings the box back to 1000.
  ASSERT_TRUE(c.reopen("2024-03-15").ok);
  ASSERT_TRUE(c.close("2024-03-15", 1000).ok);
  entries = close_entries();
  EXPECT_EQ(reversed(), (std::vector<std::string>{entries[1], entries[2]}));  // only the newest unreversed one
  EXPECT_EQ(c.balance("cash-main"), 1000);
  // Each close here is followed by a lock and a reopen, so the closes' seq values step by three.
  EXPECT_EQ(c.app.texts("SELECT group_concat(seq, ',') FROM (SELECT seq FROM cash_close ORDER BY seq)"),
            std::vector<std::string>{"1,4,7,10"});
}

TEST(CashClosePreview, ChoosesTheBoxAndChecksWhoAsks) {
  FinanceCenter c;
  // A null, an empty or a blank account id each falls back to `cash-main`. A preview accepts a
  // future date, which a close refuses.
  for (Json account : {Json(nullptr), Json(""), Json("   ")}) {
    Reply day = c.call("cash_close_preview", {{"date", "2030-01-01"}, {"money_account_id", account}});
    ASSERT_TRUE(day.ok) << day;  // any readable date, future included
    EXPECT_EQ(day.json["money_account_id"], "cash-main");
  }
  EXPECT_EQ(c.preview("2024-03-15", "bank-main").json["money_account_id"], "bank-main");
  expect_refusal(c.preview("2024-03-15", "nope"), "not_found", "لم يُعثر على الحساب.");
  expect_refusal(c.preview("15/03/2024"), "validation", "التاريخ غير صحيح.", "date");
  {
    // The active flag is cleared directly in SQL, because the save refuses to turn off the last
    // active box. This is the only way to reach the refusal for having no active box.
    auto store = c.app.store();
    ASSERT_TRUE(store->conn.execute("UPDATE money_account SET active = 0 WHERE id = 'cash-main'"));
  }
  expect_refusal(c.preview("2024-03-15"), "validation", "لا توجد خزينة مفعّلة.");

  // The override lets `viewer` preview a bank account but not close a box. `desk` has no override
  // and cannot even preview, and that refusal names the cash-close permission.
  const std::string viewer =
      add_staff(c.app, "viewer", core::Role::receptionist, {.overrides = R"x({"accounts.view":true})x"});
  const std::string desk = add_staff(c.app, "desk", core::Role::receptionist);
  c.as(viewer);
  EXPECT_TRUE(c.preview("2024-03-15", "bank-main").ok);
  expect_refusal(c.close("2024-03-15", 0), "forbidden", "ليست لديك صلاحية: إقفال الخزينة اليومي.");
  c.as(desk);
  expect_refusal(c.preview("2024-03-15"), "forbidden", "ليست لديك صلاحية: إقفال الخزينة اليومي.");
}

}  // namespace
}  // namespace zuvo::test
