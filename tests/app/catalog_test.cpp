// Preferences, courses, rooms and the catalogue lists through the dispatcher: refusals with their
// fields, what each save writes, archiving rules, and who sees pay data.
#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/store.h"
#include "tests/support/school_rows.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

using test::Reply;

// Each test gets a fresh TestApp with a manager and a receptionist, and starts signed in as the
// manager; tests switch users with sign_in_as or sign out with auth_logout.
class CatalogCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    boss = test::add_staff(app, "boss", core::Role::manager);
    desk = test::add_staff(app, "desk", core::Role::receptionist);
    test::sign_in_as(app, boss);
  }
  // The table name is pasted into the SQL, so it is only ever given as a literal.
  std::int64_t count(std::string_view table) { return app.count("SELECT count(*) FROM " + std::string(table)); }
  // Both helpers wrap the fields under "input", the argument name the save commands take.
  Reply course(const Json& input) { return app.call("course_save", {{"input", input}}); }
  Reply room(const Json& input) { return app.call("room_save", {{"input", input}}); }
  // Runs raw rows against the store (the lock is held only for the call).
  template <class F>
  auto with_rows(F&& write) {
    // Whatever the callback returns is passed back, so rows built inside it, such as ids or
    // labels, can be used after the lock is released.
    return app.with_rows<test::SchoolRows>(std::forward<F>(write));
  }

  test::TestApp app;
  std::string boss;
  std::string desk;
};

// The permission check comes before any look at the patch. Reading works even when signed out, and
// the prefs_set refusals leave no pref or activity_log row behind.
TEST_F(CatalogCommandTest, PreferencesAreReadByAnyoneAndSetOnlyToAKnownClock) {
  test::sign_in_as(app, desk);
  // Refused before the patch is looked at, even an invalid one.
  EXPECT_EQ(app.call("prefs_set", {{"patch", 5}}).message(), "ليست لديك صلاحية: هوية المركز والطباعة وعرض الوقت.");
  ASSERT_TRUE(app.call("auth_logout").ok);
  // Signed out and with an empty pref table, prefs_get still answers, with an empty object.
  EXPECT_EQ(app.call("prefs_get").text, "{}");

  test::sign_in_as(app, boss);
  struct Case {
    Json patch;
    const char* message;
  };
  // A patch that is not an object gets the general message. An object is refused as a whole if any
  // key is unknown or any value is not exact, so case, a leading space, a number and an extra key
  // next to a good one all fail.
  const Case cases[] = {
      {nullptr, "إعدادات غير صالحة."},
      {Json::array(), "إعدادات غير صالحة."},
      {"12h", "إعدادات غير صالحة."},
      {{{"time_format", "12H"}}, "إعداد غير معروف أو قيمة غير صالحة."},
      {{{"time_format", " 12h"}}, "إعداد غير معروف أو قيمة غير صالحة."},
      {{{"time_format", 12}}, "إعداد غير معروف أو قيمة غير صالحة."},
      {{{"time_format", "12h"}, {"theme", "dark"}}, "إعداد غير معروف أو قيمة غير صالحة."},
  };
  for (const Case& c : cases) {
    Reply reply = app.call("prefs_set", {{"patch", c.patch}});
    EXPECT_EQ(reply.code(), "validation") << c.patch;
    EXPECT_EQ(reply.message(), c.message) << c.patch;
    // None of the prefs refusals names a field, unlike the course and room refusals.
    EXPECT_FALSE(reply.json.contains("field"));
  }
  EXPECT_EQ(count("pref"), 0);
  EXPECT_EQ(count("activity_log"), 0);

  // An empty object is accepted and still logs one activity.
  Reply empty = app.call("prefs_set", {{"patch", Json::object()}});
  ASSERT_TRUE(empty.ok) << empty;
  EXPECT_EQ(empty.text, "{}");
  EXPECT_EQ(count("activity_log"), 1);  // logged even with nothing to write

  for (int round = 0; round < 2; ++round) {  // the same value is written and logged again
    Reply set = app.call("prefs_set", {{"patch", {{"time_format", "12h"}}}});
    ASSERT_TRUE(set.ok) << set;
    EXPECT_EQ(set.text, R"({"time_format":"12h"})");
  }
  // The value is stored as JSON text, so the string keeps its quotes; the two rounds leave a
  // single row.
  EXPECT_EQ(app.texts("SELECT value FROM pref"), std::vector<std::string>{R"("12h")"});
  // Each round adds its own update entry to the journal, even though the value did not change.
  EXPECT_EQ(
      app.count("SELECT count(*) FROM change_journal WHERE entity = 'pref' AND fields = '{\"time_format\":\"12h\"}'"
                " AND op = 'update'"),
      2);
  // The pref row's updated_at equals the newest activity time, so the write and its log entry
  // share one timestamp.
  EXPECT_EQ(app.count("SELECT count(*) FROM pref WHERE updated_at = (SELECT max(at) FROM activity_log)"), 1);

  ASSERT_TRUE(app.store()->conn.execute(
      "INSERT INTO pref(key, value, updated_at) VALUES ('broken', '{x', 'x'), ('a', ' [1] ', 'x'), "
      "('o', '{\"z\": 1, \"b\": \"\\u0041\"}', 'x')"));
  ASSERT_TRUE(app.call("auth_logout").ok);
  EXPECT_EQ(app.call("prefs_get").text, R"({"a":[1],"broken":null,"o":{"b":"A","z":1},"time_format":"12h"})");
}

// Only the first failing check is reported: the second case breaks name, pricing and price at once
// but hears only about the name.
TEST_F(CatalogCommandTest, CourseSaveChecksInOrderAndNamesTheField) {
  const Json base = {{"name", "رياضيات"}, {"pricing_type", "fixed"}, {"default_price", 100000}};
  // Overlays the changes on the valid base, so each case breaks just the keys it names.
  auto with = [&](Json changes) {
    Json input = base;
    input.update(changes);
    return input;
  };
  struct Case {
    Json input;
    const char* message;
    const char* field;  // empty: none
  };
  // A one-letter name is refused like an empty one, with or without spaces. A status or id refusal
  // names no field, and an id of spaces is looked up and not found, while an id of "" creates a
  // new course.
  const Case cases[] = {
      {with({{"name", " ر "}}), "اكتب اسم الدورة.", "name"},
      {with({{"name", "ر"}, {"pricing_type", "x"}, {"default_price", -1}}), "اكتب اسم الدورة.", "name"},
      {with({{"pricing_type", "Fixed"}}), "اختر نوع التسعير: سعر ثابت أو اشتراك شهري.", "pricing_type"},
      {with({{"pricing_type", " monthly"}}), "اختر نوع التسعير: سعر ثابت أو اشتراك شهري.", "pricing_type"},
      {with({{"default_price", -1}}), "السعر لا يمكن أن يكون سالباً.", "default_price"},
      {with({{"default_sessions", 0}}), "عدد الحصص يجب أن يكون أكبر من صفر.", "default_sessions"},
      {with({{"status", "Archived"}}), "الحالة غير معروفة.", ""},
      {with({{"status", ""}}), "الحالة غير معروفة.", ""},
      {with({{"id", "   "}}), "لم يُعثر على الدورة.", ""},
  };
  for (const Case& c : cases) {
    Reply reply = course(c.input);
    EXPECT_EQ(reply.code(), "validation") << c.input;
    EXPECT_EQ(reply.message(), c.message) << c.input;
    EXPECT_EQ(reply.json.value("field", ""), c.field) << c.input;
  }
  EXPECT_EQ(count("course"), 0);

  // Input that cannot be read as the command's arguments never reaches the checks. The bridge
  // answers with a bare string instead of a validation object.
  for (const char* bad :
       {R"({"input":"x"})", R"({"input":{"name":"رياضيات","pricing_type":"fixed","default_price":2.5}})"}) {
    Reply refused = app.call_text("course_save", bad);
    EXPECT_TRUE(refused.json.is_string()) << bad;  // the bridge's own refusal
  }
  // For example, an array where the struct is expected gives this exact serde-style message.
  EXPECT_EQ(app.call_text("course_save", R"({"input":[]})").json,
            "invalid args `input` for command `course_save`: invalid type: sequence, expected struct CourseIn");

  test::sign_in_as(app, desk);
  // A receptionist is refused even for the valid base input.
  EXPECT_EQ(course(base).message(), "ليست لديك صلاحية: إضافة الدورات وتعديلها.");
}

TEST_F(CatalogCommandTest, CourseSaveCreatesThenRewritesEveryColumn) {
  // An id of "" creates. A category made only of a no-break space and an ideographic space is
  // stored as null, and the unknown national_id key is ignored.
  Reply created = course({{"id", ""},
                          {"name", " علوم "},
                          {"category", "\u00a0\u3000"},
                          {"description", " وصف "},
                          {"pricing_type", "monthly"},
                          {"default_price", 0},
                          {"default_sessions", 1},
                          {"status", "archived"},
                          {"national_id", "ignored"}});
  ASSERT_TRUE(created.ok) << created;
  const std::string id = created.json["id"];
  // The reply has the trimmed name, the price under default_price, and no description.
  EXPECT_EQ(created.json, (Json{{"id", id},
                                {"name", "علوم"},
                                {"category", nullptr},
                                {"pricing_type", "monthly"},
                                {"default_price", 0},
                                {"default_sessions", 1},
                                {"status", "archived"}}));
  // The description is trimmed too, and a new course has no updated_at.
  EXPECT_EQ(app.texts("SELECT description || ' ' || quote(updated_at) FROM course"),
            std::vector<std::string>{"وصف NULL"});

  // Saved again without status, category, description or sessions: active again, columns cleared.
  Reply updated = course({{"id", id}, {"name", "علوم"}, {"pricing_type", "fixed"}, {"default_price", 5}});
  ASSERT_TRUE(updated.ok) << updated;
  EXPECT_EQ(updated.json["status"], "active");
  EXPECT_EQ(updated.json["default_sessions"], nullptr);
  // After the update, updated_at is set and is not earlier than created_at.
  EXPECT_EQ(app.texts("SELECT quote(description) || ' ' || (created_at < updated_at OR created_at = updated_at) "
                      "|| ' ' || (updated_at IS NOT NULL) FROM course"),
            std::vector<std::string>{"NULL 1 1"});
  EXPECT_EQ(app.texts("SELECT action || ' ' || summary_ar FROM activity_log ORDER BY rowid"),
            (std::vector<std::string>{"course.create إضافة الدورة علوم", "course.update تعديل الدورة علوم"}));
  // Both journal entries carry only these four columns, with the price under its stored name
  // default_price_dh.
  EXPECT_EQ(
      app.texts("SELECT fields FROM change_journal WHERE entity = 'course' ORDER BY seq"),
      (std::vector<std::string>{R"({"default_price_dh":0,"name":"علوم","pricing_type":"monthly","status":"archived"})",
                                R"({"default_price_dh":5,"name":"علوم","pricing_type":"fixed","status":"active"})"}));
  // The whole journal holds four rows, two more than the course entries listed above.
  EXPECT_EQ(count("change_journal"), 4);
  EXPECT_TRUE(course({{"name", "علوم"}, {"pricing_type", "fixed"}, {"default_price", 5}}).ok);  // names may repeat
}

// A room's name must be unique with exact letter case. A room still used by a group that is not
// completed can't be archived, while a completed group does not block archiving.
TEST_F(CatalogCommandTest, RoomNamesAreUniqueAndARoomInUseIsNotArchived) {
  Reply hall = room({{"name", " قاعة 1 "}, {"capacity", 20}});
  ASSERT_TRUE(hall.ok) << hall;
  EXPECT_EQ(hall.json["name"], "قاعة 1");
  EXPECT_EQ(hall.json["status"], "active");
  const std::string hall_id = hall.json["id"];
  Reply old = room({{"name", "Old"}, {"capacity", 5}, {"status", "archived"}});  // created archived
  ASSERT_TRUE(old.ok) << old;

  // One planned group has a slot in the hall and one completed group has a slot in the archived
  // room. The returned label follows the "course — group" form used in the refusal.
  const std::string group_label = with_rows([&](test::SchoolRows& rows) {
    const std::string course_id = rows.course("رياضيات");
    rows.slot(rows.group(course_id, "أ", 100, "planned"), hall_id);
    rows.slot(rows.group(course_id, "ب", 100, "completed"), old.json["id"].get<std::string>());
    return std::string("رياضيات — أ");
  });
  const std::string in_use = "لا يمكن أرشفة القاعة لأن مجموعة \"" + group_label + "\" تستخدمها. انقل مواعيدها أولاً.";

  struct Case {
    Json input;
    const char* message;  // empty: saved
    const char* field;
  };
  // The checks run in order, so "Old" clashes with the archived room while "old" is saved.
  // Resaving the hall under its own name is no clash, and the archived room can be renamed because
  // its only group is completed.
  const Case cases[] = {
      {{{"name", " "}, {"capacity", 0}}, "اكتب اسم القاعة.", "name"},
      {{{"name", "ق"}, {"capacity", -3}}, "سعة القاعة يجب أن تكون أكبر من صفر.", "capacity"},
      {{{"name", "ق"}, {"capacity", 1}, {"status", " archived"}}, "الحالة غير معروفة.", ""},
      {{{"id", "nope"}, {"name", "ق"}, {"capacity", 1}}, "لم يُعثر على القاعة.", ""},
      {{{"name", "Old"}, {"capacity", 1}}, "توجد قاعة باسم «Old». اختر اسماً آخر.", "name"},
      {{{"name", "old"}, {"capacity", 1}}, "", ""},                       // letter case counts
      {{{"id", hall_id}, {"name", "قاعة 1"}, {"capacity", 30}}, "", ""},  // its own name
      {{{"id", hall_id}, {"name", "قاعة 1"}, {"capacity", 30}, {"status", "archived"}}, in_use.c_str(), "status"},
      {{{"id", old.json["id"]}, {"name", "Old 2"}, {"capacity", 5}, {"status", "archived"}},
       "",
       ""},  // completed group
  };
  for (const Case& c : cases) {
    Reply reply = room(c.input);
    // An empty message marks a case expected to save.
    if (std::string_view(c.message).empty()) {
      EXPECT_TRUE(reply.ok) << c.input << reply;
      continue;
    }
    EXPECT_EQ(reply.code(), "validation") << c.input;
    EXPECT_EQ(reply.message(), c.message) << c.input;
    EXPECT_EQ(reply.json.value("field", ""), c.field) << c.input;
  }
  // A fractional capacity is refused by the bridge before any room check.
  EXPECT_TRUE(app.call_text("room_save", R"({"input":{"name":"x","capacity":2.5}})").json.is_string());

  // An archived room still used by a planned group cannot even be renamed while archived.
  ASSERT_TRUE(app.store()->conn.execute("UPDATE room SET status = 'archived' WHERE id = ?1", {hall_id}));
  EXPECT_EQ(room({{"id", hall_id}, {"name", "قاعة 9"}, {"capacity", 30}, {"status", "archived"}}).message(), in_use);
  // The five successful saves are the two creations before the cases, "old", the hall's resave and
  // the rename. Refusals add no journal or activity rows.
  EXPECT_EQ(app.count("SELECT count(*) FROM change_journal WHERE entity = 'room'"), 5);
  EXPECT_EQ(app.count("SELECT count(*) FROM activity_log WHERE action IN ('room.create', 'room.update')"), 5);
}

TEST_F(CatalogCommandTest, ListsGiveEveryCourseAndRoomAndOnlyActiveFeesAndDiscounts) {
  Reply fresh = app.call("catalog_lists");
  ASSERT_TRUE(fresh.ok) << fresh;
  // On a fresh store every list is empty, and the keys come out sorted.
  EXPECT_EQ(fresh.text, R"({"courses":[],"discount_types":[],"fee_items":[],"instructors":[],"rooms":[]})");

  ASSERT_TRUE(
      course({{"name", "علوم"}, {"pricing_type", "fixed"}, {"default_price", 250500}, {"status", "archived"}}).ok);
  ASSERT_TRUE(course({{"name", "أحياء"},
                      {"pricing_type", "monthly"},
                      {"default_price", 1},
                      {"category", "لغات"},
                      {"default_sessions", 8}})
                  .ok);
  ASSERT_TRUE(room({{"name", "ق"}, {"capacity", 3}, {"status", "archived"}}).ok);
  // Fee items, discount types and the instructor are written with SQL. f2 and d2 are inactive, and
  // the instructor has no phone.
  ASSERT_TRUE(app.store()->conn.exec(
      "INSERT INTO fee_item(id, name, default_price_dh, active) VALUES ('f1', 'كتاب', 15000, 1), ('f2', 'قديم', 1, 0);"
      "INSERT INTO discount_type(id, name, kind, value, scope, active) VALUES ('d1', 'إخوة', 'percent', 1000, "
      "'every_month', 1), ('d2', 'قديم', 'fixed', 1, 'once', 0);"
      "INSERT INTO instructor(id, full_name, phone, default_pay_rule, kind, job_title, salary_dh, salary_start) "
      "VALUES ('i1', 'مدرّب', NULL, '{\"kind\":\"per_hour\",\"rate\":5000}', 'instructor', NULL, 900000, "
      "'2024-01-01')"));

  Reply lists = app.call("catalog_lists");
  ASSERT_TRUE(lists.ok) << lists;
  const Json& courses = lists.json["courses"];
  // Both courses are listed, including the archived one, and "أحياء" comes first although it was
  // saved second.
  ASSERT_EQ(courses.size(), 2u);
  EXPECT_EQ(courses[0]["name"], "أحياء");
  EXPECT_EQ(courses[0]["category"], "لغات");
  EXPECT_EQ(courses[1]["category"], nullptr);
  EXPECT_EQ(courses[1]["default_sessions"], nullptr);
  EXPECT_EQ(courses[1]["default_price"], 250500);
  EXPECT_EQ(courses[1]["status"], "archived");
  EXPECT_EQ(lists.json["rooms"][0]["status"], "archived");
  // Only the active fee item and discount type are listed; inactive rows are left out.
  EXPECT_EQ(lists.json["fee_items"],
            (Json::array({{{"active", true}, {"default_price", 15000}, {"id", "f1"}, {"name", "كتاب"}}})));
  EXPECT_EQ(lists.json["discount_types"], (Json::array({{{"active", true},
                                                         {"id", "d1"},
                                                         {"kind", "percent"},
                                                         {"name", "إخوة"},
                                                         {"scope", "every_month"},
                                                         {"value", 1000}}})));
  // The null phone becomes "". Salary is built from salary_dh and salary_start, and the pay rule
  // is parsed from its stored JSON text.
  const Json& person = lists.json["instructors"][0];
  EXPECT_EQ(person["phone"], "");
  EXPECT_EQ(person["salary"], (Json{{"amount", 900000}, {"start_date", "2024-01-01"}}));
  EXPECT_EQ(person["default_pay_rule"], (Json{{"kind", "per_hour"}, {"rate", 5000}}));

  // A receptionist sees the lists but not what people are paid.
  test::sign_in_as(app, desk);
  Reply desk_view = app.call("catalog_lists");
  ASSERT_TRUE(desk_view.ok) << desk_view;
  // The receptionist's view blanks salary and pay rule but keeps the other fields, and the course
  // list is identical.
  EXPECT_EQ(desk_view.json["instructors"][0]["salary"], nullptr);
  EXPECT_EQ(desk_view.json["instructors"][0]["default_pay_rule"], nullptr);
  EXPECT_EQ(desk_view.json["instructors"][0]["full_name"], "مدرّب");
  EXPECT_EQ(desk_view.json["courses"], lists.json["courses"]);

  ASSERT_TRUE(app.call("auth_logout").ok);
  // Unlike prefs_get, the lists need a signed-in user.
  EXPECT_EQ(app.call("catalog_lists").message(), "سجّل الدخول أولاً.");
}

}  // namespace
}  // namespace zuvo::app
