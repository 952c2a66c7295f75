// Fixture rows for the class-group tests, written straight into a connection: courses, rooms,
// instructors, groups with their slots, sessions and enrollments, each with the columns a test
// names and plain defaults for the rest; and the group input the store tests send.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/calendar.h"
#include "core/ids.h"
#include "store/class_groups/input.h"
#include "store/connection.h"
#include "tests/support/raw_rows.h"
#include "tests/support/test_system.h"

namespace zuvo::test {

// Uses `value()`, so text that does not parse as a date throws instead of giving a date.
inline core::CalendarDate day(std::string_view text) { return core::parse_date(text).value(); }

// A new fixed-price group " المسائية " of the course and instructor given (250000, 20 places) from
// Sunday 2026-03-01, open-ended, meeting at `slots`.
inline store::GroupIn evening_group(std::string course_id, std::string instructor_id,
                                    std::vector<store::SlotIn> slots) {
  store::GroupIn in;
  in.course_id = std::move(course_id);
  in.name = " المسائية ";
  in.pricing_type = "fixed";
  in.price = core::Dirhams(250000);
  in.capacity = 20;
  in.start_date = "2026-03-01";
  in.instructor_id = std::move(instructor_id);
  in.slots = std::move(slots);
  return in;
}

// Each insert below leaves ?1 for the new row's id and fills ?2 onward with the values passed, in
// order; its result is then used as that new row's id.
class GroupRows : public RawRows {
 public:
  using RawRows::RawRows;

  std::string course(std::string_view name, std::string_view status = "active") {
    // Courses are always fixed-price with a default price of 0, whatever the test needs of them.
    return insert(
        "INSERT INTO course(id, name, pricing_type, default_price_dh, status, created_at) "
        "VALUES (?1, ?2, 'fixed', 0, ?3, ?4)",
        name, status, kAt);
  }
  std::string room(std::string_view name, std::string_view status = "active") {
    // Every room holds 10, so capacity tests that need another size must write their own row.
    return insert("INSERT INTO room(id, name, capacity, status) VALUES (?1, ?2, 10, ?3)", name, status);
  }
  std::string instructor(std::string_view name, std::string_view status = "active",
                         std::string_view kind = "instructor") {
    return insert("INSERT INTO instructor(id, full_name, status, kind) VALUES (?1, ?2, ?3, ?4)", name, status, kind);
  }

  // Defaults for a class-group row; a test sets only the fields it cares about, and `course_id`
  // has no default.
  struct Group {
    std::string course_id;
    std::string name = "المسائية";
    std::string status = "open";
    std::string start_date = "2026-01-01";
    std::optional<std::string> end_date;
    std::optional<std::string> instructor_id;
    std::string pricing_type = "fixed";
    std::int64_t capacity = 20;
    std::optional<std::string> pay_rule;
  };
  std::string group(const Group& g) {
    // The price is always 100000 whatever `pricing_type` says, and `end_date`, `instructor_id` and
    // `pay_rule` pass through as given.
    return insert(
        "INSERT INTO class_group(id, course_id, name, pricing_type, price_dh, capacity, start_date, end_date, status, "
        "instructor_id, pay_rule, created_at) VALUES (?1, ?2, ?3, ?4, 100000, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        g.course_id, g.name, g.pricing_type, g.capacity, g.start_date, g.end_date, g.status, g.instructor_id,
        g.pay_rule, kAt);
  }
  std::string slot(std::string_view group_id, std::int64_t weekday, std::string_view start, std::string_view end,
                   std::optional<std::string> room_id) {
    return insert(
        "INSERT INTO schedule_slot(id, group_id, weekday, start_time, end_time, room_id) VALUES (?1, ?2, ?3, ?4, ?5, "
        "?6)",
        group_id, weekday, start, end, room_id);
  }
  std::string session(std::string_view group_id, std::string_view date, std::string_view start, std::string_view end,
                      std::optional<std::string> room_id, std::string_view status = "scheduled") {
    // Minutes are fixed at 60 and are not derived from `start` and `end`, so a session from 10:00
    // to 12:00 still records 60.
    return insert(
        "INSERT INTO session(id, group_id, date, start_time, end_time, room_id, status, minutes, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 60, ?8)",
        group_id, date, start, end, room_id, status, kAt);
  }
  std::string student() {
    // Student numbers come from `students_`, so one fixture object gives 1001, 1002 and so on,
    // each unique within it.
    return insert(
        "INSERT INTO student(id, student_no, full_name, phone, created_at, updated_at) VALUES (?1, ?2, 'طالب', "
        "'+218912345678', ?3, ?3)",
        ++students_, kAt);
  }
  std::string enrollment(std::string_view group_id, std::string_view status = "active",
                         std::string_view pricing = "fixed", std::string_view enrolled_on = "2026-01-01") {
    // Each call makes a fresh student, so two enrollments in the same group never share a student;
    // the list price is 0.
    return insert(
        "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, status, enrolled_on, "
        "created_at) VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6, ?7)",
        student(), group_id, pricing, status, enrolled_on, kAt);
  }
  // A monthly charge of the enrollment for the month (YYYY-MM), on a bare journal entry.
  void monthly_charge(std::string_view enrollment_id, std::string_view period_month) {
    // Entry numbers count up from 1 per fixture object; the business date is always 2026-01-01 and
    // the entry is marked sealed but carries no journal lines.
    const std::string entry = insert(
        "INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at, sealed) VALUES (?1, ?2, "
        "'2026-01-01', 'charge', ?3, 1)",
        ++entries_, kAt);
    // The charge takes its student from the enrollment row; if no enrollment has that id, the
    // SELECT yields nothing and no charge is written.
    insert(
        "INSERT INTO charge(id, student_id, enrollment_id, kind, period_month, label_ar, gross_dh, net_dh, "
        "journal_entry_id, created_at) SELECT ?1, student_id, id, 'monthly', ?3, 'شهر', 0, 0, ?4, ?5 "
        "FROM enrollment WHERE id = ?2",
        enrollment_id, period_month, entry, kAt);
  }

 private:
  // Shared creation time for every row this fixture writes.
  static constexpr std::string_view kAt = "2026-01-01T08:00:00.000Z";

  // Starts at 1000 so that the first student written gets number 1001.
  std::int64_t students_ = 1000;
  std::int64_t entries_ = 0;
};

}  // namespace zuvo::test
