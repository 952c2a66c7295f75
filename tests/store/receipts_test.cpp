// The receipt view read from the store: allocation lines from the stored payload (a damaged one
// gives none), their description, the balance on the day, a voided receipt still shown, and the
// list by business day and student, newest first and at most 500.
#include "store/payments/receipts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "store/connection.h"
#include "store/store.h"
#include "tests/store/billing_fixture.h"

namespace zuvo::test {
namespace {

class ReceiptsTest : public BillingTest {
 protected:
  void SetUp() override {
    BillingTest::SetUp();
    pupil = student("سارة علي");
  }
  store::ReceiptView view(const std::string& payment_id, core::CalendarDate on = day(2025, 3, 10)) {
    auto found = store::load_receipt_view(db.store.conn, payment_id, on);
    EXPECT_TRUE(found) << found.error().display();
    EXPECT_TRUE(found && *found);
    return found && *found ? **found : store::ReceiptView{};
  }
  std::string pupil;
};

TEST_F(ReceiptsTest, AReceiptShowsItsPaymentItsLinesAndTodaysBalance) {
  store::EnrollIn in = enroll_in(pupil, group("مسائي", 90000));
  in.plan = "equal_installments";
  in.first_due_date = "2025-03-01";
  ASSERT_TRUE(enroll(in));
  auto paid = pay(pupil, 40000, "transfer", "TR-9");
  ASSERT_TRUE(paid);
  const store::ReceiptView v = view(paid->payment_id);
  EXPECT_EQ(v.receipt.serial, "A-000001");
  EXPECT_EQ(v.receipt.student_name, "سارة علي");
  EXPECT_EQ(v.receipt.issued_by, "المدير");
  EXPECT_EQ(v.receipt.transfer_ref, "TR-9");
  EXPECT_EQ(v.receipt.status, "valid");
  ASSERT_EQ(v.allocations.size(), 2u);
  EXPECT_EQ(v.allocations[1].amount, 10000);
  EXPECT_EQ(v.description, "إنجليزي — مسائي · القسط 1 من 3، إنجليزي — مسائي · القسط 2 من 3");
  EXPECT_EQ(v.balance_after, 50000);  // due now and later alike

  auto ahead = pay(pupil, 70000);  // pays everything and 20000 more
  ASSERT_TRUE(ahead);
  const store::ReceiptView credit_view = view(ahead->payment_id);
  EXPECT_EQ(credit_view.balance_after, -20000);
  EXPECT_EQ(credit_view.receipt.credit_dh, 20000);
  // A reprint shows the balance of the day it is printed, not the balance when it was paid.
  EXPECT_EQ(view(paid->payment_id).balance_after, -20000);
}

TEST_F(ReceiptsTest, TheDescriptionComesFromTheStoredLinesWhateverShapeTheyHave) {
  struct Case {
    const char* name;
    const char* payload;
    std::size_t lines;
    std::string description;
  };
  const Case cases[] = {
      {"two labels", R"({"allocations":[{"amount_dh":5,"label":"أ"},{"amount_dh":6,"label":"ب"}]})", 2, "أ، ب"},
      {"all to credit", R"({"allocations":[]})", 0, "رصيد مقدّم"},
      {"a null label still listed", R"({"allocations":[{"amount_dh":5,"label":null},{"label":"ب"}]})", 2, "ب"},
      {"one empty label", R"({"allocations":[{"amount_dh":5,"label":""}]})", 1, "رصيد مقدّم"},
      {"elements that are not objects", R"({"allocations":["أ",7,null,[1]]})", 4, "رصيد مقدّم"},
      {"allocations not a list", R"({"allocations":{"label":"أ"}})", 0, "رصيد مقدّم"},
      {"not an object", R"([{"label":"أ"}])", 0, "رصيد مقدّم"},
      {"not JSON", "{allocations", 0, "رصيد مقدّم"},
      {"empty", "", 0, "رصيد مقدّم"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const store::ReceiptView v = view(rows.payment(pupil, 1000, "2025-03-10T08:00:00.000Z", {}, c.payload));
    EXPECT_EQ(v.allocations.size(), c.lines);
    EXPECT_EQ(v.description, c.description);
  }
  auto lines =
      store::payload_allocations(db.store.conn, R"({"allocations":[{"amount_dh":"5","label":7},{"amount_dh":9}]})");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_FALSE((*lines)[0].label);   // a label that is not a text
  EXPECT_FALSE((*lines)[0].amount);  // an amount that is not a whole number
  EXPECT_EQ((*lines)[1].amount, 9);
}

TEST_F(ReceiptsTest, AnUnknownPaymentHasNoView) {
  auto missing = store::load_receipt_view(db.store.conn, "nothing", day(2025, 3, 10));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

TEST_F(ReceiptsTest, TheListFiltersByBusinessDayAndStudentNewestFirst) {
  const std::string other = student("خالد عمر");
  const std::string late = rows.payment(pupil, 100, "2025-03-09T23:30:00.000Z");  // 01:30 on the 10th at the centre
  const std::string morning = rows.payment(pupil, 200, "2025-03-10T08:00:00.000Z");
  const std::string theirs = rows.payment(other, 300, "2025-03-10T09:00:00.000Z");
  const std::string before = rows.payment(pupil, 400, "2025-03-09T21:59:59.999Z");
  rows.void_payment(morning);  // a voided receipt is still listed
  auto list = [&](std::optional<std::string> date, std::optional<std::string> student_id) {
    return store::list_receipt_ids(db.store.conn, date, student_id).value();
  };
  EXPECT_EQ(list("2025-03-10", std::nullopt), (std::vector<std::string>{theirs, morning, late}));
  EXPECT_EQ(list("2025-03-10", pupil), (std::vector<std::string>{morning, late}));
  EXPECT_EQ(list(std::nullopt, pupil), (std::vector<std::string>{morning, late, before}));
  EXPECT_EQ(list("2025-03-09", std::nullopt), std::vector<std::string>{before});
  EXPECT_TRUE(list("10-03-2025", std::nullopt).empty());
  EXPECT_TRUE(list(std::nullopt, "nobody").empty());
  EXPECT_EQ(view(morning).receipt.status, "void");
}

TEST_F(ReceiptsTest, AtMostFiveHundredAreListed) {
  std::string oldest;
  exec("BEGIN");  // one commit for all the rows
  for (int i = 0; i < 501; ++i) {
    char at[32];
    std::snprintf(at, sizeof at, "2025-03-10T08:%02d:%02d.000Z", i / 60, i % 60);
    const std::string id = rows.payment(pupil, 100, at);
    if (i == 0) oldest = id;
  }
  exec("COMMIT");
  auto ids = store::list_receipt_ids(db.store.conn, std::string("2025-03-10"), std::nullopt);
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->size(), 500u);
  EXPECT_EQ(std::find(ids->begin(), ids->end(), oldest), ids->end());
}

}  // namespace
}  // namespace zuvo::test
