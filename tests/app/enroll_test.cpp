// Enrolment through the dispatcher: the quote's money (proration, discounts in basis points and
// dirhams, instalments floored to whole dinars, fees on the first due), its refusals, who is
// asked for an approval, and the commit with its charges, approvals, refusals and first payment.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "tests/app/billing_center.h"

namespace zuvo::test {
namespace {

// `c` is declared first because `group` and `sara` are created through it.
class EnrollCommandTest : public testing::Test {
 protected:
  Reply preview(const Json& input) { return c.call("enroll_preview", {{"input", input}}); }

  BillingCenter c;
  std::string group = c.group();
  std::string sara = c.student("سارة علي");
};

// These build the expected due and line objects with the same keys the quote replies with.
Json due(std::int64_t amount, std::string_view date, int seq) {
  return {{"amount", amount}, {"due_date", date}, {"seq", seq}};
}
Json line(std::int64_t amount, std::string_view kind, std::string_view label) {
  return {{"amount", amount}, {"kind", kind}, {"label", label}};
}

TEST_F(EnrollCommandTest, TheQuotePricesDiscountsFeesAndPlans) {
  // This turns on proration for monthly groups; fixed-price groups in the other cases are
  // unaffected.
  c.rows.prorate_first_months();  // only monthly groups are prorated
  const std::string book = c.rows.fee_item("كتاب", 5000);
  const std::string small = c.group({.name = "قصيرة", .price_dh = 3333});
  const std::string tiny = c.group({.name = "مصغرة", .price_dh = 2500});
  const std::string monthly = c.monthly_group(58000);
  struct Case {
    const char* name;
    Json input;
    Json lines;
    Json installments;
    std::int64_t total;
    Json monthly;
  };
  const std::string price_label = "إنجليزي — المسائية";
  // The journal count is taken before the cases, to prove afterwards that no preview wrote
  // anything.
  const std::int64_t written = c.count("SELECT count(*) FROM change_journal");
  // Case one: 100000 split in three floors to whole dinars, 33000, 33000, 34000, with the
  // remainder on the last. The 2×5000 fee lands on the first due, giving 43000. Dates keep the
  // month end: 31 Jan, 28 Feb, 31 Mar. Case two: 1250 bp of 3333 is 416.625, rounded half up to
  // 417.
  const Case cases[] = {
      {"three instalments from a month end, fees on the first",
       {{"group_id", group},
        {"plan", "equal_installments"},
        {"installments_count", 3},
        {"first_due_date", "2025-01-31"},
        {"fee_items", {{{"fee_item_id", book}, {"qty", 2}}}}},
       {line(100000, "price", price_label), line(10000, "fee", "كتاب × 2")},
       {due(43000, "2025-01-31", 1), due(33000, "2025-02-28", 2), due(34000, "2025-03-31", 3)},
       110000,
       nullptr},
      {"a percentage rounded half up, with its reason",
       {{"group_id", small}, {"discount", {{"kind", "percent"}, {"value", 1250}, {"reason", "أخوة"}}}},
       {line(3333, "price", "إنجليزي — قصيرة"), line(-417, "discount", "خصم — أخوة")},
       {due(2916, "2025-03-10", 1)},
       2916,
       nullptr},
      {"dirhams off, three instalments by default, floored to whole dinars",
       {{"group_id", group},
        {"plan", "equal_installments"},
        {"discount", {{"kind", "fixed"}, {"value", 20000}, {"reason", ""}}}},
       {line(100000, "price", price_label), line(-20000, "discount", "خصم")},
       {due(26000, "2025-03-10", 1), due(26000, "2025-04-10", 2), due(28000, "2025-05-10", 3)},
       80000,
       nullptr},
      {"below a dinar the instalments keep their dirhams",
       {{"group_id", tiny}, {"plan", "equal_installments"}},
       {line(2500, "price", "إنجليزي — مصغرة")},
       {due(833, "2025-03-10", 1), due(833, "2025-04-10", 2), due(834, "2025-05-10", 3)},
       2500,
       nullptr},
      {"the whole price off: no course dues, the fee alone, any count",
       {{"group_id", group},
        {"plan", "equal_installments"},
        {"installments_count", 30},
        {"discount", {{"kind", "percent"}, {"value", 10000}, {"reason", ""}}},
        {"fee_items", {{{"fee_item_id", book}, {"qty", 1}}, {{"fee_item_id", book}, {"qty", 0}}}}},
       {line(100000, "price", price_label), line(-100000, "discount", "خصم"), line(5000, "fee", "كتاب"),
        line(0, "fee", "كتاب")},
       {due(5000, "2025-03-10", 1)},
       5000,
       nullptr},
      {"a prorated first month, one due whatever the plan",
       {{"group_id", monthly}, {"plan", "equal_installments"}, {"first_due_date", "2024-02-20"}},
       {line(20000, "price", "إنجليزي — الشهرية")},
       {due(20000, "2024-02-20", 1)},
       20000,
       {{"billing_day", 20}, {"fee", 58000}, {"first_month", 20000}}},
      {"a first month from the 31st bills on the 28th later",
       {{"group_id", monthly}, {"first_due_date", "2025-03-31"}, {"fee_items", nullptr}},
       {line(1871, "price", "إنجليزي — الشهرية")},
       {due(1871, "2025-03-31", 1)},
       1871,
       {{"billing_day", 28}, {"fee", 58000}, {"first_month", 1871}}},
  };
  // The cases go on. 20000 off 100000 leaves 80000; in three parts that is 26000, 26000, 28000.
  // For 2500 each third is under a dinar, so dirhams stay: 833, 833, 834. The 100% discount leaves
  // only the fee, as one due. The prorated months fit 58000 × 10/29 = 20000 (20–29 Feb 2024) and
  // 58000 × 1/31 ≈ 1871.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Json input = test.input;
    // The student id is a placeholder that the preview never looks up. A case without a plan is
    // quoted as "full", which gives one due.
    input["student_id"] = "not looked at";
    if (!input.contains("plan")) input["plan"] = "full";
    Reply reply = preview(input);
    ASSERT_TRUE(reply.ok) << reply;
    EXPECT_EQ(reply.json["lines"], test.lines);
    EXPECT_EQ(reply.json["installments"], test.installments);
    EXPECT_EQ(reply.json["total"], test.total);
    EXPECT_EQ(reply.json["monthly"], test.monthly);
    EXPECT_EQ(reply.json["group_full"], false);
    EXPECT_EQ(reply.json["needs_approval"], false);
    // The reply carries exactly these six keys and nothing more.
    EXPECT_EQ(reply.json.size(), 6u);
  }
  EXPECT_EQ(c.count("SELECT count(*) FROM change_journal"), written) << "a preview writes nothing";
}

TEST_F(EnrollCommandTest, TheQuoteRefusesWithTheTextsOfItsRules) {
  const std::string old = c.rows.fee_item("زي قديم", 5000, false);
  // Two of this item exceed the signed 64-bit range, which gives the "money overflow" refusal.
  const std::string dear = c.rows.fee_item("جهاز", 5'000'000'000'000'000'000);
  const std::string two = c.group({.name = "رمزية", .price_dh = 2});
  struct Case {
    Json change;
    std::string_view message;
    std::optional<std::string> field;
  };
  // 2025-02-30 is not a real date. 10001 bp is over 100%. 100001 is more than the 100000 price. 25
  // instalments is refused. 2 dirhams cannot be split in three. An inactive and an unknown fee
  // item share one text. A newline in the reason counts as a control character.
  const Case cases[] = {
      {{{"first_due_date", "2025-02-30"}}, "التاريخ غير صحيح.", "date"},
      {{{"group_id", "no-such-group"}}, "اختر مجموعة.", std::nullopt},
      {{{"discount", {{"kind", "percent"}, {"value", 10001}, {"reason", ""}}}}, "قيمة الخصم غير صحيحة.", std::nullopt},
      {{{"discount", {{"kind", "fixed"}, {"value", 100001}, {"reason", ""}}}}, "الخصم أكبر من السعر.", std::nullopt},
      // Any kind but "percent" is taken as a fixed amount.
      {{{"discount", {{"kind", "PERCENT"}, {"value", 100001}, {"reason", ""}}}}, "الخصم أكبر من السعر.", std::nullopt},
      {{{"plan", "equal_installments"}, {"installments_count", 25}}, "خطة الدفع غير صحيحة.", std::nullopt},
      {{{"group_id", two}, {"plan", "equal_installments"}},
       "المبلغ 0.002 د.ل أصغر من أن يُقسَّم على 3 أقساط؛ اختر عدداً أقل من الأقساط أو الدفع كاملاً.",
       std::nullopt},
      {{{"fee_items", {{{"fee_item_id", old}, {"qty", 1}}}}}, "بند الرسوم غير متاح.", "fee_item_id"},
      {{{"fee_items", {{{"fee_item_id", "no-such-item"}, {"qty", 1}}}}}, "بند الرسوم غير متاح.", "fee_item_id"},
      {{{"fee_items", {{{"fee_item_id", dear}, {"qty", 2}}}}}, "money overflow", std::nullopt},
      {{{"discount", {{"kind", "fixed"}, {"value", 5}, {"reason", "سطر\nآخر"}}}},
       "النص يحتوي على رموز تحكم غير مسموح بها.",
       "reason"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.change.dump());
    Json input = BillingCenter::enrollment(sara, group);
    input.update(test.change);
    expect_refusal(preview(input), "validation", test.message, test.field);
    // The commit carries a manager's approval, so the same rule, not a missing approval, is what
    // refuses it.
    expect_refusal(c.enroll(input, c.manager_approval()), "validation", test.message, test.field);
  }
  EXPECT_EQ(c.count("SELECT count(*) FROM enrollment"), 0);
}

// These fail in argument decoding, before any rule runs: an array, a missing group_id, a negative
// count, a negative quantity and a fractional discount value. Each gets a plain string reply, not
// an error record.
TEST_F(EnrollCommandTest, TheBridgeRefusesAnInputItCannotRead) {
  const Json bad_inputs[] = {
      Json::array({1, 2}),
      {{"student_id", sara}, {"plan", "full"}},
      {{"student_id", sara}, {"group_id", group}, {"plan", "full"}, {"installments_count", -1}},
      {{"student_id", sara},
       {"group_id", group},
       {"plan", "full"},
       {"fee_items", {{{"fee_item_id", "x"}, {"qty", -2}}}}},
      {{"student_id", sara},
       {"group_id", group},
       {"plan", "full"},
       {"discount", {{"kind", "fixed"}, {"value", 1.5}, {"reason", ""}}}},
  };
  for (const Json& input : bad_inputs) {
    for (const char* command : {"enroll_preview", "enroll_commit"}) {
      Reply reply = c.call(command, {{"input", input}});
      EXPECT_FALSE(reply.ok) << command << " " << input;
      EXPECT_TRUE(reply.json.is_string()) << reply;
    }
  }
  // Calling with no arguments at all is refused the same way.
  EXPECT_TRUE(c.call("enroll_preview").json.is_string());
}

// The default user, the manager, needs no approval. A desk may grant a discount only with one. 1
// bp of 4999 rounds to nothing, so there is no discount line and no approval. A desk without
// enroll.discount is not asked at all. The accountant may not enrol.
TEST_F(EnrollCommandTest, ThePreviewAsksForAnApprovalOnlyOfWhoMayGrantADiscount) {
  const std::string plain_desk =
      add_staff(c.app, "desk2", core::Role::receptionist, {.overrides = R"({"enroll.discount":false})"});
  const Json discounted = [&] {
    Json input = BillingCenter::enrollment(sara, group);
    input["discount"] = {{"kind", "fixed"}, {"value", 5000}, {"reason", ""}};
    return input;
  }();
  Json barely = BillingCenter::enrollment(sara, c.group({.name = "ب", .price_dh = 4999}));
  barely["discount"] = {{"kind", "percent"}, {"value", 1}, {"reason", ""}};  // rounds to nothing

  EXPECT_EQ(preview(discounted).json["needs_approval"], false);  // a manager
  c.as(c.desk);
  EXPECT_EQ(preview(discounted).json["needs_approval"], true);
  EXPECT_EQ(preview(barely).json["needs_approval"], false);
  EXPECT_EQ(preview(barely).json["lines"].size(), 1u);
  c.as(plain_desk);
  EXPECT_EQ(preview(discounted).json["needs_approval"], false);
  c.as(c.accountant);
  expect_refusal(preview(discounted), "forbidden", "ليست لديك صلاحية: تسجيل طالب في مجموعة.");
}

// The first due date sets the monthly steps: 1 Apr, 1 May, 1 Jun. The fee of 2×5000 becomes its
// own charge, with one instalment on the first date.
TEST_F(EnrollCommandTest, AFixedPriceEnrollmentWritesItsCourseAndFeeChargesWithTheirInstallments) {
  const std::string book = c.rows.fee_item("كتاب", 5000);
  Json input = BillingCenter::enrollment(sara, group);
  input.update({{"plan", "equal_installments"},
                {"first_due_date", "2025-04-01"},
                {"fee_items", {{{"fee_item_id", book}, {"qty", 2}}, {{"fee_item_id", book}, {"qty", 0}}}}});
  Reply reply = c.enroll(input);
  ASSERT_TRUE(reply.ok) << reply;
  const std::string id = reply.json["enrollment"]["id"];
  EXPECT_EQ(reply.json, (Json{{"enrollment", {{"id", id}}}, {"receipt", nullptr}}));

  // A fixed-price enrolment leaves billing_day and the monthly discount NULL. The activity shows
  // the total in dinars, 110.000 for 110000 dirhams.
  EXPECT_EQ(c.texts("SELECT student_id || '|' || pricing_type || '|' || list_price_dh || '|' || status || '|' || "
                    "enrolled_on || '|' || quote(billing_day) || '|' || quote(monthly_discount_bp) FROM enrollment"),
            std::vector<std::string>{sara + "|fixed|100000|active|2025-04-01|NULL|NULL"});
  EXPECT_EQ(c.texts("SELECT kind || '|' || label_ar || '|' || gross_dh || '|' || net_dh FROM charge ORDER BY rowid"),
            (std::vector<std::string>{"course|إنجليزي — المسائية|100000|100000", "fee_item|كتاب|10000|10000"}))
      << "a fee of 0 writes no charge";
  EXPECT_EQ(
      c.texts("SELECT seq || '|' || due_date || '|' || amount_dh || '|' || label_ar FROM installment "
              "ORDER BY rowid"),
      (std::vector<std::string>{"1|2025-04-01|33000|إنجليزي — المسائية · القسط 1 من 3",
                                "2|2025-05-01|33000|إنجليزي — المسائية · القسط 2 من 3",
                                "3|2025-06-01|34000|إنجليزي — المسائية · القسط 3 من 3", "1|2025-04-01|10000|كتاب"}));
  EXPECT_EQ(c.texts("SELECT action || '|' || entity_id || '|' || summary_ar FROM activity_log WHERE action = 'enroll'"),
            std::vector<std::string>{"enroll|" + id + "|تسجيل في إنجليزي — المسائية بمبلغ 110.000"});
  EXPECT_EQ(c.open_dues(sara), 110000);
  c.expect_books_balance();
}

// Proration is not enabled here, so each first month is charged the full 40000. A start on the
// 31st keeps 28 as its billing day.
TEST_F(EnrollCommandTest, AMonthlyEnrollmentChargesItsFirstMonthAndKeepsItsBillingDay) {
  const std::string monthly = c.monthly_group(40000);
  Json input = BillingCenter::enrollment(sara, monthly);
  input["first_due_date"] = "2025-03-15";
  ASSERT_TRUE(c.enroll(input).ok);
  input["student_id"] = c.student("خالد عمر");
  input["first_due_date"] = "2025-03-31";
  ASSERT_TRUE(c.enroll(input).ok);
  EXPECT_EQ(
      c.texts("SELECT e.enrolled_on || '|' || e.billing_day || '|' || ch.kind || '|' || ch.period_month || '|' || "
              "ch.label_ar || '|' || ch.net_dh FROM enrollment e JOIN charge ch ON ch.enrollment_id = e.id "
              "ORDER BY e.rowid"),
      (std::vector<std::string>{"2025-03-15|15|monthly|2025-03|إنجليزي — الشهرية · شهر مارس 2025|40000",
                                "2025-03-31|28|monthly|2025-03|إنجليزي — الشهرية · شهر مارس 2025|40000"}));
  c.expect_books_balance();
}

// No approval gives needs_approval, and a wrong password gives approval_invalid naming
// manager_password; neither writes an enrolment or an approval. Once approved, 10% of 100000 is
// 10000 off, and the approval's id is linked from the charge, the activity and the journal entry.
TEST_F(EnrollCommandTest, ADiscountGoesThroughOnlyWithAManagersApproval) {
  Json input = BillingCenter::enrollment(sara, group);
  input["discount"] = {{"kind", "percent"}, {"value", 1000}, {"reason", "أخوة"}};
  c.as(c.desk);
  expect_refusal(c.enroll(input), "needs_approval", "هذه العملية تحتاج موافقة المدير.");
  Json wrong = c.manager_approval();
  wrong["manager_password"] = "nope";
  Reply refused = c.enroll(input, wrong);
  EXPECT_EQ(refused.code(), "approval_invalid") << refused;
  EXPECT_EQ(refused.json.value("field", ""), "manager_password");
  EXPECT_EQ(c.count("SELECT count(*) FROM enrollment") + c.count("SELECT count(*) FROM approval"), 0);

  Reply approved = c.enroll(input, c.manager_approval("أخ ثانٍ"));
  ASSERT_TRUE(approved.ok) << approved;
  const std::string approval = c.texts("SELECT id FROM approval").at(0);
  EXPECT_EQ(c.texts("SELECT action_key || '|' || requested_by || '|' || approved_by || '|' || reason FROM approval"),
            std::vector<std::string>{"discount.grant|" + c.desk + "|" + c.boss + "|أخ ثانٍ"});
  EXPECT_EQ(c.texts("SELECT gross_dh || '|' || discount_dh || '|' || net_dh || '|' || discount_reason || '|' || "
                    "approval_id FROM charge"),
            std::vector<std::string>{"100000|10000|90000|أخوة|" + approval});
  EXPECT_EQ(c.texts("SELECT approval_id FROM activity_log WHERE action = 'enroll'"), std::vector{approval});
  EXPECT_EQ(c.texts("SELECT approval_id FROM journal_entry WHERE kind = 'charge'"), std::vector{approval});

  // Without the permission to grant one, no approval helps.
  const std::string plain_desk =
      add_staff(c.app, "desk2", core::Role::receptionist, {.overrides = R"({"enroll.discount":false})"});
  c.as(plain_desk);
  expect_refusal(c.enroll(input, c.manager_approval()), "forbidden", "ليست لديك صلاحية: منح خصم.");

  // A manager acting alone is recorded as his own approver.
  c.as(c.boss);
  input["student_id"] = c.student("خالد عمر");
  ASSERT_TRUE(c.enroll(input).ok);
  // The newest approval is the boss's own, with both names his and a fixed reason.
  EXPECT_EQ(c.texts("SELECT requested_by || '|' || approved_by || '|' || reason FROM approval ORDER BY rowid DESC "
                    "LIMIT 1"),
            std::vector<std::string>{c.boss + "|" + c.boss + "|موافقة المدير (المنفّذ)"});
}

// Only an every_month discount type on a monthly group keeps 1000 bp and its reason for later
// months. No type, a once type, or a fixed-price group keeps nothing.
TEST_F(EnrollCommandTest, OnlyADiscountOfAnEveryMonthTypeOnAMonthlyGroupIsKeptForLaterMonths) {
  const std::string monthly = c.monthly_group(40000);
  const std::string every_month = c.rows.discount_type("every_month");
  const std::string once = c.rows.discount_type("once");
  struct Case {
    std::optional<std::string> type_id;
    std::string group_id;
    std::string kept;
  };
  const Case cases[] = {
      {every_month, monthly, "1000|NULL|أخوة"},
      {std::nullopt, monthly, "NULL|NULL|NULL"},
      {once, monthly, "NULL|NULL|NULL"},
      {every_month, group, "NULL|NULL|NULL"},
  };
  for (const Case& test : cases) {
    Json input = BillingCenter::enrollment(c.student(), test.group_id);
    input["discount"] = {{"kind", "percent"}, {"value", 1000}, {"reason", "أخوة"}};
    if (test.type_id) input["discount"]["type_id"] = *test.type_id;
    const std::string id = c.enrolled(input);
    // quote() shows NULL as text, so an unset basis-point or dirham amount reads as NULL here.
    EXPECT_EQ(c.texts("SELECT quote(monthly_discount_bp) || '|' || quote(monthly_discount_dh) || '|' || "
                      "coalesce(monthly_discount_reason, 'NULL') FROM enrollment WHERE id = ?1",
                      {id}),
              std::vector{test.kept});
  }
}

TEST_F(EnrollCommandTest, TheCommitRefusesWhatMayNotBeEnrolledAndLeavesNothingBehind) {
  const std::string cancelled = c.group({.name = "ملغاة", .status = "cancelled"});
  const std::string completed = c.group({.name = "منتهية", .status = "completed"});
  // The small group has capacity 1, and the next line fills it. The roomy group also has capacity
  // 1, but its only enrolment, inserted directly, is withdrawn.
  const std::string small = c.group({.name = "صغيرة", .capacity = 1});
  ASSERT_TRUE(c.enroll(BillingCenter::enrollment(c.student("أول"), small)).ok);
  const std::string roomy = c.group({.name = "واسعة", .capacity = 1});
  c.rows.exec(
      "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, status, enrolled_on, "
      "created_at) VALUES ('gone', ?1, ?2, 'fixed', 0, 'withdrawn', '2025-01-01', 't')",
      {sara, roomy});
  // After the setup, every refusal below must leave the journal count unchanged and write no
  // document.
  const std::int64_t before = c.count("SELECT count(*) FROM change_journal");

  struct Case {
    Json input;
    std::string_view message;
    std::optional<std::string> field;
  };
  Json transfer_without_ref = BillingCenter::enrollment(sara, group);
  transfer_without_ref["first_payment"] = {{"amount", 5000}, {"method", "transfer"}, {"transfer_ref", " "}};
  Json unknown_method = BillingCenter::enrollment(sara, group);
  unknown_method["first_payment"] = {{"amount", 5000}, {"method", "Cash"}};
  // The first payment's method is judged with the payment, after every check of the enrolment.
  Json unknown_method_cancelled = unknown_method;
  unknown_method_cancelled["group_id"] = cancelled;
  // An unknown payment method is refused with no field here, unlike a credit refund. With a
  // cancelled group, the group's refusal comes first.
  const Case cases[] = {
      {BillingCenter::enrollment(sara, cancelled), "المجموعة ملغاة أو منتهية؛ لا تقبل تسجيلات جديدة.", std::nullopt},
      {BillingCenter::enrollment(sara, completed), "المجموعة ملغاة أو منتهية؛ لا تقبل تسجيلات جديدة.", std::nullopt},
      {BillingCenter::enrollment(sara, small), "المجموعة ممتلئة. يمكنك إضافة الطالب إلى قائمة الانتظار.", std::nullopt},
      {BillingCenter::enrollment("no-such-student", group), "لم يُعثر على الطالب.", std::nullopt},
      {transfer_without_ref, "اكتب رقم الحوالة أو مرجعها.", "transfer_ref"},
      {unknown_method, "طريقة الدفع غير معروفة.", std::nullopt},
      {unknown_method_cancelled, "المجموعة ملغاة أو منتهية؛ لا تقبل تسجيلات جديدة.", std::nullopt},
  };
  for (const Case& test : cases) expect_refusal(c.enroll(test.input), "validation", test.message, test.field);
  EXPECT_EQ(c.count("SELECT count(*) FROM change_journal"), before);
  EXPECT_EQ(c.count("SELECT count(*) FROM document"), 0);

  // A withdrawn enrolment leaves its place free.
  EXPECT_TRUE(c.enroll(BillingCenter::enrollment(sara, roomy)).ok);
}

// 130000 paid against a 100000 price: 100000 goes to the course, the 30000 left over becomes
// credit, and the balance after is -30000.
TEST_F(EnrollCommandTest, AFirstPaymentIsTakenInTheSameWriteAndAnsweredWithItsReceipt) {
  Json input = BillingCenter::enrollment(sara, group);
  input["first_payment"] = {{"amount", 130000}, {"method", "cash"}};
  Reply reply = c.enroll(input);
  ASSERT_TRUE(reply.ok) << reply;
  const Json& receipt = reply.json["receipt"];
  EXPECT_EQ(receipt["serial"], "A-000001");
  EXPECT_EQ(receipt["amount"], 130000);
  EXPECT_EQ(receipt["credit_added"], 30000);
  EXPECT_EQ(receipt["allocations"], (Json{{{"amount", 100000}, {"label", "إنجليزي — المسائية"}}}));
  EXPECT_EQ(receipt["balance_after"], -30000);
  EXPECT_EQ(receipt["student_id"], sara);
  EXPECT_EQ(c.credit(sara), 30000);

  // A first payment of 0 is no payment.
  input["student_id"] = c.student("خالد عمر");
  // An amount of 0 takes no payment: the receipt is null and the count of payments stays at one.
  input["first_payment"]["amount"] = 0;
  Reply unpaid = c.enroll(input);
  ASSERT_TRUE(unpaid.ok) << unpaid;
  EXPECT_EQ(unpaid.json["receipt"], nullptr);
  EXPECT_EQ(c.count("SELECT count(*) FROM payment"), 1);
  c.expect_books_balance();
}

// A price of 0 writes the enrolment and its activity, and no charge or journal entry.
TEST_F(EnrollCommandTest, AFreeGroupWritesTheEnrollmentAndItsActivityOnly) {
  ASSERT_TRUE(c.enroll(BillingCenter::enrollment(sara, c.group({.name = "مجانية", .price_dh = 0}))).ok);
  EXPECT_EQ(c.count("SELECT count(*) FROM enrollment"), 1);
  EXPECT_EQ(c.count("SELECT count(*) FROM charge") + c.count("SELECT count(*) FROM journal_entry"), 0);
  EXPECT_EQ(c.texts("SELECT summary_ar FROM activity_log WHERE action = 'enroll'"),
            std::vector<std::string>{"تسجيل في إنجليزي — مجانية بمبلغ 0.000"});
}

}  // namespace
}  // namespace zuvo::test
