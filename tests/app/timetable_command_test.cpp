// The timetable through the dispatcher: the asked range (real days, in order, at most 400 days
// apart) with its refusals, and the sessions of every status in date, start and room order.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "tests/app/class_groups_fixture.h"

namespace zuvo::test {
namespace {

using TimetableCommand = ClassGroupCenter;

// Runs the timetable command through the app fixture. app.call sends a Json object, and
// expect_refusal checks a refusal's kind, message and field. The first test signs in as desk, then
// probes the range edges and malformed dates. The second opens two groups, seeds their sessions in
// one rows callback, and checks both the reply order and one whole row.
TEST_F(TimetableCommand, TheRangeIsRealDaysInOrderAtMostFourHundredDaysApart) {
  sign_in_as(app, desk);
  // Both keys are always sent as the given Json values, so a bad date reaches the command's own
  // checks and not the bridge.
  auto timetable = [&](const Json& from, const Json& to) {
    return app.call("timetable", {{"from", from}, {"to", to}});
  };
  // A one-day range, with from equal to to, is accepted.
  EXPECT_TRUE(timetable("2026-03-10", "2026-03-10").ok);
  // 2026-01-01 to 2027-02-05 is 400 days (365 to 2027-01-01, plus 35), the widest gap accepted.
  // One more day is refused on the next line, on the "to" field.
  EXPECT_TRUE(timetable("2026-01-01", "2027-02-05").ok);
  expect_refusal(timetable("2026-01-01", "2027-02-06"), "validation", "اختر فترة أقصر من سنة.", "to");
  // An end before the start is refused on "to" too, with a message of its own, apart from the one
  // for a too-long range.
  expect_refusal(timetable("2026-03-10", "2026-03-09"), "validation", "تاريخ النهاية يجب أن يكون بعد تاريخ البداية.",
                 "to");
  // Each pair holds at least one bad date: a one-digit month, 30 February, an empty string, or
  // month 13. Every one is refused on "date", so the field does not say which side failed.
  for (const auto& [from, to] : {std::pair{"2026-2-3", "2026-03-01"}, std::pair{"2026-03-01", "2026-02-30"},
                                 std::pair{"2026-03-01", ""}, std::pair{"2026-13-01", "2026-02-30"}}) {
    expect_refusal(timetable(from, to), "validation", "التاريخ غير صحيح.", "date");
  }
  // These payloads leave out "to", send it as null, or send "from" as a number. The reply is only
  // checked to be a bare JSON string, not the refusal object that expect_refusal reads.
  for (const char* args :
       {R"({"from":"2026-03-01"})", R"({"from":"2026-03-01","to":null})", R"({"from":20260301,"to":"2026-03-01"})"}) {
    EXPECT_TRUE(app.call_text("timetable", args).json.is_string()) << args;  // the bridge's own refusal
  }
}

TEST_F(TimetableCommand, SessionsOfEveryStatusByDateStartThenRoom) {
  // Only morning is given an instructor. evening gets none, and its rows later show an empty
  // instructor_name.
  const std::string morning = open_group("الصباحية", "2026-03-01", "open", salem);
  const std::string evening = open_group("المسائية", "2026-03-01", "completed");
  std::string first, roomless;
  // The sessions are added out of order, so the order in the reply can only come from the
  // command's own sorting.
  rows([&](GroupRows& r) {
    r.session(morning, "2026-03-11", "10:00", "11:00", hall);
    // The cancelled and held sessions, one of them on a completed group, are still expected in the
    // reply.
    r.session(evening, "2026-03-10", "10:00", "11:00", hall, "cancelled");
    r.session(morning, "2026-03-10", "10:00", "11:00", lab, "held");
    // roomless passes std::nullopt for the room. At 10:00 it comes before the Lab and hall rows
    // because its room_name is empty.
    roomless = r.session(evening, "2026-03-10", "10:00", "11:00", std::nullopt);
    first = r.session(morning, "2026-03-10", "08:00", "09:00", lab);
    r.session(morning, "2026-03-12", "10:00", "11:00", hall);  // after the range
  });
  Reply reply = app.call("timetable", {{"from", "2026-03-10"}, {"to", "2026-03-11"}});
  ASSERT_TRUE(reply.ok) << reply;
  std::vector<std::string> order;
  // Each row is flattened to date, start, room name and status joined by single spaces. An empty
  // room name therefore leaves two spaces in a row.
  for (const Json& row : reply.json) {
    order.push_back(row["date"].get<std::string>() + " " + row["start"].get<std::string>() + " " +
                    row["room_name"].get<std::string>() + " " + row["status"].get<std::string>());
  }
  // Rows with the same date and start are ordered by room_name as text: empty first, then "Lab 1",
  // then the Arabic hall name.
  EXPECT_EQ(order, (std::vector<std::string>{"2026-03-10 08:00 Lab 1 scheduled", "2026-03-10 10:00  scheduled",
                                             "2026-03-10 10:00 Lab 1 held", "2026-03-10 10:00 القاعة 1 cancelled",
                                             "2026-03-11 10:00 القاعة 1 scheduled"}));
  // Comparing dump() strings checks every key and value together, so an extra or missing field in
  // the row fails the test.
  const Json expected_first = {{"course_name", "برمجة"}, {"date", "2026-03-10"},     {"end", "09:00"},
                               {"group_id", morning},    {"group_name", "الصباحية"}, {"instructor_name", "سالم"},
                               {"room_id", lab},         {"room_name", "Lab 1"},     {"session_id", first},
                               {"start", "08:00"},       {"status", "scheduled"}};
  EXPECT_EQ(reply.json[0].dump(), expected_first.dump());
  EXPECT_EQ(reply.json[1]["session_id"], roomless);
  // A session without a room gives room_id as JSON null, while room_name is an empty string, as
  // the order strings above rely on.
  EXPECT_EQ(reply.json[1]["room_id"], nullptr);
  EXPECT_EQ(reply.json[1]["instructor_name"], "");
}

}  // namespace
}  // namespace zuvo::test
