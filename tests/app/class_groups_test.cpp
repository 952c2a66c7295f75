// Class-group commands through the dispatcher: the group input as the bridge decodes it, who may
// call what, the slot and field refusals of a save, the clashes with their exact texts and the
// save they refuse, a save with its sessions and detail, and the list by status.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "tests/app/class_groups_fixture.h"

namespace zuvo::test {
namespace {

using ClassGroupCommands = ClassGroupCenter;

// The bridge decodes a group input the same way for both commands. It refuses shape errors before
// any check, and anything it accepts then falls to the sign-in check.
TEST_F(ClassGroupCommands, AnUndecodableGroupIsRefusedByTheBridgeBeforeAnyCheck) {
  // Signing out makes every decoded input end as forbidden, which tells decoded cases apart from
  // bridge refusals.
  app.call("auth_logout");
  // base is the fixture's valid input. with and without change a single key and wrap the result
  // under "input".
  Json base = group_input();
  auto with = [&](const char* key, const Json& value) {
    Json input = base;
    input[key] = value;
    return Json{{"input", input}};
  };
  auto without = [&](const char* key) {
    Json input = base;
    input.erase(key);
    return Json{{"input", input}};
  };
  // These two slots break only the slot shape: one has no room_id, and the other has a weekday of
  // 1.5.
  Json slot_without_room = slot(0, "10:00", "12:00", hall);
  slot_without_room.erase("room_id");
  Json fractional_weekday = slot(0, "10:00", "12:00", hall);
  fractional_weekday["weekday"] = 1.5;
  struct Case {
    Json args;
    const char* detail;  // empty: decoded (then refused because nobody is signed in)
  };
  // Worked from these cases, price must be an integer, so 250.0 and "250" fail. instructor_id may
  // not be null, although end_date and id may. A slot must be an object with room_id. A weekday of
  // 7 with a blank room still decodes, because its range and the room are checked later.
  const Case cases[] = {
      {Json::object(), "command {} missing required key input"},
      {{{"input", "x"}}, "invalid type: string, expected struct GroupIn"},
      {{{"input", Json::array()}}, "invalid type: sequence, expected struct GroupIn"},
      {without("name"), "missing field `name`"},
      {without("slots"), "missing field `slots`"},
      {with("price", 250.0), "invalid value: floating point, expected i64"},
      {with("price", "250"), "invalid type: string, expected i64"},
      {with("instructor_id", nullptr), "invalid type: null, expected a string"},
      {with("status", 1), "invalid type: integer, expected a string"},
      {with("slots", Json::array({"x"})), "invalid type: string, expected struct SlotIn"},
      {with("slots", Json::array({slot_without_room})), "missing field `room_id`"},
      {with("slots", Json::array({fractional_weekday})), "invalid value: floating point, expected i64"},
      // Decoded: unknown keys are ignored, null means not given, any pay rule value passes, and the
      // weekday is the slot check's business.
      {with("notes", 5), ""},
      {with("end_date", nullptr), ""},
      {with("id", nullptr), ""},
      {with("pay_rule", "anything"), ""},
      {with("slots", Json::array({slot(7, "10:00", "12:00", "")})), ""},
  };
  // The same cases run against both commands, since they decode the same input type.
  for (const char* command : {"group_save", "group_conflicts"}) {
    for (const Case& c : cases) {
      Reply reply = app.call(command, c.args);
      ASSERT_FALSE(reply.ok) << command << " " << c.args;
      std::string detail = c.detail;
      if (detail.empty()) {
        EXPECT_EQ(reply.code(), "forbidden") << command << " " << c.args;
        continue;
      }
      // Only the missing-key detail names the command, so "{}" is filled in with the command under
      // test.
      if (auto at = detail.find("{}"); at != std::string::npos) detail.replace(at, 2, command);
      EXPECT_EQ(reply.json, Json("invalid args `input` for command `" + std::string(command) + "`: " + detail))
          << command << " " << c.args;
    }
  }
  // None of the cases reached a write.
  EXPECT_EQ(app.count("SELECT count(*) FROM class_group"), 0);
}

TEST_F(ClassGroupCommands, PlanningNeedsGroupsManageAndReadingNeedsCatalogView) {
  // blind is a receptionist whose override turns catalog.view off.
  const std::string blind =
      add_staff(app, "blind", core::Role::receptionist, {.overrides = R"({"catalog.view":false})"});
  // The group is written directly while the admin is signed in, so that set_status has a real id
  // to be refused on.
  const std::string group = open_group("الصباحية", "2026-03-01");
  sign_in_as(app, desk);
  const std::string no_groups = "ليست لديك صلاحية: فتح المجموعات وتعديلها وإنهاؤها.";
  // With default permissions, the receptionist is refused all three planning commands with the
  // same message, yet it can still list groups and read the timetable.
  expect_refusal(save(group_input()), "forbidden", no_groups);
  expect_refusal(app.call("group_conflicts", {{"input", group_input()}}), "forbidden", no_groups);
  expect_refusal(set_status(group, "completed"), "forbidden", no_groups);
  EXPECT_TRUE(app.call("groups_list").ok);
  EXPECT_TRUE(app.call("timetable", {{"from", "2026-03-01"}, {"to", "2026-03-31"}}).ok);

  sign_in_as(app, blind);
  const std::string no_catalog = "ليست لديك صلاحية: عرض الدورات والمجموعات والجدول.";
  expect_refusal(app.call("groups_list", {{"status", "open"}}), "forbidden", no_catalog);
  // Refused before the dates are looked at.
  expect_refusal(app.call("timetable", {{"from", "2026-02-30"}, {"to", "x"}}), "forbidden", no_catalog);
  // The refused calls left nothing in the journal for class groups.
  EXPECT_EQ(app.count("SELECT count(*) FROM change_journal WHERE entity = 'class_group'"), 0);
}

TEST_F(ClassGroupCommands, SaveRefusalsCarryTheirFieldsSlotsFirstInTheOrderSent) {
  auto with = [&](const char* key, const Json& value) {
    Json input = group_input();
    input[key] = value;
    return input;
  };
  auto slots = [&](const Json& list) { return with("slots", list); };
  // This input has both a bad slot start and a bad start date. The slot error wins, which shows
  // that slots are checked before dates.
  Json bad_slot_and_date = slots(Json::array({slot(0, "9:5", "12:00", hall)}));
  bad_slot_and_date["start_date"] = "2026-3-01";
  struct Case {
    Json input;
    const char* message;
    const char* field;  // empty: none
  };
  // pricing_type is matched with its case, so "Fixed" fails. A capacity of 0 fails. A new group
  // may not start as completed, and an unknown id is refused; neither refusal names a field. The
  // weekday must be 0 to 6, and the messages name 0 as Sunday. "16.00" and "24:00" are unreadable
  // times. Equal start and end fail, as does a blank room. 2026-02-30 is no date. A percent_bp of
  // 10001 gets the 0-to-100% message, and a fixed rule needs its when.
  const Case cases[] = {
      {with("name", "   "), "اكتب اسم المجموعة.", "name"},
      {with("pricing_type", "Fixed"), "اختر نوع التسعير: سعر ثابت أو اشتراك شهري.", "pricing_type"},
      {with("price", -1), "السعر لا يمكن أن يكون سالباً.", "price"},
      {with("capacity", 0), "سعة المجموعة يجب أن تكون أكبر من صفر.", "capacity"},
      {with("status", "completed"), "المجموعة الجديدة تبدأ مخطّطة أو مفتوحة فقط.", ""},
      {with("id", "no-such-group"), "لم يُعثر على المجموعة.", ""},
      // The weekday comes before the unreadable start.
      {slots(Json::array({slot(9, "x", "12:00", hall)})), "اختر يوم الأسبوع للموعد.", "slots"},
      {slots(Json::array({slot(-1, "10:00", "12:00", hall)})), "اختر يوم الأسبوع للموعد.", "slots"},
      {slots(Json::array({slot(0, "16.00", "18:00", hall)})), "وقت البداية «16.00» غير صحيح. اكتبه بالشكل 16:00.",
       "slots"},
      {slots(Json::array({slot(0, "10:00", "24:00", hall)})), "وقت النهاية «24:00» غير صحيح. اكتبه بالشكل 18:00.",
       "slots"},
      {slots(Json::array({slot(3, "10:00", "10:00", hall)})), "وقت النهاية يجب أن يكون بعد وقت البداية يوم الأربعاء.",
       "slots"},
      {slots(Json::array({slot(6, "10:00", "11:00", "  ")})), "اختر القاعة لموعد يوم السبت.", "slots"},
      // The first bad slot in the order sent decides, and slots come before the dates.
      {slots(Json::array({slot(0, "10:00", "12:00", hall), slot(1, "12:00", "11:00", hall), slot(9, "x", "y", "")})),
       "وقت النهاية يجب أن يكون بعد وقت البداية يوم الاثنين.", "slots"},
      {bad_slot_and_date, "وقت البداية «9:5» غير صحيح. اكتبه بالشكل 16:00.", "slots"},
      {with("start_date", "2026-3-01"), "تاريخ بداية المجموعة غير صحيح.", "start_date"},
      {with("end_date", "2026-02-30"), "تاريخ نهاية المجموعة غير صحيح.", "end_date"},
      {with("end_date", "2026-02-28"), "تاريخ نهاية المجموعة يجب أن يكون بعد تاريخ البداية أو مساوياً له.", "end_date"},
      {with("course_id", "none"), "اختر الدورة.", "course_id"},
      {with("instructor_id", " "), "اختر المدرّب.", "instructor_id"},
      {slots(Json::array()), "أضف موعداً أسبوعياً واحداً على الأقل.", "slots"},
      {slots(Json::array({slot(0, "10:00", "12:00", "no-room")})), "اختر قاعة موجودة لكل موعد.", "slots"},
      {with("pay_rule", Json{{"kind", "percent_billed"}, {"percent_bp", 10001}}),
       "نسبة المدرّب يجب أن تكون بين 0 و100٪.", "pay_rule"},
      {with("pay_rule", Json{{"kind", "fixed"}, {"amount", 5000}}),
       "اختر متى يُستحق المبلغ الثابت: عند بدء المجموعة أو شهرياً.", "pay_rule"},
      {with("pay_rule", Json::array()), "اختر طريقة احتساب أجر المدرّب.", "pay_rule"},
  };
  for (const Case& c : cases) {
    // The input is traced so that a failing case can be told apart in the output.
    SCOPED_TRACE(c.input.dump());
    // An empty field string becomes nullopt, so refusals without a field are checked to carry
    // none.
    expect_refusal(save(c.input), "validation", c.message,
                   *c.field ? std::optional<std::string>(c.field) : std::nullopt);
  }
  // No refused save wrote a group or a group.* activity entry.
  EXPECT_EQ(app.count("SELECT count(*) FROM class_group"), 0);
  EXPECT_EQ(app.count("SELECT count(*) FROM activity_log WHERE action LIKE 'group.%'"), 0);

  // The live check passes over what a save refuses: bad slots are left out, bad dates replaced.
  for (const Json& input : {cases[6].input, cases[13].input, cases[15].input}) {
    // The weekday 9 input, the bad-slot-and-date input and the 2026-02-30 end date each get an
    // empty clash list instead of a refusal.
    Reply live = app.call("group_conflicts", {{"input", input}});
    ASSERT_TRUE(live.ok) << live;
    EXPECT_EQ(live.json, Json::array());
  }
}

TEST_F(ClassGroupCommands, DatesTooFarApartAreRefusedOnTheirFieldBeforeAnythingIsWritten) {
  // The journal count is taken before the saves, so the check below proves that the refusals wrote
  // nothing at all.
  const std::int64_t journal = app.count("SELECT count(*) FROM change_journal");
  auto with_dates = [&](std::string_view start, const Json& end) {
    Json input = group_input();
    input["start_date"] = start;
    input["end_date"] = end;
    return input;
  };
  const std::string too_far = "تاريخ النهاية بعيد جداً عن تاريخ البداية.";
  const std::string too_old = "تاريخ البداية بعيد جداً في الماضي.";
  struct Case {
    Json input;
    std::string_view message;
    const char* field;
  };
  // The end limit is measured from the start: 2026-03-01 plus five years is 2031-03-01, so
  // 2031-03-02 fails. The start limit is measured from the pinned today: 2026-03-10 less five
  // years is 2021-03-10, so 2021-03-09 fails.
  const Case cases[] = {
      {with_dates("2026-03-01", "2999-12-31"), too_far, "end_date"},
      {with_dates("2026-03-01", "2031-03-02"), too_far, "end_date"},  // a day past five years
      {with_dates("2016-03-01", nullptr), too_old, "start_date"},
      {with_dates("2021-03-09", "2021-03-31"), too_old, "start_date"},  // a day before five years ago
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.dump());
    expect_refusal(save(c.input), "validation", c.message, c.field);
  }
  EXPECT_EQ(app.count("SELECT count(*) FROM class_group"), 0);
  EXPECT_EQ(app.count("SELECT count(*) FROM session"), 0);
  EXPECT_EQ(app.count("SELECT count(*) FROM change_journal"), journal);

  // Exactly five years either way is allowed.
  Reply longest = save(with_dates("2026-03-01", "2031-03-01"));
  ASSERT_TRUE(longest.ok) << longest;
  // With an end date, sessions run up to it rather than to an 84-day horizon. 2031-03-01 is a
  // Saturday, so the last Sunday is 2031-02-23.
  EXPECT_EQ(sessions_of(longest.json["id"].get<std::string>()).back(), "2031-02-23 10:00 scheduled");
  // The start is exactly five years before today, and the only Sunday up to the 14th is
  // 2021-03-14, so there is one session.
  Json oldest = with_dates("2021-03-10", "2021-03-14");
  oldest["slots"] = Json::array({slot(0, "14:00", "15:00", hall)});
  Reply started = save(oldest);
  ASSERT_TRUE(started.ok) << started;
  EXPECT_EQ(sessions_of(started.json["id"].get<std::string>()), std::vector<std::string>{"2021-03-14 14:00 scheduled"});
}

TEST_F(ClassGroupCommands, AGroupStoredWithFarDatesSavesWhileItsDatesStayAsTheyAre) {
  // The group is written straight into the tables, which skips the date limits, with one Sunday
  // slot and no sessions.
  const std::string old_group = rows([&](GroupRows& r) {
    const std::string id = r.group({.course_id = course,
                                    .name = "قديمة",
                                    .status = "open",
                                    .start_date = "2016-03-06",
                                    .end_date = "2999-12-31",
                                    .instructor_id = salem});
    r.slot(id, 0, "10:00", "12:00", hall);
    return id;
  });
  // The dates are sent unchanged and only the capacity differs, so the limits are not applied to
  // the far dates.
  Json edit = group_input();
  edit["id"] = old_group;
  edit["start_date"] = "2016-03-06";
  edit["end_date"] = "2999-12-31";
  edit["capacity"] = 25;
  Reply saved = save(edit);
  ASSERT_TRUE(saved.ok) << saved;
  EXPECT_EQ(saved.json["capacity"], 25);
  EXPECT_EQ(saved.json["end_date"], "2999-12-31");
  // The slot matches the stored one, so no sessions are generated even though the group had none.
  EXPECT_EQ(app.count("SELECT count(*) FROM session"), 0);  // the schedule did not change

  // Moving either date brings the rule back.
  edit["end_date"] = "2998-12-31";
  expect_refusal(save(edit), "validation", "تاريخ النهاية بعيد جداً عن تاريخ البداية.", "end_date");
  edit["end_date"] = "2999-12-31";
  edit["start_date"] = "2016-03-13";
  expect_refusal(save(edit), "validation", "تاريخ البداية بعيد جداً في الماضي.", "start_date");
  EXPECT_EQ(app.count("SELECT count(*) FROM session"), 0);
  // The row keeps the capacity of 25 from the accepted save, and neither refused save changed it.
  EXPECT_EQ(app.texts("SELECT start_date || ' ' || end_date || ' ' || capacity FROM class_group"),
            std::vector<std::string>{"2016-03-06 2999-12-31 25"});
}

TEST_F(ClassGroupCommands, ClashesCarryTheirExactTextsAndTheSaveIsRefusedWithTheFirst) {
  // Salem teaches the morning group on Sundays 10:00-12:00 in the hall; Huda the trial group on
  // Mondays 16:00-18:00 in the lab.
  const std::string morning = open_group("الصباحية", "2026-01-04", "open", salem);
  // The trial group is only planned, yet its lab slot still clashes below, so planned groups take
  // part in the check.
  const std::string trial = open_group("التجريبية", "2026-01-05", "planned", huda);
  rows([&](GroupRows& r) {
    r.slot(morning, 0, "10:00", "12:00", hall);
    r.slot(trial, 1, "16:00", "18:00", lab);
  });
  // The new group is taught by salem, with two overlapping Sunday slots (hall and lab) and a
  // Monday lab slot.
  Json input = group_input();
  input["slots"] =
      Json::array({slot(0, "10:00", "12:00", hall), slot(0, "11:00", "13:00", lab), slot(1, "17:00", "18:00", lab)});
  // group_conflicts answers every clash as a list instead of refusing.
  Reply live = app.call("group_conflicts", {{"input", input}});
  ASSERT_TRUE(live.ok) << live;
  // The self clash comes first and carries the later slot's times and its own label, with no
  // other_group_id. Room and instructor clashes carry the other group's slot times. salem's clash
  // appears twice, once for each Sunday slot that overlaps the morning group. The Monday lab slot
  // clashes with the trial group's room.
  const Json expected = Json::array({
      {{"end", "13:00"},
       {"kind", "self"},
       {"message_ar", "موعدان لهذه المجموعة يتداخلان يوم الأحد 11:00–13:00."},
       {"other_group_name", "برمجة — المسائية"},
       {"start", "11:00"},
       {"weekday", 0}},
      {{"end", "12:00"},
       {"kind", "room"},
       {"message_ar", "القاعة 1 محجوزة يوم الأحد 10:00–12:00 لمجموعة «برمجة — الصباحية»."},
       {"other_group_id", morning},
       {"other_group_name", "برمجة — الصباحية"},
       {"start", "10:00"},
       {"weekday", 0}},
      {{"end", "12:00"},
       {"kind", "instructor"},
       {"message_ar", "المدرّب سالم يدرّس يوم الأحد 10:00–12:00 لمجموعة «برمجة — الصباحية»."},
       {"other_group_id", morning},
       {"other_group_name", "برمجة — الصباحية"},
       {"start", "10:00"},
       {"weekday", 0}},
      {{"end", "12:00"},
       {"kind", "instructor"},
       {"message_ar", "المدرّب سالم يدرّس يوم الأحد 10:00–12:00 لمجموعة «برمجة — الصباحية»."},
       {"other_group_id", morning},
       {"other_group_name", "برمجة — الصباحية"},
       {"start", "10:00"},
       {"weekday", 0}},
      // A room whose name does not begin with the word for hall is quoted in the label.
      {{"end", "18:00"},
       {"kind", "room"},
       {"message_ar", "القاعة «Lab 1» محجوزة يوم الاثنين 16:00–18:00 لمجموعة «برمجة — التجريبية»."},
       {"other_group_id", trial},
       {"other_group_name", "برمجة — التجريبية"},
       {"start", "16:00"},
       {"weekday", 1}},
  });
  // The text is compared, so member order and any extra member count too.
  EXPECT_EQ(live.text, expected.dump());  // keys in ascending order

  // The save is refused with the first clash only, as a schedule conflict without a field.
  expect_refusal(save(input), "schedule_conflict", "موعدان لهذه المجموعة يتداخلان يوم الأحد 11:00–13:00.");
  // Without its own clash, the room comes first.
  input["slots"].erase(1);
  // With the overlapping lab slot gone, the hall clash with the morning group is now first, ahead
  // of the instructor clash.
  expect_refusal(save(input), "schedule_conflict", "القاعة 1 محجوزة يوم الأحد 10:00–12:00 لمجموعة «برمجة — الصباحية».");
  // Only the two fixture groups exist, so neither refused save wrote a group.
  EXPECT_EQ(app.count("SELECT count(*) FROM class_group"), 2);

  // On the 12-hour clock only the messages change; start and end stay HH:MM.
  rows([](GroupRows& r) {
    // The time_format pref is written straight to the table as the JSON string "12h".
    r.exec("INSERT INTO pref(key, value, updated_at) VALUES ('time_format', '\"12h\"', '2026-03-10T10:00:00.000Z')");
  });
  // Both slots are in the lab on Sunday and overlap, so the only clash is the group's own.
  input["slots"] = Json::array({slot(0, "10:00", "12:00", lab), slot(0, "11:00", "13:00", lab)});
  live = app.call("group_conflicts", {{"input", input}});
  ASSERT_TRUE(live.ok) << live;
  EXPECT_EQ(live.json[0]["message_ar"], "موعدان لهذه المجموعة يتداخلان يوم الأحد 11:00 ص–1:00 م.");
  EXPECT_EQ(live.json[0]["start"], "11:00");
  EXPECT_EQ(live.json[0]["end"], "13:00");
  expect_refusal(save(input), "schedule_conflict", "موعدان لهذه المجموعة يتداخلان يوم الأحد 11:00 ص–1:00 م.");

  // An edited group never clashes with its own stored slots.
  input["id"] = morning;
  input["slots"] = Json::array({slot(0, "10:00", "12:00", hall)});
  live = app.call("group_conflicts", {{"input", input}});
  ASSERT_TRUE(live.ok) << live;
  EXPECT_EQ(live.json, Json::array());
}

TEST_F(ClassGroupCommands, ASaveWritesTheGroupWithSessionsToItsHorizonAndAnswersItsDetail) {
  Json input = group_input();
  input["status"] = "open";
  // The fixed rule carries a percent_bp that does not belong to it. The reply and the stored rule
  // keep only amount, kind and when.
  input["pay_rule"] = {{"kind", "fixed"}, {"when", "monthly"}, {"amount", 50000}, {"percent_bp", 7}};
  Reply created = save(input);
  ASSERT_TRUE(created.ok) << created;
  const std::string id = created.json["id"];
  // The name comes back trimmed, end_date is null for an open-ended group, and the enrolled and
  // waiting counts start at 0.
  const Json detail = {
      {"capacity", 20},
      {"course_id", course},
      {"course_name", "برمجة"},
      {"end_date", nullptr},
      {"enrolled", 0},
      {"id", id},
      {"instructor_id", salem},
      {"instructor_name", "سالم"},
      {"name", "المسائية"},
      {"pay_rule", {{"amount", 50000}, {"kind", "fixed"}, {"when", "monthly"}}},
      {"price", 250000},
      {"pricing_type", "fixed"},
      {"slots", Json::array({{{"end", "12:00"}, {"room_id", hall}, {"start", "10:00"}, {"weekday", 0}}})},
      {"start_date", "2026-03-01"},
      {"status", "open"},
      {"waiting", 0}};
  EXPECT_EQ(created.text, detail.dump());
  EXPECT_EQ(app.texts("SELECT pay_rule FROM class_group"),
            std::vector<std::string>{R"({"amount":50000,"kind":"fixed","when":"monthly"})"});
  EXPECT_EQ(app.texts("SELECT action || ' ' || summary_ar FROM activity_log WHERE entity_id = ?1", {id}),
            std::vector<std::string>{"group.create إضافة المجموعة برمجة — المسائية"});

  // A new group starting in the past gets its past Sundays too, up to 84 days after today.
  auto sessions = sessions_of(id);
  ASSERT_EQ(sessions.size(), 14u);
  EXPECT_EQ(sessions.front(), "2026-03-01 10:00 scheduled");
  EXPECT_EQ(sessions.back(), "2026-05-31 10:00 scheduled");

  // Moving the slot replaces the scheduled sessions from today on; the past ones stay.
  rows([&](GroupRows& r) { r.exec("UPDATE session SET status = 'held' WHERE date = '2026-03-08'"); });
  Json edit = input;
  edit["id"] = id;
  edit["status"] = "cancelled";  // an edit keeps the stored status
  edit.erase("pay_rule");        // and, without a rule sent, the stored rule
  // The slot moves from Sunday 10:00 to Monday 16:00.
  edit["slots"] = Json::array({slot(1, "16:00", "18:00", hall)});
  Reply edited = save(edit);
  ASSERT_TRUE(edited.ok) << edited;
  EXPECT_EQ(edited.json["status"], "open");
  EXPECT_EQ(edited.json["pay_rule"], detail["pay_rule"]);
  // The past 03-01 (scheduled) and 03-08 (held) stay. The Sundays from today on are replaced by 12
  // Mondays, from 03-16 to 06-01, which lies inside the 06-02 horizon. That makes 14 again.
  sessions = sessions_of(id);
  ASSERT_EQ(sessions.size(), 14u);
  EXPECT_EQ(sessions[0], "2026-03-01 10:00 scheduled");
  EXPECT_EQ(sessions[1], "2026-03-08 10:00 held");
  EXPECT_EQ(sessions[2], "2026-03-16 16:00 scheduled");
  EXPECT_EQ(sessions.back(), "2026-06-01 16:00 scheduled");

  // A null rule clears the group's own rule and stamps today's date.
  edit["pay_rule"] = nullptr;
  Reply cleared = save(edit);
  ASSERT_TRUE(cleared.ok) << cleared;
  EXPECT_EQ(cleared.json["pay_rule"], nullptr);
  // The date is 2026-03-10 because the clock is pinned by the fixture.
  EXPECT_EQ(app.texts("SELECT quote(pay_rule) || ' ' || pay_rule_set_at FROM class_group"),
            std::vector<std::string>{"NULL 2026-03-10"});
}

TEST_F(ClassGroupCommands, TheListHoldsOneStatusOrAllNewestStartFirst) {
  // The start dates give the order planned (04-01), then new_open (02-01), then old_open
  // (2025-09-01).
  const std::string old_open = open_group("أ", "2025-09-01");
  const std::string planned = open_group("ب", "2026-04-01", "planned");
  const std::string new_open = open_group("ج", "2026-02-01");
  rows([&](GroupRows& r) {
    // Rules are written straight to the table: blank-padded null text and unreadable text.
    r.exec("UPDATE class_group SET pay_rule = '  null ' WHERE id = ?1", {old_open});
    r.exec("UPDATE class_group SET pay_rule = 'not a rule' WHERE id = ?1", {new_open});
  });
  auto ids = [&](const Json& args) {
    Reply reply = app.call("groups_list", args);
    EXPECT_TRUE(reply.ok) << reply;
    std::vector<std::string> out;
    for (const Json& group : reply.json) out.push_back(group["id"]);
    return out;
  };
  EXPECT_EQ(ids(Json::object()), (std::vector<std::string>{planned, new_open, old_open}));
  // A null status lists every group, the same as leaving status out.
  EXPECT_EQ(ids({{"status", nullptr}}), (std::vector<std::string>{planned, new_open, old_open}));
  EXPECT_EQ(ids({{"status", "open"}}), (std::vector<std::string>{new_open, old_open}));
  // The status must match exactly. "Open" gives an empty list rather than a refusal.
  EXPECT_EQ(ids({{"status", "Open"}}), std::vector<std::string>{});

  Reply all = app.call("groups_list");
  // A rule that cannot be read shows as the default rule; blank or null text as no rule.
  EXPECT_EQ(all.json[1]["pay_rule"], (Json{{"kind", "percent_collected"}, {"percent_bp", 0}}));
  EXPECT_EQ(all.json[2]["pay_rule"], nullptr);
  EXPECT_EQ(all.json[2]["instructor_id"], "");
  EXPECT_EQ(all.json[2]["slots"], Json::array());
}

}  // namespace
}  // namespace zuvo::test
