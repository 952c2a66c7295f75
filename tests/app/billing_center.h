// A centre for the enrolment and payment command tests: a fresh database driven through the
// dispatcher, the clock pinned to a business day, a manager, a receptionist and an accountant,
// catalogue rows the commands only read (groups, fee items, discount types, instructors) written
// with SQL, and short helpers for enrolling, paying and reading the books.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatch/json.h"
#include "core/ids.h"
#include "store/connection.h"
#include "store/store.h"
#include "tests/support/books_checks.h"
#include "tests/support/center_app.h"
#include "tests/support/ledger_invariants.h"
#include "tests/support/school_rows.h"

namespace zuvo::test {

struct GroupRow {
  std::string name = "المسائية";
  std::int64_t price_dh = 100000;
  std::string pricing = "fixed";
  std::int64_t capacity = 20;
  std::string status = "open";
  std::optional<std::string> end_date;
  std::optional<std::string> instructor_id;
  std::optional<std::string> pay_rule;
};

struct BillingCenter : CenterApp {
  // Rows the commands only read; `group` and `instructor` below are this centre's own.
  SchoolRows rows{app.store()->conn};
  std::string boss = add_staff(app, "boss", core::Role::manager, {.full_name = "مدير المركز"});
  std::string desk = add_staff(app, "desk", core::Role::receptionist, {.full_name = "موظف الاستقبال"});
  std::string accountant = add_staff(app, "acc", core::Role::accountant, {.full_name = "المحاسب"});
  std::string course = rows.insert(
      "INSERT INTO course(id, name, pricing_type, default_price_dh, created_at) "
      "VALUES (?1, 'إنجليزي', 'fixed', 0, 't')");

  explicit BillingCenter(std::string_view today = "2025-03-10") {
    set_today(today);
    sign_in_as(app, boss);
  }

  // ---- rows the commands only read
  std::string group(const GroupRow& g = {}) {
    return rows.insert(
        "INSERT INTO class_group(id, course_id, name, pricing_type, price_dh, capacity, start_date, end_date, status, "
        "instructor_id, pay_rule, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '2025-01-01', ?7, ?8, ?9, ?10, 't')",
        course, g.name, g.pricing, g.price_dh, g.capacity, g.end_date, g.status, g.instructor_id, g.pay_rule);
  }
  std::string monthly_group(std::int64_t price_dh, std::string name = "الشهرية") {
    return group({.name = std::move(name), .price_dh = price_dh, .pricing = "monthly"});
  }
  std::string instructor(std::string_view rule) {
    return rows.insert("INSERT INTO instructor(id, full_name, default_pay_rule) VALUES (?1, 'سالم المدرّب', ?2)", rule);
  }

  // ---- commands
  // A group made through group_save, meeting weekly on `weekday` (groups on other days never
  // clash) in a room with an instructor who earns nothing, so that later saves can change it as
  // the page does. Gives the input with the group's id, ready to be sent again.
  Json saved_group(std::int64_t price_dh, std::string_view pricing, std::string_view name, int weekday = 0) {
    if (room_.empty()) {
      room_ = rows.insert("INSERT INTO room(id, name, capacity) VALUES (?1, 'القاعة', 30)");
      teacher_ = instructor("{}");
    }
    Json input = {{"course_id", course},
                  {"name", name},
                  {"pricing_type", pricing},
                  {"price", price_dh},
                  {"capacity", 20},
                  {"start_date", "2025-01-01"},
                  {"instructor_id", teacher_},
                  {"status", "open"},
                  {"slots", {{{"weekday", weekday}, {"start", "16:00"}, {"end", "18:00"}, {"room_id", room_}}}}};
    input["id"] = ok("group_save", {{"input", input}}).json["id"];
    return input;
  }
  // Saves the group again at another price.
  Reply reprice(Json& group_input, std::int64_t price_dh) {
    group_input["price"] = price_dh;
    return call("group_save", {{"input", group_input}});
  }
  std::string student(std::string_view name = "سارة علي") {
    static int phone = 0;
    const std::string number = "09" + std::to_string(11000000 + ++phone);
    Reply reply = ok("student_create", {{"input", {{"full_name", name}, {"phone", number}}}});
    return reply.json["student"].value("id", "");
  }
  static Json enrollment(std::string_view student_id, std::string_view group_id) {
    return {{"student_id", student_id}, {"group_id", group_id}, {"plan", "full"}};
  }
  Reply enroll(const Json& input, std::optional<Json> approval = std::nullopt) {
    Json args = {{"input", input}};
    if (approval) args["approval"] = *approval;
    return call("enroll_commit", args);
  }
  // Enrols the student and gives the enrolment's id.
  std::string enrolled(const Json& input) { return enroll(input).json["enrollment"].value("id", ""); }
  Reply pay(std::string_view student_id, std::int64_t amount, std::string_view method = "cash",
            std::optional<std::string> transfer_ref = std::nullopt) {
    Json input = {{"student_id", student_id}, {"amount", amount}, {"method", method}};
    if (transfer_ref) input["transfer_ref"] = *transfer_ref;
    return call("payment_commit", {{"input", input}});
  }
  Json manager_approval(std::string_view reason = "موافقة") const {
    return {{"manager_username", "boss"}, {"manager_password", kStaffPassword}, {"reason", reason}};
  }

  // ---- what the books hold
  std::int64_t count(std::string_view sql, store::Params params = {}) { return app.count(sql, params); }
  std::vector<std::string> texts(std::string_view sql, store::Params params = {}) { return app.texts(sql, params); }
  std::int64_t credit(std::string_view student_id) {
    return count(
        "SELECT coalesce(sum(credit_dh - debit_dh), 0) FROM journal_line WHERE account_code = 2200 "
        "AND student_id = ?1",
        {student_id});
  }
  std::int64_t open_dues(std::string_view student_id) {
    return count("SELECT coalesce(sum(amount_dh - paid_dh), 0) FROM installment_status WHERE student_id = ?1",
                 {student_id});
  }
  // "account debit credit" per line of one entry, in line order.
  std::vector<std::string> entry_lines(std::string_view entry_id) { return texts(kEntryLines, {entry_id}); }
  // The ledger invariants every suite asks, and 1300 equal to the open instalments.
  void expect_books_balance() {
    EXPECT_EQ(broken_ledger_invariants(app.store()->conn), std::vector<std::string>{});
    EXPECT_EQ(count("SELECT coalesce(sum(debit_dh - credit_dh), 0) FROM journal_line WHERE account_code = 1300"),
              count(kOpenDues));
  }

 private:
  std::string room_;
  std::string teacher_;
};

}  // namespace zuvo::test
