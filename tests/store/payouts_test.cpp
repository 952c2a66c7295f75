// Payouts on a real database: the checks in order with their fields, what is owed, the cash box's
// funds, the accounts chosen, the voucher numbers and copy, the entry, and locked days.
#include "store/pay/payouts.h"

#include <gtest/gtest.h>

#include "core/pay_earnings.h"
#include "store/connection.h"
#include "store/finance/accounts.h"
#include "store/ledger.h"
#include "store/pay/balances.h"
#include "store/pay/earnings.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/money.h"
#include "tests/support/pay_rows.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

using test::PersonShape;

// Parses a date literal; `value()` throws on a malformed text, so a typo fails the test instead of
// producing an empty date.
core::CalendarDate d(std::string_view text) { return core::parse_date(text).value(); }

// Every test starts with the cash box "cash-main" opened at 100000 on 2025-03-01 and the
// instructor `person` owed 60000. Amounts are in thousandths, so the messages show 100000 as
// "100.000 د.ل".
class PayoutsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The member initialisers have already created `db`, `user` and `person` by the time `SetUp`
    // runs, so the opening balance can be written under `user`.
    ASSERT_TRUE(db.in_tx(user, [&](WriteTx& tx) {
      return set_opening_balance(tx, OpeningIn{"cash-main", core::Dirhams(100000), d("2025-03-01")});
    }));
    earn(person, 60000);
  }
  // Posts a manual adjustment earning for `who`, and a negative amount is accepted. `++earnings_`
  // gives each posting its own "manual:N" key. Because this returns `void`, a failed `ASSERT` only
  // leaves this helper.
  void earn(const std::string& who, std::int64_t amount) {
    auto tx = begin_write(db.store);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(post_instructor_earning(
        *tx, NewEarning{who, std::nullopt, EarningSource::adjustment, "manual:" + std::to_string(++earnings_),
                        core::Dirhams(amount), "x", "2025-03-01", core::kInstructorPayAccount}));
    ASSERT_TRUE(commit_write(std::move(*tx)));
  }
  // Checks and writes one payout on `today`; gives the new payout's id or the refusal.
  std::expected<std::string, StoreError> pay(PayoutIn in, std::string_view today = "2025-03-10") {
    // All the checks run in `prepare_payout` on the plain connection first, so a refusal returns
    // before any write transaction is opened.
    auto request = prepare_payout(db.store.conn, in, user, d(today));
    if (!request) return std::unexpected(request.error());
    auto tx = begin_write(db.store, user);
    EXPECT_TRUE(tx);
    // `create_payout` can still refuse inside the transaction. Returning early drops `tx` without
    // a commit.
    if (auto created = create_payout(*tx, *request); !created) return std::unexpected(created.error());
    auto committed = commit_write(std::move(*tx));
    if (!committed) return std::unexpected(committed.error());
    // The id is fixed at prepare time, so it is known before the rows are written.
    return request->payout_id;
  }
  PayoutIn cash(std::int64_t amount, const std::string& who) {
    return PayoutIn{who, core::Dirhams(amount), "cash", {}, {}};
  }

  // The declaration order matters: `rows` needs `db.store.conn`, and `user` and `person` are
  // created through `rows`.
  test::TestStore db;
  test::PayRows rows{db.store.conn};
  std::string user = rows.staff_user("منى المحاسبة");
  std::string person = rows.person({.full_name = "سالم", .job_title = "مدرّس"});
  int earnings_ = 0;
};

TEST_F(PayoutsTest, ChecksComeInOrderWithTheirFields) {
  struct Case {
    PayoutIn in;
    std::string message;
    std::optional<std::string> field;
    RefusalKind refusal = RefusalKind::rule;
  };
  // Each case passes every earlier check and fails only the next one: amount, then method
  // (case-sensitive, so "CASH" and "bank" are unknown), then a non-blank transfer reference, then
  // the instructor, then the box's funds, then what is owed. The funds check comes first, so
  // 100001 is refused for funds even though it also exceeds the 60000 owed, while 60001 fits the
  // box and is refused only as over the amount owed.
  const Case cases[] = {
      {PayoutIn{"nobody", core::Dirhams(0), "bogus", {}, {}}, "اكتب مبلغاً أكبر من صفر.", "amount"},
      {PayoutIn{"nobody", core::Dirhams(1'000'000'000'001), "bogus", {}, {}}, "المبلغ غير صالح.", "amount"},
      {PayoutIn{"nobody", core::Dirhams(5), "CASH", {}, {}}, "طريقة الصرف غير معروفة.", "method"},
      {PayoutIn{"nobody", core::Dirhams(5), "bank", {}, {}}, "طريقة الصرف غير معروفة.", "method"},
      {PayoutIn{"nobody", core::Dirhams(5), "transfer", "   ", {}}, "اكتب رقم الحوالة أو مرجعها.", "transfer_ref"},
      {PayoutIn{"nobody", core::Dirhams(5), "cash", {}, {}}, "لم يُعثر على المدرّب.", "instructor_id",
       RefusalKind::not_found},
      {PayoutIn{person, core::Dirhams(100001), "cash", {}, {}}, "المبلغ أكبر مما في «الخزينة»؛ فيها 100.000 د.ل فقط.",
       "amount"},
      {PayoutIn{person, core::Dirhams(60001), "cash", {}, {}},
       "المبلغ أكبر من المستحق للمدرّب سالم؛ المستحق الآن 60.000 د.ل.", "amount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto refused = pay(c.in);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), c.message);
    EXPECT_EQ(refused.error().field(), c.field);
    EXPECT_EQ(refused.error().refusal(), c.refusal);
  }
  // None of the refusals left a payout row behind.
  EXPECT_EQ(db.count("SELECT count(*) FROM payout"), 0);
}

TEST_F(PayoutsTest, APayoutTakesWhatIsOwedOffWithItsEntryVoucherAndRows) {
  // The reference " REF-9 " is stored trimmed as "REF-9", and a blank note is stored as absent,
  // even for a cash payout.
  auto first = pay(PayoutIn{person, core::Dirhams(25000), "cash", " REF-9 ", "  "});
  ASSERT_TRUE(first) << first.error().display();
  auto second = pay(cash(35000, person));
  ASSERT_TRUE(second) << second.error().display();
  // Once the amount owed reaches 0 (60000 - 25000 - 35000), any amount gets the "nothing owed"
  // message rather than the "more than owed" one.
  auto nothing = pay(cash(1, person));
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().text(), "لا يوجد مبلغ مستحق للمدرّب سالم الآن.");
  EXPECT_EQ(nothing.error().field(), "amount");

  // The outer `value()` unwraps the store result and the inner one unwraps the optional view.
  auto view = load_payout(db.store.conn, *first).value().value();
  EXPECT_EQ(view.serial, "P-A-000001");
  EXPECT_EQ(view.instructor_name, "سالم");
  EXPECT_EQ(view.amount, 25000);
  EXPECT_EQ(view.method, "cash");
  EXPECT_EQ(view.transfer_ref, "REF-9");
  EXPECT_FALSE(view.note);
  EXPECT_EQ(view.issued_by_name, "منى المحاسبة");
  // The balance owed is 60000 before and 25000 less after, which is 35000.
  EXPECT_EQ(view.owed_before, 60000);
  EXPECT_EQ(view.owed_after, 35000);
  EXPECT_EQ(view.status, "valid");
  EXPECT_EQ(load_payout(db.store.conn, *second).value()->serial, "P-A-000002");
  EXPECT_EQ(load_payout(db.store.conn, *second).value()->owed_after, 0);
  EXPECT_EQ(owed_amount(db.store.conn, person).value(), 0);

  // The entry debits 2100 with no money account and credits 1100 from "cash-main". Both lines
  // carry the instructor's id, shown by the trailing 1.
  EXPECT_EQ(
      db.texts("SELECT e.kind || ' ' || e.business_date || ' ' || e.memo_ar || ' ' || l.account_code || ' ' || "
               "l.debit_dh || ' ' || l.credit_dh || ' ' || coalesce(l.money_account_id, '-') || ' ' || "
               "(l.instructor_id = p.instructor_id) FROM payout p JOIN journal_entry e ON e.id = p.journal_entry_id "
               "JOIN journal_line l ON l.entry_id = e.id WHERE p.id = '" +
               *first + "' ORDER BY l.line_no"),
      (std::vector<std::string>{"payout 2025-03-10 صرف مستحقات المدرّب سالم 2100 25000 0 - 1",
                                "payout 2025-03-10 صرف مستحقات المدرّب سالم 1100 0 25000 cash-main 1"}));
  // The frozen voucher copy holds the names and owed amounts as they were at payment time, with
  // the note as JSON `null`.
  EXPECT_EQ(
      db.texts("SELECT d.payload FROM payout p JOIN document d ON d.id = p.document_id WHERE p.id = '" + *first + "'"),
      std::vector<std::string>{R"({"amount_dh":25000,"instructor_id":")" + person +
                               R"(","instructor_name":"سالم","issued_by_name":"منى المحاسبة","job_title":"مدرّس",)"
                               R"("kind":"instructor","method":"cash","note":null,"owed_after_dh":35000,)"
                               R"("owed_before_dh":60000,"paid_at":")" +
                               view.paid_at + R"(","transfer_ref":"REF-9"})"});
  EXPECT_EQ(
      db.texts("SELECT fields FROM change_journal WHERE entity = 'payout' AND entity_id = '" + *first + "'"),
      std::vector<std::string>{R"({"amount_dh":25000,"instructor_id":")" + person + R"(","serial":"P-A-000001"})"});
  EXPECT_EQ(db.texts("SELECT action || ' ' || summary_ar FROM activity_log WHERE entity = 'payout' ORDER BY rowid"),
            (std::vector<std::string>{"payout صرف 25.000 للمدرّب سالم — سند P-A-000001",
                                      "payout صرف 35.000 للمدرّب سالم — سند P-A-000002"}));

  // The voucher shows the issuer's name of today; its frozen copy keeps the old one.
  rows.exec("UPDATE staff_user SET full_name = 'منى الجديدة' WHERE id = ?1", {user});
  EXPECT_EQ(load_payout(db.store.conn, *first).value()->issued_by_name, "منى الجديدة");
}

TEST_F(PayoutsTest, StaffOwedNothingOrLessAreRefusedAndTransfersSkipTheFundsCheck) {
  // An archived staff person can still be paid, and the messages call them "الموظف" instead of
  // "المدرّب".
  const std::string staff = rows.person({.full_name = "أمل", .kind = "staff", .status = "archived"});
  earn(staff, 250);
  auto refused = pay(cash(251, staff));
  ASSERT_FALSE(refused);
  // The amount owed of 250 is shown as 0.250, so asking for 251 is one too many.
  EXPECT_EQ(refused.error().text(), "المبلغ أكبر من المستحق للموظف أمل؛ المستحق الآن 0.250 د.ل.");
  // The bank holds nothing, yet a transfer is not measured against it.
  auto paid = pay(PayoutIn{staff, core::Dirhams(250), "transfer", " T-77 ", " شهر مارس "});
  ASSERT_TRUE(paid) << paid.error().display();
  // The transfer is drawn from "bank-main", with the reference and note trimmed, even though the
  // bank holds nothing.
  EXPECT_EQ(db.texts("SELECT p.money_account_id || ' ' || p.transfer_ref || ' ' || p.note || ' ' || e.memo_ar FROM "
                     "payout p JOIN journal_entry e ON e.id = p.journal_entry_id WHERE p.id = '" +
                     *paid + "'"),
            std::vector<std::string>{"bank-main T-77 شهر مارس صرف مستحقات الموظف أمل"});

  const std::string overpaid = rows.person({.full_name = "خالد"});
  // A negative earning leaves less than nothing owed, which gets the "nothing owed" refusal.
  earn(overpaid, -100);
  refused = pay(cash(1, overpaid));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "لا يوجد مبلغ مستحق للمدرّب خالد الآن.");
}

TEST_F(PayoutsTest, CashComesFromTheDefaultBoxAndIsCheckedOnLaterDaysToo) {
  // A movement dated later leaves less in the box than today's balance shows.
  ASSERT_TRUE(pay(cash(10000, person), "2025-03-20"));
  auto refused = pay(cash(95000, person), "2025-03-10");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "المبلغ أكبر مما في «الخزينة»؛ فيها 90.000 د.ل فقط.");

  rows.exec("INSERT INTO money_account(id, kind, name) VALUES ('cash-2', 'cash', 'الخزينة الثانية')");
  ASSERT_TRUE(db.in_tx(user, [&](WriteTx& tx) {
    return set_opening_balance(tx, OpeningIn{"cash-2", core::Dirhams(5000), d("2025-03-01")});
  }));
  // With "cash-main" inactive, "cash-2" is the box chosen for cash.
  rows.exec("UPDATE money_account SET active = 0 WHERE id = 'cash-main'");
  auto from_second = pay(cash(5000, person));
  ASSERT_TRUE(from_second) << from_second.error().display();
  EXPECT_EQ(db.texts("SELECT money_account_id FROM payout WHERE id = '" + *from_second + "'"),
            std::vector<std::string>{"cash-2"});
  rows.exec("UPDATE money_account SET active = 0 WHERE id = 'cash-2'");
  refused = pay(cash(1, person));
  ASSERT_FALSE(refused);
  // With no active box the refusal is not tied to any field.
  EXPECT_EQ(refused.error().text(), "لا توجد خزينة مفعّلة.");
  EXPECT_FALSE(refused.error().field());
}

TEST_F(PayoutsTest, ALockedDayRefusesThePayoutAndTheVoucherNumberIsNotUsedUp) {
  // Locks every day through the 10th, which is the default `today` in `pay`.
  rows.lock_through("2025-03-10");
  auto refused = pay(cash(1000, person));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), kLockedDayMessage);
  EXPECT_EQ(db.count("SELECT count(*) FROM payout"), 0);
  // The refusal left neither a payout nor a voucher document.
  EXPECT_EQ(db.count("SELECT count(*) FROM document"), 0);
  auto paid = pay(cash(1000, person), "2025-03-11");
  ASSERT_TRUE(paid);
  // The first payout on the open day still gets serial 000001, so the refused one used no number.
  EXPECT_EQ(load_payout(db.store.conn, *paid).value()->serial, "P-A-000001");
}

}  // namespace
}  // namespace zuvo::store
