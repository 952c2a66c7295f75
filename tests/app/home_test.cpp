// home: today's class meetings with their state by the centre's clock, the students owing by the
// day after tomorrow with the word of each of their instalments, the day's money net of voids,
// and the day's last five receipts.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "tests/app/report_center.h"

namespace zuvo::test {
namespace {

// 2025-03-20 is a Thursday (weekday 4).
constexpr std::string_view kToday = "2025-03-20";

// Of the four groups, the planned one and the one meeting only on weekday 0 are left out. Only the
// two open groups with a Thursday slot appear, the morning one first.
TEST(Home, TodaysMeetingsOfOpenGroupsWithTheirState) {
  ReportCenter c(kToday);
  const std::string course = c.course("إنجليزي");
  const std::string room = c.room("القاعة 1");
  const std::string teacher = c.instructor("سالم المدرّب", "0911111111", 0);
  const std::string evening = c.group(course, "المسائية", "fixed", 1000, teacher, {{4, "16:00", "18:00", room}});
  const std::string hall = c.room("القاعة 2");
  const std::string other = c.instructor("هدى", "0922222222", 0);
  c.group(course, "الصباحية", "fixed", 1000, other, {{4, "09:00", "10:00", hall}, {2, "09:00", "10:00", hall}});
  c.group(course, "المخطّطة", "fixed", 1000, teacher, {{4, "12:00", "13:00", hall}}, "planned");
  c.group(course, "الأحد", "fixed", 1000, teacher, {{0, "12:00", "13:00", hall}});
  c.enroll(c.enrollment(c.student("أحمد علي", "0912345678"), evening));
  c.enroll(c.enrollment(c.student("بشير سالم", "0923456789"), evening));

  c.set_today(kToday, 14, 0);  // 16:00 at the centre
  Json sessions = c.ok("home").json["sessions"];
  ASSERT_EQ(sessions.size(), 2u);
  // The morning meeting ended at 10:00, so by 16:00 it is done, and its group has no enrolled
  // students.
  EXPECT_EQ(sessions[0], (Json{{"course_name", "إنجليزي"},
                               {"end", "10:00"},
                               {"group_id", sessions[0]["group_id"]},
                               {"group_name", "الصباحية"},
                               {"instructor_name", "هدى"},
                               {"room_name", "القاعة 2"},
                               {"start", "09:00"},
                               {"state", "done"},
                               {"students", 0}}));
  // At exactly 16:00 the evening meeting counts as now, so a meeting's start is inclusive. Its
  // students figure is the group's two enrollments.
  EXPECT_EQ(sessions[1], (Json{{"course_name", "إنجليزي"},
                               {"end", "18:00"},
                               {"group_id", evening},
                               {"group_name", "المسائية"},
                               {"instructor_name", "سالم المدرّب"},
                               {"room_name", "القاعة 1"},
                               {"start", "16:00"},
                               {"state", "now"},
                               {"students", 2}}));
  // The minutes are of the UTC day. 13:59 UTC is 15:59 at the centre, one minute before the start;
  // 15:59 UTC is 17:59, the meeting's last minute; 16:00 UTC is 18:00, the end, which already
  // counts as done.
  const std::pair<std::int64_t, std::string_view> moments[] = {
      {13 * 60 + 59, "upcoming"}, {15 * 60 + 59, "now"}, {16 * 60, "done"}};
  for (const auto& [utc_minute, state] : moments) {
    c.set_today(kToday, utc_minute / 60, utc_minute % 60);
    EXPECT_EQ(c.ok("home").json["sessions"][1]["state"], state) << utc_minute;
  }
  // 23:30 UTC is already Friday at the centre: Thursday's meetings are gone.
  c.set_today(kToday, 23, 30);
  EXPECT_TRUE(c.ok("home").json["sessions"].empty());
}

// Two days after 2025-03-20 is 2025-03-22. Instalments due by then count, so Sara's, due on
// 2025-03-23, is left out.
TEST(Home, StudentsOwingByTheDayAfterTomorrowWithEveryInstallmentsWord) {
  ReportCenter c("2025-03-10");
  const std::string course = c.course("إنجليزي");
  const std::string room = c.room("القاعة 1");
  const std::string teacher = c.instructor("سالم المدرّب", "0911111111", 0);
  int hour = 8;
  // Each call takes the next hour, so the five groups get consecutive one-hour Monday slots in the
  // same room. Single-digit hours are padded, so "8:00" becomes "08:00".
  auto group = [&](std::string_view name, std::int64_t price) {
    const std::string start = std::to_string(hour++) + ":00", end = std::to_string(hour) + ":00";
    return c.group(course, name, "fixed", price, teacher,
                   {{1, start.size() == 4 ? "0" + start : start, end.size() == 4 ? "0" + end : end, room}});
  };
  // The enrollment's first instalment falls on due. A positive paid amount is paid in cash at
  // enrollment.
  auto enroll = [&](const std::string& student, const std::string& group_id, std::string_view due,
                    std::int64_t paid = 0) {
    store::EnrollIn in = c.enrollment(student, group_id);
    in.first_due_date = std::string(due);
    if (paid > 0) in.first_payment = store::FirstPaymentIn{core::Dirhams(paid), "cash", std::nullopt};
    c.enroll(in);
  };
  const std::string ahmad = c.student("أحمد علي", "0912345678");
  const std::string bashir = c.student("بشير سالم", "0923456789");
  const std::string sara = c.student("سارة محمد", "0934567890");
  // This instalment, enrolled on 2025-03-10 and paid in full then, is paid by the time of the home
  // call.
  enroll(ahmad, group("أ", 400), "2025-03-10", 400);
  c.set_today("2025-03-19");
  enroll(ahmad, group("ب", 500), "2025-03-19");
  enroll(ahmad, group("ج", 700), "2025-03-21");
  enroll(bashir, group("د", 900), "2025-03-22");
  enroll(sara, group("هـ", 300), "2025-03-23");

  c.set_today(kToday);
  Reply home = c.ok("home");
  // The answer is written as text directly: byte for byte what the tree of its values gives.
  EXPECT_EQ(home.text, app::to_json_text(home.json));
  Json dues = home.json["dues"];
  ASSERT_EQ(dues.size(), 2u);
  // Ahmad owes 500 + 700 = 1200, with the paid 400 left out. His earliest unpaid due date,
  // 2025-03-19, is one day before today.
  EXPECT_EQ(dues[0]["student_id"], ahmad);
  EXPECT_EQ(dues[0]["student_name"], "أحمد علي");
  EXPECT_EQ(dues[0]["amount"], 1200);
  EXPECT_EQ(dues[0]["due_date"], "2025-03-19");
  EXPECT_EQ(dues[0]["days_late"], 1);
  // There is one word per instalment in due order: paid (أ), overdue (ب, 2025-03-19), and due (ج,
  // 2025-03-21, not yet reached).
  EXPECT_EQ(dues[0]["frieze"], Json::array({"paid", "overdue", "due"}));
  EXPECT_FALSE(dues[0]["label"].get<std::string>().empty());
  EXPECT_EQ(dues[1]["student_id"], bashir);
  // Bashir's instalment falls on the day after tomorrow, so it is owed with no days late.
  EXPECT_EQ(dues[1]["days_late"], 0);
  EXPECT_EQ(dues[1]["frieze"], Json::array({"due"}));
}

TEST(Home, TheDaysMoneyNetOfVoidsAndItsLastFiveReceipts) {
  ReportCenter c(kToday);
  const std::string ahmad = c.student("أحمد علي", "0912345678");
  std::vector<std::string> receipts;
  // Six receipts are paid at 08:00 to 08:05 UTC for 1000 to 6000. Only the second, 2000, is a
  // transfer.
  for (int minute = 0; minute < 6; ++minute) {
    c.set_today(kToday, 8, minute);
    receipts.push_back(c.pay(ahmad, 1000 * (minute + 1), minute == 1 ? "transfer" : "cash"));
  }
  c.set_today(kToday, 9, 0);
  // Voiding the 6000 receipt takes it out of the day's cash and receipt count, but it still heads
  // the recent list.
  c.void_receipt(receipts[5]);
  c.expense(150, std::string(kToday));

  Reply answered = c.ok("home");
  EXPECT_EQ(answered.text, app::to_json_text(answered.json));
  Json home = answered.json;
  // Cash: 1000 + 3000 + 4000 + 5000 (+ 6000 taken back by its void); transfer: 2000.
  EXPECT_EQ(home["cash"], (Json{{"cash", 13000}, {"expenses", 150}, {"receipts", 5}, {"transfer", 2000}}));
  ASSERT_EQ(home["recent_receipts"].size(), 5u);
  // The list is newest first: the void receipt leads and the fifth is the second receipt, so the
  // first one (1000) is pushed out.
  EXPECT_EQ(home["recent_receipts"][0]["id"], receipts[5]);
  EXPECT_EQ(home["recent_receipts"][0]["status"], "void");
  EXPECT_EQ(home["recent_receipts"][4]["id"], receipts[1]);

  // 23:10 UTC is the next day at the centre: that receipt is the next day's only one.
  c.set_today(kToday, 23, 10);
  const std::string late = c.pay(ahmad, 700);
  home = c.ok("home").json;
  ASSERT_EQ(home["recent_receipts"].size(), 1u);
  EXPECT_EQ(home["recent_receipts"][0]["id"], late);
  // The receipt count follows the centre's day too, so the earlier day's five no longer count.
  EXPECT_EQ(home["cash"]["receipts"], 1);
}

TEST(Home, AnEmptyDayAndAnAccountThatIsNotSignedIn) {
  ReportCenter c(kToday);
  // With nothing recorded, every money figure is zero and every list is empty, not missing.
  EXPECT_EQ(c.ok("home").json, (Json{{"cash", {{"cash", 0}, {"expenses", 0}, {"receipts", 0}, {"transfer", 0}}},
                                     {"dues", Json::array()},
                                     {"recent_receipts", Json::array()},
                                     {"sessions", Json::array()}}));
  // After logging out, home is refused with the sign-in message.
  ASSERT_TRUE(c.call("auth_logout").ok);
  Reply refused = c.call("home");
  EXPECT_EQ(refused.code(), "forbidden");
  EXPECT_EQ(refused.message(), "سجّل الدخول أولاً.");
}

}  // namespace
}  // namespace zuvo::test
