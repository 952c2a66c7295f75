// A centre for the class-group command tests: a fresh database driven through the dispatcher, the
// clock pinned to Tuesday 2026-03-10 at noon on the centre's clock, an admin signed in (a manager
// and a front-desk account beside), a course, two rooms and two instructors, and helpers for the
// group input, fixture rows and refusals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "store/store.h"
#include "tests/support/group_rows.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::test {

using app::Json;

// 2026-03-10T10:00:00Z: 12:00 of Tuesday 2026-03-10 on the centre's clock.
inline constexpr std::int64_t kTuesdayNoon = 1'773'136'800'000;

class ClassGroupCenter : public testing::Test {
 protected:
  // Writes fixture rows straight into the database (the lock is released before the next call).
  template <class F>
  auto rows(F&& write) {
    return app.with_rows<GroupRows>(std::forward<F>(write));
  }
  void SetUp() override {
    app.set_now_ms(kTuesdayNoon);
    sign_in_as(app, admin);
    rows([&](GroupRows& r) {
      course = r.course("برمجة");
      hall = r.room("القاعة 1");
      lab = r.room("Lab 1");
      salem = r.instructor("سالم");
      huda = r.instructor("هدى");
    });
  }

  std::string open_group(std::string_view name, std::string_view start_date, std::string_view status = "open",
                         std::optional<std::string> instructor = std::nullopt) {
    return rows([&](GroupRows& r) {
      return r.group({.course_id = course,
                      .name = std::string(name),
                      .status = std::string(status),
                      .start_date = std::string(start_date),
                      .instructor_id = instructor});
    });
  }

  static Json slot(std::int64_t weekday, std::string_view start, std::string_view end, std::string_view room) {
    return {{"weekday", weekday}, {"start", start}, {"end", end}, {"room_id", room}};
  }
  // A new open-ended group on Sundays 10:00-12:00 in the hall from Sunday 2026-03-01, taught by Salem.
  Json group_input() const {
    return {{"course_id", course},     {"name", " المسائية "},
            {"pricing_type", "fixed"}, {"price", 250000},
            {"capacity", 20},          {"start_date", "2026-03-01"},
            {"instructor_id", salem},  {"slots", Json::array({slot(0, "10:00", "12:00", hall)})}};
  }
  Reply save(const Json& input) { return app.call("group_save", {{"input", input}}); }
  Reply set_status(std::string_view id, std::string_view status, const Json& reason = nullptr) {
    return app.call("group_set_status", {{"id", id}, {"status", status}, {"reason", reason}});
  }
  // "date start status" of every session of the group, in date and start order.
  std::vector<std::string> sessions_of(std::string_view group_id) {
    return app.texts(
        "SELECT date || ' ' || start_time || ' ' || status FROM session WHERE group_id = ?1 ORDER BY date, start_time",
        {group_id});
  }

  TestApp app;
  std::string boss = add_staff(app, "boss", core::Role::manager);
  std::string admin = add_staff(app, "admin", core::Role::admin);
  std::string desk = add_staff(app, "desk", core::Role::receptionist);
  std::string course, hall, lab, salem, huda;
};

}  // namespace zuvo::test
