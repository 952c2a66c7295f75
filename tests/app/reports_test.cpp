// report_run over a month of business: every kind's rows, totals and notes, each ledger check
// agreeing with the journal to the dirham, and what the dues screens say equal to what the
// reports say. Then the frame: kind names, permissions in their order, dates, parameters, the
// JSON form, and a figure beyond 64 bits answered as "money overflow".
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "store/store.h"
#include "tests/app/report_center.h"
#include "tests/support/test_system.h"

namespace zuvo::test {
namespace {

// March 2025 at a small centre. 1 March: opening cash 1000.000; two groups of one instructor;
// three students enrolled (one with a discount, a book and a first payment; one on three
// instalments; one monthly). 5 March: two payments (one leaving advance credit), rent, a transfer
// to the bank. 6 March: the second student's receipt voided, credit refunded, a payment by
// transfer, the cash box closed 1.000 short. 10 March: a bonus, a payout, days locked
// through the 6th. The reports are run on 20 March.
struct MonthOfBusiness {
  // The business day starts on 1 March. Every step in the constructor runs against this one
  // centre, and each test builds its own MonthOfBusiness, so no test sees another's postings.
  ReportCenter center{"2025-03-01"};
  // Ids returned by the centre's builders, kept so tests can filter by group or look a student up
  // by id.
  std::string english, maths, room, salem, huda, omar, group_a, group_b, book, ahmad, bashir, sara;
  std::string first_receipt, voided_receipt;
  // Filled from the cash-close preview just before the close, so tests compare against the figure
  // the engine expected rather than a sum worked out by hand.
  std::int64_t cash_expected_on_6th = 0;

  // The steps run in date order because set_today only moves the business day forward. The lock
  // through the 6th comes after every posting dated up to the 6th.
  MonthOfBusiness() {
    ReportCenter& c = center;
    // 1000000 dirhams is printed as 1000.000 in the three-decimal form the notes use.
    c.opening("cash-main", 1000000, "2025-03-01");
    english = c.course("إنجليزي");
    maths = c.course("رياضيات", "monthly");
    room = c.room("القاعة 1");
    salem = c.instructor("سالم المدرّب", "0911111111", 3000);
    huda = c.staff("هدى", "0922222222", "محاسبة");
    omar = c.staff("عمر", "0933333333", std::nullopt);
    // Group A charges a fixed 300000, and both English students enrol in it.
    group_a = c.group(english, "الصباحية", "fixed", 300000, salem, {{4, "16:00", "18:00", room}});
    // Group B charges 50000 a month. Sara is its only student, so its March income is one month's
    // fee.
    group_b = c.group(maths, "المسائية", "monthly", 50000, salem, {{0, "10:00", "11:00", room}});
    book = c.fee_item("كتاب", 20000);
    ahmad = c.student("أحمد علي", "0912345678");
    bashir = c.student("بشير سالم", "0923456789");
    sara = c.student("سارة محمد", "0934567890");

    store::EnrollIn first = c.enrollment(ahmad, group_a);
    // A fixed 30000 off the 300000 fee, which the discounts report later shows as gross 300000 and
    // net 270000.
    first.discount = store::DiscountIn{"fixed", std::nullopt, 30000, "أخ"};
    first.fee_items = {{book, 1}};
    // Worked: Ahmad owes 270000 net plus 20000 for the book, 290000 in all. He pays 100000 here
    // and 250000 on the 5th, 350000 in all, which leaves 60000 of advance credit. The 20000 refund
    // on the 6th leaves the 40000 that the ageing note and account 2200 report.
    first.first_payment = store::FirstPaymentIn{core::Dirhams(100000), "cash", std::nullopt};
    first_receipt = c.enroll(first);
    store::EnrollIn second = c.enrollment(bashir, group_a);
    second.plan = "equal_installments";
    second.installments_count = 3;
    // 300000 split into three instalments of 100000, the first due on the 1st. By the 20th only
    // part of the first is past due; the other two are upcoming.
    second.first_due_date = "2025-03-01";
    c.enroll(second);
    c.enroll(c.enrollment(sara, group_b));

    c.set_today("2025-03-05");
    // This receipt is voided on the 6th, so Bashir's only standing payment is the 50000 by
    // transfer. 100000 due on the first instalment less 50000 leaves the 50000 the ageing report
    // puts under d0_30.
    voided_receipt = c.pay(bashir, 100000);
    c.pay(ahmad, 250000);
    c.expense(150000, "2025-03-05");
    // This 200000 plus the 50000 paid by transfer on the 6th make up the bank's 250000 closing
    // balance.
    c.transfer("cash-main", "bank-main", 200000, "2025-03-05");

    c.set_today("2025-03-06");
    c.void_receipt(voided_receipt);
    c.refund_credit(ahmad, 20000);
    c.pay(bashir, 50000, "transfer");
    // The preview's "expected" member is read before the close. value() yields 0 if the member is
    // missing.
    cash_expected_on_6th = c.ok("cash_close_preview", {{"date", "2025-03-06"}, {"money_account_id", "cash-main"}})
                               .json.value("expected", 0);
    // Counting 1000 less than expected records a shortage. The cash row then shows a difference of
    // -1000, and the expenses report puts 1000 under 5900.
    c.close_cash("2025-03-06", cash_expected_on_6th - 1000);

    c.set_today("2025-03-10");
    c.adjust(huda, 40000, "مكافأة الشهر");
    c.payout(salem, 20000);
    // Locking through the 6th is what adds the third note to the daily report for that day.
    c.lock_through("2025-03-06");
    // Reports run on the 20th. This date drives the "as of today" subtitles and the days-late
    // counts.
    c.set_today("2025-03-20");
  }
};

// The whole-month period that most of the reports below are asked for.
const Json kMarch = {{"from", "2025-03-01"}, {"to", "2025-03-31"}};

TEST(Reports, CashAndIncomeReportsAgreeWithTheLedger) {
  MonthOfBusiness month;
  ReportCenter& c = month.center;

  Json day = c.report("daily_cash", {{"date", "2025-03-06"}});
  EXPECT_EQ(day["subtitle"], "يوم 06/03/2025");
  expect_ledger_agrees(day);
  // This locked day has three notes, against two for an unlocked empty day further down. The extra
  // last note is the lock notice.
  ASSERT_EQ(day["notes"].size(), 3u);
  EXPECT_EQ(day["notes"][2], "هذا اليوم مُقفَل.");
  Json cash = row_where(day, "account", "الخزينة");
  EXPECT_EQ(cash["kind"], "نقدية");
  EXPECT_EQ(cash["expected"], month.cash_expected_on_6th);
  EXPECT_EQ(cash["counted"], month.cash_expected_on_6th - 1000);
  EXPECT_EQ(cash["difference"], -1000);
  EXPECT_EQ(cash["closing"], month.cash_expected_on_6th - 1000);
  EXPECT_EQ(cash["status"], "مُقفل — عجز");
  Json bank = row_where(day, "account", "الحساب المصرفي");
  EXPECT_EQ(bank["kind"], "مصرف");
  EXPECT_EQ(bank["status"], "—");
  // The bank is never counted, so its difference is null rather than zero.
  EXPECT_TRUE(bank["difference"].is_null());
  EXPECT_EQ(bank["closing"], 250000);
  EXPECT_EQ(day["rows"][0]["kind"], "نقدية");  // cash boxes first

  Json income = c.report("income_expense", kMarch);
  expect_ledger_agrees(income);
  // Revenue rows come out positive and discount and expense rows negative, so the total is the net
  // result.
  EXPECT_EQ(row_where(income, "code", "4100")["amount"], 600000);
  EXPECT_EQ(row_where(income, "code", "4100")["section"], "الإيرادات");
  EXPECT_EQ(row_where(income, "code", "4500")["amount"], -30000);
  EXPECT_EQ(row_where(income, "code", "4500")["section"], "الخصومات والاسترجاعات");
  EXPECT_EQ(row_where(income, "code", "5200")["amount"], -150000);
  EXPECT_EQ(row_where(income, "code", "5900")["section"], "المصروفات");
  // The report's net is the negated ledger balance over every account coded 4000 and above, which
  // puts revenue on the positive side.
  EXPECT_EQ(income["totals"]["amount"], -c.ledger_balance("l.account_code >= 4000"));
  // Notes are read by position: the fifth is the net profit written with dinar_text.
  EXPECT_EQ(income["notes"][4], "صافي الربح: " + core::dinar_text(income["totals"]["amount"].get<std::int64_t>()));

  Json profit = c.report("profit_by_group", kMarch);
  expect_ledger_agrees(profit);
  ASSERT_EQ(profit["rows"].size(), 2u);
  Json a = row_where(profit, "group", "الصباحية");
  EXPECT_EQ(a["course"], "إنجليزي");
  EXPECT_EQ(a["discounts"], 30000);
  // Net income is income less the 30000 discount, and profit is net income less instructor pay.
  // Both are checked against the row's own figures.
  EXPECT_EQ(a["net_income"], a["income"].get<std::int64_t>() - 30000);
  EXPECT_EQ(a["profit"], a["net_income"].get<std::int64_t>() - a["instructor_pay"].get<std::int64_t>());
  EXPECT_GT(a["instructor_pay"].get<std::int64_t>(), 0);
  // Adding group_id narrows the rows to that group.
  Json only_b =
      c.report("profit_by_group", {{"from", "2025-03-01"}, {"to", "2025-03-31"}, {"group_id", month.group_b}});
  ASSERT_EQ(only_b["rows"].size(), 1u);
  EXPECT_EQ(only_b["rows"][0]["income"], 50000);
  // With a single group the ledger-agreement note is dropped, leaving one note.
  EXPECT_EQ(only_b["notes"].size(), 1u);  // no ledger check for one group

  Json expenses = c.report("expenses_by_category", kMarch);
  expect_ledger_agrees(expenses);
  EXPECT_EQ(row_where(expenses, "code", "5200")["count"], 1);
  EXPECT_EQ(row_where(expenses, "code", "5200")["amount"], 150000);
  // A category with no entries in the period keeps its row, but its count is null.
  EXPECT_TRUE(row_where(expenses, "code", "5100")["count"].is_null());
  // The 1000 cash shortage from the 6th appears here under 5900.
  EXPECT_EQ(row_where(expenses, "code", "5900")["amount"], 1000);
  // The expense total equals the ledger balance of accounts 5000 and up without a sign change,
  // unlike the income total.
  EXPECT_EQ(expenses["totals"]["amount"], c.ledger_balance("l.account_code >= 5000"));

  Json fees = c.report("fee_items_income", kMarch);
  expect_ledger_agrees(fees);
  ASSERT_EQ(fees["rows"].size(), 1u);
  // Comparing the whole row fixes its keys as well as its values: one book sold for 20000.
  EXPECT_EQ(fees["rows"][0], (Json{{"amount", 20000}, {"count", 1}, {"item", "كتاب"}}));
}

TEST(Reports, StudentMoneyReportsAgreeWithTheLedgerAndTheDuesScreens) {
  MonthOfBusiness month;
  ReportCenter& c = month.center;

  Json discounts = c.report("discounts", kMarch);
  expect_ledger_agrees(discounts);
  ASSERT_EQ(discounts["rows"].size(), 1u);
  // The label is copied from the row itself, so only the other members are really compared.
  EXPECT_EQ(discounts["rows"][0], (Json{{"approved_by", "مدير المركز"},
                                        {"date", "2025-03-01"},
                                        {"discount", 30000},
                                        {"gross", 300000},
                                        {"label", discounts["rows"][0]["label"]},
                                        {"net", 270000},
                                        {"reason", "أخ"},
                                        {"requested_by", "مدير المركز"},
                                        {"student", "أحمد علي"}}));

  Json refunds = c.report("refunds", kMarch);
  expect_ledger_agrees(refunds);
  ASSERT_EQ(refunds["rows"].size(), 1u);
  EXPECT_EQ(refunds["rows"][0]["amount"], 20000);
  EXPECT_EQ(refunds["rows"][0]["student"], "أحمد علي");
  // Only the memo's start and end are fixed. Its middle, which names the receipt, is not checked.
  EXPECT_TRUE(refunds["rows"][0]["memo"].get<std::string>().starts_with("ردّ رصيد مقدّم — سند "));
  EXPECT_TRUE(refunds["rows"][0]["memo"].get<std::string>().ends_with(" — ترك الدورة"));
  // Three notes when a refund exists. The empty period below has four, with a "none recorded" note
  // in front.
  EXPECT_EQ(refunds["notes"].size(), 3u);

  Json voided = c.report("voided_receipts", kMarch);
  ASSERT_EQ(voided["rows"].size(), 1u);
  EXPECT_EQ(voided["rows"][0]["receipt_date"], "2025-03-05");
  EXPECT_EQ(voided["rows"][0]["void_date"], "2025-03-06");
  EXPECT_EQ(voided["rows"][0]["amount"], 100000);
  EXPECT_EQ(voided["rows"][0]["reason"], "خطأ في المبلغ");
  EXPECT_EQ(voided["notes"], Json::array({"الإيصال الملغى يبقى برقمه، ويُعكس قيده في تاريخ الإلغاء."}));
  // A range starting on the 7th leaves out the void made on the 6th, so there are no rows.
  EXPECT_TRUE(c.report("voided_receipts", {{"from", "2025-03-07"}})["rows"].empty());

  // Without params, dues are counted as of today, the 20th.
  Json ageing = c.report("dues_ageing");
  EXPECT_EQ(ageing["subtitle"], "حتى 20/03/2025");
  expect_ledger_agrees(ageing);
  // The total dues equal the balance of account 1300.
  EXPECT_EQ(ageing["totals"]["total"], c.ledger_balance("l.account_code = 1300"));
  // Ahmad's 40000 of advance credit is reported in a note and not netted against any student's
  // dues.
  EXPECT_EQ(ageing["notes"].back(), "أرصدة مقدّمة للطلاب (2200) غير مخصومة من الجدول: 40.000 د.ل");
  // Ahmad has paid more than he owes, so he has no row. Bashir and Sara each have one.
  ASSERT_EQ(ageing["rows"].size(), 2u);  // the first student owes nothing
  Json bashir = row_where(ageing, "student", "بشير سالم");
  EXPECT_EQ(bashir["d0_30"], 50000);
  // Worked: 300000 less the standing 50000 gives a total of 250000. Of that, 50000 of the first
  // instalment is past due, and the two remaining instalments of 100000 are upcoming.
  EXPECT_EQ(bashir["upcoming"], 200000);
  EXPECT_EQ(bashir["total"], 250000);
  EXPECT_EQ(bashir["oldest"], "2025-03-01");
  // One truth: what each student's profile says is due today is what the report says is overdue.
  for (const std::string& id : {month.ahmad, month.bashir, month.sara}) {
    Json profile = c.ok("student_get", {{"id", id}}).json;
    // Balance plus credit is taken as what the profile says is due now. A student with no row in
    // the report counts as 0 reported.
    const std::int64_t due_now = profile["balance"].get<std::int64_t>() + profile["credit"].get<std::int64_t>();
    std::int64_t reported = 0;
    for (const Json& row : ageing["rows"]) {
      // Rows are matched by full name because the report carries names, not ids.
      if (row["student"] == profile["student"]["full_name"]) reported = row["overdue"].get<std::int64_t>();
    }
    EXPECT_EQ(reported, due_now) << profile["student"]["full_name"];
  }

  Json unpaid = c.report("unpaid_months");
  ASSERT_EQ(unpaid["rows"].size(), 1u);
  Json month_row = unpaid["rows"][0];
  EXPECT_EQ(month_row["month"], "مارس 2025");
  EXPECT_EQ(month_row["student"], "سارة محمد");
  EXPECT_EQ(month_row["group"], "رياضيات — المسائية");
  EXPECT_EQ(month_row["remaining"], 50000);
  // Days late is worked out from the row's own due date to the 20th, not fixed in advance.
  EXPECT_EQ(month_row["days_late"], core::days_between(*core::parse_date(month_row["due_date"].get<std::string>()),
                                                       *core::parse_date("2025-03-20")));
  EXPECT_TRUE(unpaid["notes"].empty());
  // Group A charges a fixed fee, so a filter to it finds no unpaid months.
  EXPECT_TRUE(c.report("unpaid_months", {{"group_id", month.group_a}})["rows"].empty());
}

// Three monthly students in two courses over two months, enrolled out of name order: the
// months come first, then the names, and a group asks for its own months only.
TEST(Reports, UnpaidMonthsAreListedByMonthThenNameAndKeepToTheAskedGroup) {
  // A fresh centre, independent of MonthOfBusiness.
  ReportCenter c("2025-03-01");
  const std::string maths = c.course("رياضيات", "monthly");
  const std::string physics = c.course("فيزياء", "monthly");
  const std::string room = c.room("القاعة 1");
  const std::string teacher = c.instructor("سالم المدرّب", "0911111111", 3000);
  const std::string evening = c.group(maths, "المسائية", "monthly", 50000, teacher, {{0, "16:00", "17:00", room}});
  const std::string morning = c.group(physics, "الصباحية", "monthly", 40000, teacher, {{1, "10:00", "11:00", room}});
  const std::string zaid = c.student("زيد عمر", "0911000001");
  const std::string bashir = c.student("بشير سالم", "0911000002");
  const std::string ahmad = c.student("أحمد علي", "0911000003");
  // Zaid enrols in March and the other two in April. So his March month is the oldest row, and the
  // April students enrol in the reverse of the order they are listed in.
  c.enroll(c.enrollment(zaid, evening));
  c.set_today("2025-04-01");
  c.enroll(c.enrollment(bashir, morning));
  c.enroll(c.enrollment(ahmad, evening));
  c.set_today("2025-04-20");

  // Flattens each row to month, student, group and remaining, so whole listings can be compared in
  // order.
  auto listed = [](const Json& table) {
    std::vector<std::string> rows;
    for (const Json& row : table["rows"]) {
      rows.push_back(row["month"].get<std::string>() + " | " + row["student"].get<std::string>() + " | " +
                     row["group"].get<std::string>() + " | " + std::to_string(row["remaining"].get<std::int64_t>()));
    }
    return rows;
  };
  // Three rows, ordered by month and then by student name within April, whatever the enrolment
  // order or course.
  EXPECT_EQ(listed(c.report("unpaid_months")),
            (std::vector<std::string>{"مارس 2025 | زيد عمر | رياضيات — المسائية | 50000",
                                      "أبريل 2025 | أحمد علي | رياضيات — المسائية | 50000",
                                      "أبريل 2025 | بشير سالم | فيزياء — الصباحية | 40000"}));
  // The group filter keeps only the morning group's April row.
  EXPECT_EQ(listed(c.report("unpaid_months", {{"group_id", morning}})),
            (std::vector<std::string>{"أبريل 2025 | بشير سالم | فيزياء — الصباحية | 40000"}));
}

TEST(Reports, FirstRowsAnswerThatManyRowsWithTheWholeTablesTotalsNotesAndCount) {
  MonthOfBusiness month;
  ReportCenter& c = month.center;
  // Calls go through the text bridge so the raw JSON text, including member order, can be
  // compared.
  auto run = [&](const std::string& extra) {
    return c.app.call_text(
        "report_run", R"({"kind":"income_expense","params":{"from":"2025-03-01","to":"2025-03-31"})" + extra + "}");
  };
  const Reply whole = run("");
  ASSERT_TRUE(whole.ok) << whole;
  const std::size_t rows = whole.json["rows"].size();
  ASSERT_GE(rows, 3u);
  // row_count appears only when first_rows is given.
  EXPECT_FALSE(whole.json.contains("row_count"));
  // An explicit null gives the same text, byte for byte, as leaving first_rows out.
  EXPECT_EQ(run(R"(,"first_rows":null)").text, whole.text);

  struct Case {
    std::string first_rows;
    std::size_t answered;
  };
  // Cases: zero rows, two rows, exactly all rows, and 4294967295. The last is past the table's end
  // and answers every row.
  for (const Case& one : {Case{"0", 0}, Case{"2", 2}, Case{std::to_string(rows), rows}, Case{"4294967295", rows}}) {
    const Reply reply = run(R"(,"first_rows":)" + one.first_rows);
    ASSERT_TRUE(reply.ok) << one.first_rows << " " << reply;
    Json expected = whole.json;
    // The expected answer is the whole table with rows cut to the first `answered`, totals and
    // notes unchanged, plus the full count.
    expected["rows"] = Json(whole.json["rows"].begin(), whole.json["rows"].begin() + one.answered);
    expected["row_count"] = rows;
    EXPECT_EQ(reply.json, expected) << one.first_rows;
    // The count closes the object, after the members of the whole answer in their order.
    EXPECT_TRUE(reply.text.ends_with(R"(,"row_count":)" + std::to_string(rows) + "}")) << reply.text;
  }
  // Refused values: a negative, a fraction, a string, a boolean, and 4294967296, one above the
  // largest value accepted above. The bridge answers each with a bare string.
  for (std::string_view bad : {"-1", "1.5", R"("2")", "4294967296", "true"}) {
    const Reply reply = run(R"(,"first_rows":)" + std::string(bad));
    EXPECT_FALSE(reply.ok) << bad;
    EXPECT_TRUE(reply.json.is_string()) << bad << " " << reply;
  }
}

// The whole report asked for after a cut one is answered from the table built for the cut answer
// while nothing that shapes it has changed (the table's moment of making shows which: the clock
// moves on between the two), else from a fresh build; either way it is the table a fresh build
// gives at the moment it carries.
TEST(Reports, TheWholeReportAfterACutOneIsBuiltAgainOnlyWhenSomethingChanged) {
  MonthOfBusiness month;
  ReportCenter& c = month.center;
  const std::string desk = add_staff(c.app, "desk", core::Role::receptionist);
  // first_rows is added only when given, so a call without it asks for the whole report.
  auto run = [&](std::string_view kind, const Json& params, std::optional<int> first_rows = std::nullopt) {
    Json args = {{"kind", kind}, {"params", params}};
    if (first_rows) args["first_rows"] = *first_rows;
    return c.call("report_run", args);
  };
  const Json kFebruary = {{"from", "2025-02-01"}, {"to", "2025-02-28"}};
  // from_cut says whether the follow-up should carry the cut answer's generated_at.
  struct Case {
    std::string what;
    Json cut_params;
    std::function<void()> between;
    std::string follow_kind;
    Json follow_params;
    bool from_cut;
  };
  // Only the first two cases reuse the cut's table: the same request, or one whose empty date and
  // group_id read as absent. A new expense, another period, another kind, or a new day under the
  // default period each force a fresh build.
  const std::vector<Case> cases = {
      {"nothing in between", kMarch, [] {}, "income_expense", kMarch, true},
      {"the same request in other words",
       kMarch,
       [] {},
       "income_expense",
       {{"from", "2025-03-01"}, {"to", "2025-03-31"}, {"date", ""}, {"group_id", ""}},
       true},
      {"an expense in between", kMarch, [&] { c.expense(7000, "2025-03-20"); }, "income_expense", kMarch, false},
      {"another period", kMarch, [] {}, "income_expense", kFebruary, false},
      {"another kind", kMarch, [] {}, "expenses_by_category", kMarch, false},
      {"another business day (the period runs to today)", Json::object(), [&] { c.set_today("2025-03-21"); },
       "income_expense", Json::object(), false},
  };
  std::int64_t minute = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Each case starts a minute after the last, so a rebuilt table's generated_at differs from any
    // kept one.
    c.set_today("2025-03-20", 10, ++minute);
    // Recorded so the check below can rebuild with the clock set back to the moment of the cut.
    const std::int64_t cut_at = core::now_ms();
    const Reply cut = run("income_expense", test.cut_params, 1);
    ASSERT_TRUE(cut.ok) << cut;
    // With first_rows at 1, a row_count above 1 shows that rows really were left out.
    ASSERT_GT(cut.json["row_count"].get<std::size_t>(), 1u);  // rows were left out
    // The clock moves a minute between cut and follow-up, so matching generated_at values can only
    // come from reuse.
    c.set_today("2025-03-20", 10, ++minute);
    test.between();
    const std::int64_t follow_at = core::now_ms();
    const Reply follow = run(test.follow_kind, test.follow_params);
    ASSERT_TRUE(follow.ok) << follow;
    EXPECT_EQ(follow.json["generated_at"] == cut.json["generated_at"], test.from_cut) << follow.json["generated_at"];
    // The whole answer let the table go, so this one is built.
    c.app.set_now_ms(test.from_cut ? cut_at : follow_at);
    EXPECT_EQ(run(test.follow_kind, test.follow_params).text, follow.text);
  }

  // The signed-in user's permissions are checked before a kept table is looked at.
  c.set_today("2025-03-21", 10, ++minute);
  // A fresh cut leaves a table kept for this same request.
  const Reply cut = run("income_expense", kMarch, 1);
  ASSERT_TRUE(cut.ok) << cut;
  sign_in_as(c.app, desk);
  // The receptionist is refused even though a table for this exact request is kept.
  EXPECT_EQ(run("income_expense", kMarch).code(), "forbidden");
  sign_in_as(c.app, c.boss);
  c.set_today("2025-03-21", 10, ++minute);
  // After the refused call, and a minute later, the boss still gets the kept table, so the refusal
  // did not discard it.
  EXPECT_EQ(run("income_expense", kMarch).json["generated_at"], cut.json["generated_at"]);
}

TEST(Reports, EnrollmentPayAndBalanceReportsAgreeWithTheLedger) {
  MonthOfBusiness month;
  ReportCenter& c = month.center;

  Json enrollments = c.report("enrollments", kMarch);
  ASSERT_EQ(enrollments["rows"].size(), 2u);
  // The English row: two new and two active enrolments in one group, and none left.
  EXPECT_EQ(enrollments["rows"][0],
            (Json{{"active", 2}, {"course", "إنجليزي"}, {"groups", 1}, {"left", 0}, {"new", 2}}));
  EXPECT_EQ(enrollments["rows"][1]["course"], "رياضيات");
  EXPECT_EQ(enrollments["totals"], (Json{{"active", 3}, {"groups", 2}, {"left", 0}, {"new", 3}}));
  // With only a date of 28 February, before the first enrolment, there are no rows.
  EXPECT_TRUE(c.report("enrollments", {{"date", "2025-02-28"}})["rows"].empty());

  // The date given is ignored for this kind: dues are always counted as of today.
  Json pay = c.report("instructor_dues", {{"date", "2024-01-01"}});
  EXPECT_EQ(pay["subtitle"], "حتى 20/03/2025");  // always today
  expect_ledger_agrees(pay);
  EXPECT_EQ(row_where(pay, "name", "سالم المدرّب")["kind"], "مدرّب");
  // Salem's paid figure is the 20000 payout made on the 10th.
  EXPECT_EQ(row_where(pay, "name", "سالم المدرّب")["paid"], 20000);
  EXPECT_EQ(row_where(pay, "name", "هدى")["kind"], "محاسبة");
  // Huda's owed figure is the 40000 bonus.
  EXPECT_EQ(row_where(pay, "name", "هدى")["owed"], 40000);
  EXPECT_EQ(row_where(pay, "name", "عمر")["kind"], "موظف");
  // The total owed is the negated balance of 2100.
  EXPECT_EQ(pay["totals"]["owed"], -c.ledger_balance("l.account_code = 2100"));

  Json balances = c.report("balances");
  expect_ledger_agrees(balances);
  // Balances carry no totals member at all, not even a zero one.
  EXPECT_FALSE(balances.contains("totals"));
  // The bank holds the 200000 transferred plus the 50000 paid by transfer.
  EXPECT_EQ(row_where(balances, "code", "1200")["balance"], 250000);
  EXPECT_EQ(row_where(balances, "code", "1100")["balance"], c.ledger_balance("l.account_code = 1100"));
  EXPECT_EQ(row_where(balances, "code", "1300")["balance"], c.ledger_balance("l.account_code = 1300"));
  // Ahmad's advance credit left after the 20000 refund.
  EXPECT_EQ(row_where(balances, "code", "2200")["balance"], 40000);
  // The pay-liability row matches the dues report's total owed.
  EXPECT_EQ(row_where(balances, "code", "2100")["balance"], pay["totals"]["owed"]);
  EXPECT_EQ(balances["notes"][0],
            "مجموع النقدية والمصارف: " + core::dinar_text(c.ledger_balance("l.account_code IN (1100, 1200)")));
  // Before the first posting the active accounts are listed at zero.
  Json before = c.report("balances", {{"date", "2025-02-01"}});
  EXPECT_EQ(row_where(before, "code", "1100")["balance"], 0);
  expect_ledger_agrees(before);
}

TEST(Reports, EmptyPeriodsKeepTheirColumnsTotalsAndNotes) {
  // A centre with no business at all.
  ReportCenter c("2025-03-15");
  for (const auto& info : core::report_kinds()) {
    // Every kind runs over January 2024, before any posting. The date is given too, for kinds that
    // take a single day.
    Json table = c.report(info.name, {{"from", "2024-01-01"}, {"to", "2024-01-31"}, {"date", "2024-01-31"}});
    EXPECT_EQ(table["kind"], info.name);
    EXPECT_EQ(table["title"], info.title);
    EXPECT_FALSE(table["columns"].empty()) << info.name;
    if (table.contains("totals")) {
      // Any totals present must all be zero.
      for (const auto& [key, total] : table["totals"].items()) EXPECT_EQ(total, 0) << info.name << " " << key;
    }
    for (const Json& note : table["notes"]) {
      const std::string text = note.get<std::string>();
      // Any note carrying the ledger check must say it agrees at 0.000.
      if (text.find("دفتر الأستاذ (") != std::string::npos) {
        EXPECT_TRUE(text.ends_with("نعم — 0.000 د.ل")) << text;
      }
    }
  }
  Json refunds = c.report("refunds", {{"date", "2024-01-31"}});
  EXPECT_EQ(refunds["notes"][0],
            "لا توجد استرجاعات مسجّلة في هذه الفترة. تظهر هنا المبالغ المعادة للطلاب عند تسجيل الاسترجاع.");
  // Four notes here against three in the month that had a refund; the empty-period note comes
  // first.
  EXPECT_EQ(refunds["notes"].size(), 4u);
  Json income = c.report("income_expense", {{"date", "2024-01-31"}});
  EXPECT_EQ(income["notes"][0], "إجمالي الإيرادات: 0.000 د.ل");
  // Two notes for an empty day that is not locked, against three for the locked 6th in the month
  // above.
  EXPECT_EQ(c.report("daily_cash", {{"date", "2024-01-31"}})["notes"].size(), 2u);
}

TEST(Reports, KindsArePermittedAndRefusedInTheirOrder) {
  ReportCenter c("2025-03-15");
  const std::string desk = add_staff(c.app, "desk", core::Role::receptionist);
  // Same role as desk, but with reports.daily switched off by an override.
  const std::string clerk =
      add_staff(c.app, "clerk", core::Role::receptionist, {.overrides = R"({"reports.daily":false})"});
  sign_in_as(c.app, desk);

  // Checks a refusal's code and message, and whether it names a field. The field member must be
  // absent when none is expected.
  auto refused = [&](std::string_view command, std::string_view kind, const Json& params, std::string_view code,
                     std::string_view message, std::optional<std::string> field = std::nullopt) {
    Reply reply = c.call(command, {{"kind", kind}, {"params", params}});
    ASSERT_FALSE(reply.ok) << reply;
    EXPECT_EQ(reply.code(), code) << reply;
    EXPECT_EQ(reply.message(), message) << reply;
    EXPECT_EQ(reply.json.contains("field"), field.has_value()) << reply;
    if (field) {
      EXPECT_EQ(reply.json["field"], *field) << reply;
    }
  };
  const std::string no_financial = "ليست لديك صلاحية: الإيرادات والمصروفات والأرباح والأرصدة.";
  const std::string no_export = "ليست لديك صلاحية: التصدير إلى Excel.";
  refused("report_run", "income_expense", Json::object(), "forbidden", no_financial);
  refused("report_export", "income_expense", Json::object(), "forbidden", no_export);
  // 30 February is not a real date. The error names the field "date" even though the key sent was
  // "to".
  refused("report_run", "daily_cash", {{"to", "2025-02-30"}}, "validation", "التاريخ غير صحيح.", "date");
  // A month or day without a leading zero is refused too.
  refused("report_run", "daily_cash", {{"from", "2025-1-5"}}, "validation", "التاريخ غير صحيح.", "date");
  // The same bad date on a kind the receptionist may not run gives "forbidden", so permission is
  // checked before dates.
  refused("report_run", "income_expense", {{"to", "2025-02-30"}}, "forbidden", no_financial);  // permission first
  sign_in_as(c.app, clerk);
  // Kind names are matched case and all. An unknown kind is refused before the clerk's missing
  // permission is checked.
  refused("report_run", "Daily_Cash", Json::object(), "validation", "نوع التقرير غير معروف.");  // kind first
  refused("report_run", "daily_cash", Json::object(), "forbidden",
          "ليست لديك صلاحية: التقارير اليومية ومستحقات الطلاب.");

  sign_in_as(c.app, desk);
  // The receptionist may run daily cash.
  EXPECT_TRUE(c.call("report_run", {{"kind", "daily_cash"}}).ok);
  sign_in_as(c.app, c.boss);
  // The boss may run every kind with no params.
  for (const auto& info : core::report_kinds())
    EXPECT_TRUE(c.call("report_run", {{"kind", info.name}}).ok) << info.name;
  EXPECT_EQ(c.call("auth_logout").ok, true);
  // Once signed out, a run is refused with the sign-in message.
  refused("report_run", "daily_cash", Json::object(), "forbidden", "سجّل الدخول أولاً.");
}

TEST(Reports, ParametersAreReadAsTheBridgeAndTheDatesRuleSay) {
  ReportCenter c("2025-03-15");
  auto subtitle = [&](const std::string& args_json) {
    Reply reply = c.app.call_text("report_run", args_json);
    EXPECT_TRUE(reply.ok) << args_json << " " << reply;
    return reply.json.value("subtitle", "");
  };
  // No params, null params and all-empty strings all mean today.
  EXPECT_EQ(subtitle(R"({"kind":"daily_cash"})"), "يوم 15/03/2025");
  EXPECT_EQ(subtitle(R"({"kind":"daily_cash","params":null})"), "يوم 15/03/2025");
  EXPECT_EQ(subtitle(R"({"kind":"daily_cash","params":{"from":"","to":"","date":"","group_id":""}})"),
            "يوم 15/03/2025");
  // For a one-day kind, date takes precedence over to.
  EXPECT_EQ(subtitle(R"({"kind":"daily_cash","params":{"to":"2025-03-10","date":"2025-03-12"}})"), "يوم 12/03/2025");
  // For a period kind, from defaults to the first of the month and date is ignored.
  EXPECT_EQ(subtitle(R"({"kind":"discounts","params":{"to":"2025-03-10","date":"2025-03-12"}})"),
            "من 01/03/2025 إلى 10/03/2025");
  // Params may also come as an array. Here the two dates come out in ascending order in the
  // subtitle.
  EXPECT_EQ(subtitle(R"({"kind":"discounts","params":["2025-03-20","2025-03-05",null,null]})"),
            "من 05/03/2025 إلى 20/03/2025");
  // Unknown members are ignored, and a one-day period is titled as a single day.
  EXPECT_EQ(subtitle(R"({"kind":"discounts","params":{"from":"2025-03-10","to":"2025-03-10","x":1}})"),
            "يوم 10/03/2025");

  // The bridge refuses what does not decode, before any check.
  for (std::string_view bad :
       {R"({"params":{}})", R"({"kind":"daily_cash","params":["2025-03-01"]})",
        R"({"kind":"daily_cash","params":{"from":5}})", R"({"kind":1})", R"({"kind":"daily_cash","params":"today"})"}) {
    // None of these decodes: kind missing, a one-element array, a number for a date, a number for
    // kind, and a string for params. Each is answered with a bare string rather than a coded
    // error.
    Reply reply = c.app.call_text("report_run", bad);
    EXPECT_FALSE(reply.ok) << bad;
    EXPECT_TRUE(reply.json.is_string()) << bad << " " << reply;
  }
}

TEST(Reports, TheTableIsWrittenInItsDeclaredOrderWithRowKeysSorted) {
  ReportCenter c("2025-03-15");
  Reply reply = c.call("report_run", {{"kind", "daily_cash"}});
  ASSERT_TRUE(reply.ok) << reply;
  const std::string& text = reply.text;
  std::size_t at = 0;
  // Each member is searched for from the previous one's position, so any change in the order of
  // the top-level members fails the test.
  for (std::string_view member : {"\"kind\"", "\"title\"", "\"subtitle\"", "\"columns\"", "\"rows\"", "\"totals\"",
                                  "\"notes\"", "\"generated_at\""}) {
    std::size_t found = text.find(member, at);
    ASSERT_NE(found, std::string::npos) << member;
    at = found;
  }
  // Column objects keep their key, label and kind in that order.
  EXPECT_NE(text.find(R"({"key":"account","label":"الحساب","kind":"text"})"), std::string::npos);
  // Row keys are sorted alphabetically, as the cash row's account, cash_in, cash_out, closing,
  // counted show.
  EXPECT_NE(text.find(R"({"account":"الخزينة","cash_in":0,"cash_out":0,"closing":0,"counted":null,)"),
            std::string::npos)
      << text;
  // generated_at is the clock's instant in UTC, with milliseconds.
  EXPECT_EQ(reply.json["generated_at"], "2025-03-15T10:00:00.000Z");
  EXPECT_FALSE(c.call("report_run", {{"kind", "balances"}}).json.contains("totals"));
}

TEST(Reports, AFigureBeyondSixtyFourBitsIsMoneyOverflowNotAWrappedFigure) {
  ReportCenter c("2025-03-15");
  {
    // The store is taken only for the writes. The guard goes out of scope at the end of the block,
    // before any report runs.
    auto guard = c.app.store();
    // Two cash boxes whose balances are each near the limit: their sum does not fit. (Written
    // straight into the tables: no command accepts amounts this large. On two days, since the
    // engine refuses a line that takes one day's total of an account beyond the range.)
    auto written = guard->conn.exec(
        "INSERT INTO money_account(id, kind, name) VALUES ('big-1', 'cash', 'أ'), ('big-2', 'cash', 'ب');"
        "INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at) VALUES "
        "('x1', 1, '2025-03-01', 'opening', 't'), ('x2', 2, '2025-03-02', 'opening', 't');"
        "INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh, money_account_id) VALUES "
        "('l1', 'x1', 1, 1100, 9000000000000000000, 0, 'big-1'), ('l2', 'x1', 2, 3100, 0, 9000000000000000000, NULL),"
        "('l3', 'x2', 1, 1100, 9000000000000000000, 0, 'big-2'), ('l4', 'x2', 2, 3100, 0, 9000000000000000000, NULL);"
        "UPDATE journal_entry SET sealed = 1 WHERE id IN ('x1', 'x2');");
    // Each box holds 9000000000000000000. Together they come to 18000000000000000000, above the
    // signed 64-bit maximum of 9223372036854775807.
    ASSERT_TRUE(written) << written.error().display();
  }
  // Both kinds must answer "validation" with "money overflow" instead of returning a wrapped
  // figure.
  for (std::string_view kind : {"balances", "daily_cash"}) {
    Reply reply = c.call("report_run", {{"kind", kind}});
    ASSERT_FALSE(reply.ok) << kind;
    EXPECT_EQ(reply.code(), "validation") << reply;
    EXPECT_EQ(reply.message(), "money overflow") << reply;
  }
}

}  // namespace
}  // namespace zuvo::test
