// Saving paid persons on a real database: the checks in their order with their fields, the
// phone and rule rules, the group guard, and the salary's life (settled first, its date, its rows).
#include "store/pay/instructors.h"

#include <gtest/gtest.h>

#include <functional>

#include "store/connection.h"
#include "store/pay/accrual.h"
#include "store/pay/balances.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/money.h"
#include "tests/support/pay_rows.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

using test::GroupShape;
using test::PersonShape;

// Test dates are written as text, and value() throws on one that does not parse.
core::CalendarDate d(std::string_view text) { return core::parse_date(text).value(); }

// A per_hour rule object with the given rate. The staff test shows it stored as kind and rate
// only.
core::PayRuleIn hourly_rule(std::int64_t rate) {
  core::PayRuleIn rule;
  rule.object = true;
  rule.kind = "per_hour";
  rule.rate = rate;
  return rule;
}

// Passes every check. The name carries outer spaces to show trimming, and the phone is in local
// form. Each refusal case changes one or two fields of it.
InstructorIn valid_input() {
  InstructorIn in;
  in.full_name = "  سالم علي ";
  in.phone = "0947654321";
  in.default_pay_rule = hourly_rule(15000);
  return in;
}

class InstructorsTest : public testing::Test {
 protected:
  // Runs the checks alone. The refusal test's final count shows that refused checks write no
  // instructor.
  StoreResult<InstructorSave> prepare(const InstructorIn& in) { return prepare_instructor_save(db.store.conn, in); }

  // Checks and writes one save in its own transaction on `today`; gives the person's id.
  std::string save(const InstructorIn& in, std::string_view today = "2025-03-10") {
    // EXPECT is used rather than ASSERT, because gtest's ASSERT macros only work in functions
    // returning void. On a refused check the helper returns an empty id.
    auto checked = prepare(in);
    EXPECT_TRUE(checked) << checked.error().display();
    if (!checked) return {};
    // The whole save runs in one write transaction opened as user-1 and committed at the end.
    auto tx = begin_write(db.store, std::string("user-1"));
    EXPECT_TRUE(tx);
    // `today` becomes salary_set_at when a salary is set, and the salary tests settle months up to
    // and including its month.
    auto saved = save_instructor(*tx, *checked, d(today));
    EXPECT_TRUE(saved) << saved.error().display();
    EXPECT_TRUE(commit_write(std::move(*tx)));
    // The id comes from the prepared save, so a new person's id is known before it is written.
    return checked->person_id;
  }
  // An edit that resends the valid fields. Salary and status are left absent: the salary test
  // shows an absent salary keeps the stored one, and the group-guard test shows an absent status
  // reactivates.
  InstructorIn edit_of(const std::string& id) {
    InstructorIn in = valid_input();
    in.id = id;
    return in;
  }
  std::string column(const std::string& id, std::string_view expression) {
    // coalesce shows NULL as '-'. In SQLite, || with a NULL operand gives NULL, so a concatenation
    // reads '-' when any part is missing. at(0) throws if the id has no row.
    return db.texts("SELECT coalesce(" + std::string(expression) + ", '-') FROM instructor WHERE id = '" + id + "'")
        .at(0);
  }
  std::vector<std::string> activity() {
    // Rows come back in insertion order.
    return db.texts("SELECT action || ' ' || summary_ar FROM activity_log ORDER BY rowid");
  }

  // db must stay declared above rows, which is built from db's connection.
  test::TestStore db;
  test::PayRows rows{db.store.conn};
};

// Every case also breaks a later check, so each message shows which check runs first. The order
// is: the id, the kind (lowercase only, outer spaces allowed), the name's length, the phone, the
// pay rule, the status, then the salary's amount and start date.
TEST_F(InstructorsTest, ChecksRefuseInTheirOrderNamingTheirField) {
  struct Case {
    const char* name;
    std::function<void(InstructorIn&)> change;
    std::string message;
    std::optional<std::string> field;
  };
  const Case cases[] = {
      {"an id that names nobody comes first",
       [](InstructorIn& in) {
         in.id = "nobody";
         in.kind = "Staff";
       },
       "لم يُعثر على المدرّب.", std::nullopt},
      {"kind in another case",
       [](InstructorIn& in) {
         in.kind = "Staff";
         // Staff with a capital is refused even though the name is also too short.
         in.full_name = "ab";
       },
       "اختر النوع: مدرّب أو موظف.", "kind"},
      {"short name",
       [](InstructorIn& in) {
         in.full_name = " ab ";
         in.phone = "x";
       },
       "اكتب اسم المدرّب الكامل.", "full_name"},
      {"short staff name",
       [](InstructorIn& in) {
         in.kind = " staff ";
         // Padded ' staff ' passes the kind check, so the name message is the staff one.
         in.full_name = "ab";
       },
       "اكتب اسم الموظف الكامل.", "full_name"},
      {"landline", [](InstructorIn& in) { in.phone = "0647654321"; },
       "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.", "phone"},
      {"too many digits", [](InstructorIn& in) { in.phone = "09476543210"; },
       "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.", "phone"},
      {"country code without plus", [](InstructorIn& in) { in.phone = "218947654321"; },
       "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.", "phone"},
      {"empty phone",
       [](InstructorIn& in) {
         // An empty phone is refused before the missing rule is looked at.
         in.phone = "";
         in.default_pay_rule = {};
       },
       "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.", "phone"},
      {"an instructor without a rule",
       [](InstructorIn& in) {
         // An instructor needs a rule, and the rule is checked before the bad status.
         in.default_pay_rule = {};
         in.status = "x";
       },
       "اختر طريقة احتساب أجر المدرّب.", "default_pay_rule"},
      {"a rate above the limit", [](InstructorIn& in) { in.default_pay_rule = hourly_rule(1'000'000'000'001); },
       "المبلغ غير صالح.", "default_pay_rule"},
      {"status in another case",
       [](InstructorIn& in) {
         // A capitalised status is refused with no field, before the salary is checked.
         in.status = "Archived";
         in.salary = SalaryIn{};
       },
       "الحالة غير معروفة.", std::nullopt},
      {"salary of zero",
       [](InstructorIn& in) {
         in.salary = SalaryIn{core::Dirhams(0), "2025-01-01"};
       },
       "اكتب مبلغ الراتب الشهري (أكبر من صفر).", "salary"},
      {"salary above the limit",
       [](InstructorIn& in) {
         in.salary = SalaryIn{core::Dirhams(1'000'000'000'001), "2025-01-01"};
       },
       "المبلغ غير صالح.", "salary"},
      {"no such day",
       [](InstructorIn& in) {
         // February has no 30th, so the start date is refused, still under the salary field.
         in.salary = SalaryIn{core::Dirhams(5), "2025-02-30"};
       },
       "تاريخ بداية الراتب غير صحيح.", "salary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstructorIn in = valid_input();
    c.change(in);
    auto checked = prepare(in);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().text(), c.message);
    EXPECT_EQ(checked.error().field(), c.field);
  }
  // No case wrote a row.
  EXPECT_EQ(db.count("SELECT count(*) FROM instructor"), 0);
}

TEST_F(InstructorsTest, PhonesAreStoredInOneFormAndStaffFallBackToTheDefaultRule) {
  // Separators, brackets, the +218 and 00218 prefixes, a dropped leading zero and Arabic-Indic
  // digits all reduce to the same +218 form. The refusal test shows that a landline prefix, an
  // eleventh digit, or 218 without a plus do not.
  for (const char* typed :
       {"0947654321", "094-765-4321", "(094) 765 4321", "+218947654321", "00218947654321", "947654321", "٠٩٤٧٦٥٤٣٢١"}) {
    SCOPED_TRACE(typed);
    InstructorIn in = valid_input();
    in.phone = typed;
    auto checked = prepare(in);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->phone, "+218947654321");
    // The name is trimmed as well.
    EXPECT_EQ(checked->full_name, "سالم علي");
  }
  InstructorIn staff = valid_input();
  staff.kind = "staff";
  staff.default_pay_rule.kind = "weekly";
  // A staff person whose rule has kind weekly gets percent_collected with percent_bp 0.
  EXPECT_EQ(core::pay_rule_text(prepare(staff).value().pay_rule), R"({"kind":"percent_collected","percent_bp":0})");
  staff.default_pay_rule = {};
  // A staff person with no rule at all gets the same percent_collected rule.
  EXPECT_EQ(core::pay_rule_text(prepare(staff).value().pay_rule), R"({"kind":"percent_collected","percent_bp":0})");
  staff.default_pay_rule = hourly_rule(7);
  // A per_hour rule is kept as sent.
  EXPECT_EQ(core::pay_rule_text(prepare(staff).value().pay_rule), R"({"kind":"per_hour","rate":7})");
}

TEST_F(InstructorsTest, ANewPersonIsWrittenWithItsJournalAndActivityRows) {
  InstructorIn in = valid_input();
  in.id = "";  // the empty id creates
  // Blank specialties are stored as none.
  in.specialties = "  ";
  in.job_title = " مدرّس أول ";
  // The salary start's outer spaces are trimmed, and the save day, 2025-03-10, becomes
  // salary_set_at.
  in.salary = SalaryIn{core::Dirhams(300000), " 2025-03-05 "};
  const std::string id = save(in);

  auto person = get_instructor(db.store.conn, id).value().value();
  // Kind and status default to instructor and active when not sent.
  EXPECT_EQ(person.kind, "instructor");
  EXPECT_EQ(person.full_name, "سالم علي");
  EXPECT_EQ(person.phone, "+218947654321");
  EXPECT_EQ(person.job_title, "مدرّس أول");
  EXPECT_FALSE(person.specialties);
  EXPECT_EQ(core::pay_rule_text(person.default_pay_rule), R"({"kind":"per_hour","rate":15000})");
  EXPECT_EQ(person.salary, (SalaryTerms{core::Dirhams(300000), "2025-03-05"}));
  EXPECT_EQ(person.status, "active");
  EXPECT_EQ(column(id, "salary_set_at"), "2025-03-10");
  // One insert row, with its fields in key order.
  EXPECT_EQ(db.texts("SELECT op || ' ' || fields FROM change_journal WHERE entity = 'instructor'"),
            std::vector<std::string>{
                R"(insert {"default_pay_rule":{"kind":"per_hour","rate":15000},"full_name":"سالم علي",)"
                R"("job_title":"مدرّس أول","kind":"instructor","salary_dh":300000,"salary_set_at":"2025-03-10",)"
                R"("salary_start":"2025-03-05","status":"active"})"});
  EXPECT_EQ(activity(), std::vector<std::string>{"instructor.create إضافة المدرّب سالم علي"});

  // The stored '{}' of a row never given a rule reads as the default rule; a NULL phone as empty.
  const std::string bare = rows.person({.full_name = "ألف"});
  // A NULL salary start next to an amount reads as no salary, and a NULL phone reads as empty.
  rows.exec("UPDATE instructor SET phone = NULL, salary_start = NULL, salary_dh = 5 WHERE id = ?1", {bare});
  // Two people are listed: the one saved above and this bare row.
  auto listed = list_instructors(db.store.conn).value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].full_name, "ألف");
  EXPECT_EQ(listed[0].default_pay_rule, core::default_pay_rule());
  EXPECT_EQ(listed[0].phone, "");
  EXPECT_FALSE(listed[0].salary);
}

TEST_F(InstructorsTest, APersonTeachingAPlannedOrOpenGroupCanBeNeitherArchivedNorMadeStaff) {
  const std::string id = save(valid_input());
  const std::string course = rows.course("الرياضيات");
  // A planned group taught by this person is enough to block both changes.
  const std::string group = rows.group(course, {.instructor_id = id, .status = "planned"});
  InstructorIn archive = edit_of(id);
  archive.status = "archived";
  archive.kind = "staff";
  // The edit asks to archive and to become staff at once, and the archiving refusal comes first.
  auto refused = prepare(archive);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "لا يمكن أرشفة المدرّب لأنه يدرّس مجموعة \"الرياضيات — المجموعة أ\". غيّر مدرّبها أولاً.");
  EXPECT_EQ(refused.error().field(), "status");
  // With status absent, the kind change is refused next, under the kind field.
  archive.status = std::nullopt;
  refused = prepare(archive);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "لا يمكن جعله موظفاً لأنه يدرّس مجموعة \"الرياضيات — المجموعة أ\". غيّر مدرّبها أولاً.");
  EXPECT_EQ(refused.error().field(), "kind");

  // Once the group is completed, the guard lets both changes through.
  rows.exec("UPDATE class_group SET status = 'completed' WHERE id = ?1", {group});
  archive.status = "archived";
  save(archive);
  EXPECT_EQ(column(id, "kind || ' ' || status"), "staff archived");
  // Back to an instructor, and an edit without a status reactivates.
  InstructorIn back = edit_of(id);
  back.kind = "instructor";
  // The edit leaves status absent, so the archived person becomes active again.
  save(back);
  EXPECT_EQ(column(id, "kind || ' ' || status"), "instructor active");
  // On an edit a blank kind keeps the stored one.
  InstructorIn keep = edit_of(id);
  keep.kind = "  ";
  // The stored kind, instructor, is kept.
  EXPECT_EQ(prepare(keep).value().kind, "instructor");
}

TEST_F(InstructorsTest, ChangingASalarySettlesTheMonthsDueUnderTheOldTermsFirst) {
  // Salaried at 300000 a month since January 2025.
  const std::string id = rows.person(
      {.full_name = "سالم علي", .salary_dh = 300000, .salary_start = "2025-01-01", .salary_set_at = "2025-01-01"});
  auto earned = [&] {
    return db.texts("SELECT source_id || ' ' || amount_dh FROM instructor_earning WHERE instructor_id = '" + id +
                    "' ORDER BY rowid");
  };

  // Absent salary: kept, nothing settled, no salary row.
  save(edit_of(id));
  EXPECT_TRUE(earned().empty());
  EXPECT_EQ(column(id, "salary_dh || ' ' || salary_start || ' ' || salary_set_at"), "300000 2025-01-01 2025-01-01");
  // The same salary sent again is no change either.
  InstructorIn same = edit_of(id);
  same.salary = SalaryIn{core::Dirhams(300000), "2025-01-01"};
  // The same amount and start count as no salary change.
  EXPECT_FALSE(prepare(same).value().salary_changed);

  InstructorIn raise = edit_of(id);
  raise.salary = SalaryIn{core::Dirhams(400000), "2025-01-01"};
  // Raising on 10 March first settles January, February and March at the old 300000. Only then is
  // 400000 recorded, with 10 March as the set day.
  save(raise, "2025-03-10");
  EXPECT_EQ(earned(), (std::vector<std::string>{"2025-01 300000", "2025-02 300000", "2025-03 300000"}));
  EXPECT_EQ(column(id, "salary_dh || ' ' || salary_set_at"), "400000 2025-03-10");
  // The run on 1 April pays April at the new rate.
  ASSERT_TRUE(run_accrual(db.store, d("2025-04-01")));
  EXPECT_EQ(earned().back(), "2025-04 400000");

  InstructorIn stop = edit_of(id);
  // An explicitly empty salary, unlike an absent one, stops the salary.
  stop.salary = std::optional<SalaryIn>();
  save(stop, "2025-05-02");
  // Stopping on 2 May first settles May at 400000, so the month of the stop is paid.
  EXPECT_EQ(earned().back(), "2025-05 400000");
  EXPECT_EQ(column(id, "salary_dh || salary_start"), "-");
  // Stopping does not move the set day.
  EXPECT_EQ(column(id, "salary_set_at"), "2025-03-10");

  InstructorIn resume = edit_of(id);
  resume.salary = SalaryIn{core::Dirhams(500000), "2025-01-01"};
  resume.status = "archived";
  save(resume, "2025-06-03");  // entered while archived: nothing settled
  EXPECT_EQ(earned().back(), "2025-05 400000");
  save(edit_of(id), "2025-08-15");  // reactivated: the salary counts from this month
  EXPECT_EQ(column(id, "salary_set_at"), "2025-08-15");
  ASSERT_TRUE(run_accrual(db.store, d("2025-08-20")));
  // August is paid at 500000, while June and July are never paid.
  EXPECT_EQ(earned().back(), "2025-08 500000");
  // Six earnings: January to May, then August.
  EXPECT_EQ(earned().size(), 6u);

  // Each save logs an update. A salary change or stop adds a salary row after it, and each accrual
  // run logs one row with its count.
  EXPECT_EQ(activity(), (std::vector<std::string>{
                            "instructor.update تعديل بيانات المدرّب سالم علي",
                            "instructor.update تعديل بيانات المدرّب سالم علي",
                            "instructor.salary راتب المدرّب سالم علي: 400.000 د.ل شهرياً من 2025-01-01",
                            "salary.accrue احتساب الرواتب الشهرية (1)",
                            "instructor.update تعديل بيانات المدرّب سالم علي",
                            "instructor.salary إيقاف راتب المدرّب سالم علي",
                            "instructor.update تعديل بيانات المدرّب سالم علي",
                            "instructor.salary راتب المدرّب سالم علي: 500.000 د.ل شهرياً من 2025-01-01",
                            "instructor.update تعديل بيانات المدرّب سالم علي",
                            "salary.accrue احتساب الرواتب الشهرية (1)",
                        }));
}

TEST_F(InstructorsTest, ArchivingAnActiveSalariedPersonSettlesTheSalaryFirst) {
  // Staff paid 310000 a month from 15 March, with the salary set on 1 March.
  const std::string id = rows.person({.full_name = "أمل الموظفة",
                                      .kind = "staff",
                                      .salary_dh = 310000,
                                      .salary_start = "2025-03-15",
                                      .salary_set_at = "2025-03-01"});
  InstructorIn archive = edit_of(id);
  archive.status = "archived";
  auto checked = prepare(archive);
  ASSERT_TRUE(checked);
  // Archiving an active salaried person asks for the salary to be settled first, even though the
  // salary itself is unchanged.
  EXPECT_TRUE(checked->settle_salary_first);
  EXPECT_FALSE(checked->salary_changed);
  // The edit sends no kind, so the stored staff kind is kept.
  EXPECT_EQ(checked->kind, "staff");
  save(archive, "2025-04-10");
  // March is paid from the 15th: 310000 × 17 / 31 days = 170000. April, the month of archiving, is
  // paid in full.
  EXPECT_EQ(db.texts("SELECT amount_dh || ' ' || description_ar FROM instructor_earning ORDER BY rowid"),
            (std::vector<std::string>{"170000 راتب مارس 2025 (من 15/3)", "310000 راتب شهر أبريل 2025"}));
  // Archiving leaves the set day as it was.
  EXPECT_EQ(column(id, "salary_set_at"), "2025-03-01");
  ASSERT_TRUE(run_accrual(db.store, d("2025-06-01")));
  // Once the person is archived, a later accrual adds nothing.
  EXPECT_EQ(db.count("SELECT count(*) FROM instructor_earning"), 2);
}

}  // namespace
}  // namespace zuvo::store
