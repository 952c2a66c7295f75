// Saving paid persons through the dispatcher: the answer as the page reads it, the salary's life
// on edits, every refusal with its code and field, the bridge's own refusals of a malformed
// input, and a failing accrual after the save, which is reported but does not undo the save.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "tests/app/pay_fixture.h"

namespace zuvo::test {
namespace {

using Strings = std::vector<std::string>;

// Builds a per_hour pay rule with the given rate, the one rule shape that every save in this file
// expects to pass.
Json hourly(std::int64_t rate) { return {{"kind", "per_hour"}, {"rate", rate}}; }

// Reads the instructor.* entries of the activity log as "action summary" strings, in the order
// they were written (rowid), so a test can check both which entries a save wrote and their
// sequence.
Strings activity(PayCenter& c) {
  return c.app.texts(
      "SELECT action || ' ' || summary_ar FROM activity_log WHERE action LIKE 'instructor.%' ORDER BY rowid");
}

TEST(PayInstructorSave, AnswersThePersonAsStoredAndKeepsOrRemovesTheSalaryOnEdits) {
  PayCenter c("2025-03-10");
  Reply created = c.save({{"full_name", "  سالم علي "},
                          {"phone", "094-765-4321"},
                          {"job_title", "مدرّس أول"},
                          {"specialties", "  "},
                          {"default_pay_rule", {{"rate", 15000}, {"kind", "per_hour"}, {"note", "x"}}},
                          {"salary", {{"amount", 300000}, {"start_date", " 2025-03-05 "}}}});
  ASSERT_TRUE(created.ok) << created;
  const std::string id = created.json["id"];
  // The whole reply text is compared, not single members, so the key order, the phone rewritten as
  // +218…, the dropped "note" and the null specialties are all pinned at once.
  EXPECT_EQ(created.text,
            R"({"default_pay_rule":{"kind":"per_hour","rate":15000},"full_name":"سالم علي","id":")" + id +
                R"(","job_title":"مدرّس أول","kind":"instructor","phone":"+218947654321",)"
                R"("salary":{"amount":300000,"start_date":"2025-03-05"},"specialties":null,"status":"active"})");

  // `salary` absent keeps it; null removes it (and says so); the same salary again is no change.
  const Json base = {
      {"id", id}, {"full_name", "سالم علي"}, {"phone", "0947654321"}, {"default_pay_rule", hourly(15000)}};
  Reply kept = c.save(base);
  ASSERT_TRUE(kept.ok) << kept;
  EXPECT_EQ(kept.json["salary"], (Json{{"amount", 300000}, {"start_date", "2025-03-05"}}));
  Json removal = base;
  // An explicit null, unlike an absent member, removes the salary.
  removal["salary"] = nullptr;
  Reply removed = c.save(removal);
  ASSERT_TRUE(removed.ok) << removed;
  EXPECT_EQ(removed.json["salary"], nullptr);
  // Each edit logs one update. Only the removal adds an instructor.salary entry, written after its
  // update. The create logs no salary entry even though it set one.
  EXPECT_EQ(
      activity(c),
      (Strings{"instructor.create إضافة المدرّب سالم علي", "instructor.update تعديل بيانات المدرّب سالم علي",
               "instructor.update تعديل بيانات المدرّب سالم علي", "instructor.salary إيقاف راتب المدرّب سالم علي"}));

  // An empty id is a new person; an edit may turn an instructor into staff, whose bad rule falls back.
  Json fresh = base;
  // An empty id is treated like an absent one, so this saves a second person instead of editing
  // the first.
  fresh["id"] = "";
  // Outer spaces around the kind are accepted. The next test shows that capitals ("Staff") are
  // refused.
  fresh["kind"] = " staff ";
  fresh["default_pay_rule"] = {{"kind", "weekly"}};
  Reply staff = c.save(fresh);
  ASSERT_TRUE(staff.ok) << staff;
  EXPECT_NE(staff.json["id"], id);
  EXPECT_EQ(staff.json["kind"], "staff");
  EXPECT_EQ(staff.json["default_pay_rule"], (Json{{"kind", "percent_collected"}, {"percent_bp", 0}}));
  // Two rows: the edited instructor and the new staff member. None of the edits added a row.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM instructor"), 2);
}

TEST(PayInstructorSave, RefusesEachBadInputWithItsCodeAndField) {
  PayCenter c("2025-03-10");
  const std::string teacher = c.instructor("سالم علي", hourly(100));
  // A planned group taught by `teacher` gives the last two cases a group to name when refusing to
  // archive or re-kind him.
  c.with_rows([&](PayRows& rows) { rows.group(rows.course(), {.instructor_id = teacher, .status = "planned"}); });
  // Each case merges its members over this passing input. Where a case changes two members, the
  // expected refusal shows which check runs first: a fixed rule with amount -5 and when
  // "sometimes" is refused for `when`.
  const Json valid = {{"full_name", "نور"}, {"phone", "0912345678"}, {"default_pay_rule", hourly(100)}};
  struct Case {
    const char* what;
    Json change;
    const char* code;
    std::string message;
    // std::nullopt means the refusal names no field, as for an unknown id or status.
    std::optional<std::string> field;
  };
  // The group name inside the Arabic quotation marks, exactly as it is spliced into the two
  // teacher messages.
  const std::string group = "\"الرياضيات — المجموعة أ\"";
  const Case cases[] = {
      {"unknown id", {{"id", "nobody"}}, "validation", "لم يُعثر على المدرّب.", std::nullopt},
      {"kind in capitals", {{"kind", "Staff"}}, "validation", "اختر النوع: مدرّب أو موظف.", "kind"},
      {"two letters", {{"full_name", " نو "}}, "validation", "اكتب اسم المدرّب الكامل.", "full_name"},
      {"two letters, staff",
       {{"full_name", "نو"}, {"kind", "staff"}},
       "validation",
       "اكتب اسم الموظف الكامل.",
       "full_name"},
      {"a landline",
       {{"phone", "0647654321"}},
       "validation",
       "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.",
       "phone"},
      {"no phone digits",
       {{"phone", ""}},
       "validation",
       "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.",
       "phone"},
      {"no rule", {{"default_pay_rule", nullptr}}, "validation", "اختر طريقة احتساب أجر المدرّب.", "default_pay_rule"},
      {"percentage as text",
       {{"default_pay_rule", {{"kind", "percent_billed"}, {"percent_bp", "4000"}}}},
       "validation",
       "نسبة المدرّب يجب أن تكون بين 0 و100٪.",
       "default_pay_rule"},
      {"fraction",
       {{"default_pay_rule", {{"kind", "percent_billed"}, {"percent_bp", 40.5}}}},
       "validation",
       "نسبة المدرّب يجب أن تكون بين 0 و100٪.",
       "default_pay_rule"},
      {"when before amount",
       {{"default_pay_rule", {{"kind", "fixed"}, {"amount", -5}, {"when", "sometimes"}}}},
       "validation",
       "اختر متى يُستحق المبلغ الثابت: عند بدء المجموعة أو شهرياً.",
       "default_pay_rule"},
      {"rate above the limit",
       {{"default_pay_rule", hourly(1'000'000'000'001)}},
       "validation",
       "المبلغ غير صالح.",
       "default_pay_rule"},
      {"status in capitals", {{"status", "Archived"}}, "validation", "الحالة غير معروفة.", std::nullopt},
      {"salary of 0",
       {{"salary", {{"amount", 0}, {"start_date", "2025-03-01"}}}},
       "validation",
       "اكتب مبلغ الراتب الشهري (أكبر من صفر).",
       "salary"},
      {"salary above the limit",
       {{"salary", {{"amount", 1'000'000'000'001}, {"start_date", "2025-03-01"}}}},
       "validation",
       "المبلغ غير صالح.",
       "salary"},
      {"salary from no day",
       {{"salary", {{"amount", 5}, {"start_date", "2025-02-30"}}}},
       "validation",
       "تاريخ بداية الراتب غير صحيح.",
       "salary"},
      {"archiving a teacher",
       {{"id", teacher}, {"status", "archived"}, {"kind", "staff"}},
       "validation",
       "لا يمكن أرشفة المدرّب لأنه يدرّس مجموعة " + group + ". غيّر مدرّبها أولاً.",
       "status"},
      {"making staff of a teacher",
       {{"id", teacher}, {"kind", "staff"}},
       "validation",
       "لا يمكن جعله موظفاً لأنه يدرّس مجموعة " + group + ". غيّر مدرّبها أولاً.",
       "kind"},
  };
  const std::int64_t rows_before = c.app.count("SELECT count(*) FROM change_journal");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Json input = valid;
    // update replaces top-level members only, so a case's `default_pay_rule` or `salary` replaces
    // the whole member rather than merging into it.
    input.update(k.change);
    expect_refusal(c.save(input), k.code, k.message, k.field);
  }
  EXPECT_EQ(c.app.count("SELECT count(*) FROM change_journal"), rows_before);

  // Only those who manage people may save one.
  sign_in_as(c.app, add_staff(c.app, "acc", core::Role::accountant));
  // The accountant role is refused with code forbidden and no field.
  expect_refusal(c.save(valid), "forbidden", "ليست لديك صلاحية: إضافة وتعديل المدرّبين والموظفين وأجورهم.");
}

TEST(PayInstructorSave, AnInputThatDoesNotDecodeIsRefusedByTheBridge) {
  PayCenter c;
  // A decoding failure comes back as one bare string: this prefix followed by the decoder's
  // detail, with no code or field.
  const std::string prefix = "invalid args `input` for command `instructor_save`: ";
  struct Case {
    Json input;
    std::string detail;
  };
  const Case cases[] = {
      {{{"full_name", "نور"}}, "missing field `phone`"},
      {{{"full_name", "نور"}, {"phone", nullptr}}, "invalid type: null, expected a string"},
      {{{"full_name", "نور"}, {"phone", "0912345678"}, {"salary", 5}},
       "invalid type: integer, expected struct SalaryIn"},
      {{{"full_name", "نور"}, {"phone", "0912345678"}, {"salary", {{"amount", 1.5}, {"start_date", "2025-01-01"}}}},
       "invalid value: floating point, expected i64"},
      {{{"full_name", "نور"}, {"phone", "0912345678"}, {"salary", {{"amount", 5}}}}, "missing field `start_date`"},
      {Json::array(), "invalid type: sequence, expected struct InstructorIn"},
  };
  for (const Case& k : cases) {
    Reply reply = c.save(k.input);
    EXPECT_FALSE(reply.ok) << k.input;
    // reply.json is compared with a plain string, so these refusals have no structured code or
    // field.
    EXPECT_EQ(reply.json, Json(prefix + k.detail)) << reply;
  }
  // None of the malformed inputs stored a person. The fixture itself creates no instructor, so the
  // count is zero.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM instructor"), 0);
}

TEST(PayInstructorSave, AFailingAccrualAfterTheSaveIsReportedAndTheSaveStands) {
  // The clock is set to the 11th, so the session written for the 10th is past and the accrual
  // after a save will try to update it.
  PayCenter c("2025-03-11");
  const std::string teacher = c.instructor("هادي", hourly(12000));
  c.with_rows([&](PayRows& rows) {
    rows.session(rows.group(rows.course(), {.instructor_id = teacher}), "2025-03-10");
    // A session may no longer change, so the accrual run fails whole.
    rows.exec(
        "CREATE TEMP TRIGGER sessions_frozen BEFORE UPDATE ON session BEGIN SELECT RAISE(ABORT, 'sessions are "
        "frozen'); END");
  });

  // The accrual failure appears only on stderr, not in the reply, so stderr is captured around the
  // save.
  testing::internal::CaptureStderr();
  Reply saved = c.save(
      {{"id", teacher}, {"full_name", "هادي المدرّب"}, {"phone", "0912345678"}, {"default_pay_rule", hourly(12000)}});
  const std::string err = testing::internal::GetCapturedStderr();

  // The save committed before the accrual ran, so it stands even though the accrual failed.
  ASSERT_TRUE(saved.ok) << saved;
  EXPECT_EQ(saved.json["full_name"], "هادي المدرّب");
  EXPECT_EQ(c.app.texts("SELECT full_name FROM instructor"), Strings{"هادي المدرّب"});
  // rfind at position 0 acts as a starts-with check for the report prefix.
  EXPECT_EQ(err.rfind("[zuvo] internal error: ", 0), 0u) << err;
  EXPECT_NE(err.find("sessions are frozen"), std::string::npos) << err;
  // Exactly one newline means the failure was reported as one line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // The accrual failed as a whole: no session became held and no earning was written.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM session WHERE status = 'held'"), 0);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM instructor_earning"), 0);
}

}  // namespace
}  // namespace zuvo::test
