// A centre for the report and dashboard tests: a fresh database driven through the dispatcher
// with a manager signed in and the clock pinned, and the steps that fill it with a month of
// business, each through its command (catalogue, students, people, class groups, enrolments,
// payments, voids, refunds, adjustments, payouts and finance). Fee items, which no command
// makes, are written in one journaled write transaction of the manager; so every row is journaled
// and every entry balanced.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/enroll/records.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/report_table.h"
#include "store/connection.h"
#include "store/enroll/enrollment.h"
#include "store/journal_fields.h"
#include "store/write_tx.h"
#include "tests/support/committed_write.h"
#include "tests/support/record_tree.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::test {

using app::Json;

class ReportCenter {
 public:
  TestApp app;
  std::string boss = add_staff(app, "boss", core::Role::manager, {.full_name = "مدير المركز"});

  explicit ReportCenter(std::string_view today = "2025-03-01") {
    set_today(today);
    sign_in_as(app, boss);
  }

  // Noon at the centre (10:00 UTC) of a business day, or another UTC time of it.
  void set_today(std::string_view date, std::int64_t hour_utc = 10, std::int64_t minute = 0) {
    app.set_now_ms(core::day_number(*core::parse_date(date)) * 86'400'000 + hour_utc * 3'600'000 + minute * 60'000);
  }

  Reply call(std::string_view name, const Json& args = Json::object()) { return app.call(name, args); }
  Reply ok(std::string_view name, const Json& args = Json::object()) {
    Reply reply = app.call(name, args);
    EXPECT_TRUE(reply.ok) << name << ": " << reply;
    return reply;
  }
  Json report(std::string_view kind, const Json& params = Json::object()) {
    return ok("report_run", {{"kind", kind}, {"params", params}}).json;
  }

  // ---- through the commands
  std::string course(std::string_view name, std::string_view pricing = "fixed") {
    return ok("course_save", {{"input", {{"name", name}, {"pricing_type", pricing}, {"default_price", 100000}}}})
        .json.value("id", "");
  }
  std::string room(std::string_view name) {
    return ok("room_save", {{"input", {{"name", name}, {"capacity", 20}}}}).json.value("id", "");
  }
  std::string student(std::string_view name, std::string_view phone) {
    return ok("student_create", {{"input", {{"full_name", name}, {"phone", phone}}}}).json["student"].value("id", "");
  }
  void opening(std::string_view account, std::int64_t amount, std::string_view date) {
    ok("opening_balance_set", {{"input", {{"money_account_id", account}, {"amount", amount}, {"date", date}}}});
  }
  void expense(std::int64_t amount, std::string_view date, std::string_view category = "ec-rent") {
    ok("expense_create", {{"input",
                           {{"category_id", category},
                            {"amount", amount},
                            {"method", "cash"},
                            {"money_account_id", "cash-main"},
                            {"date", date}}}});
  }
  void transfer(std::string_view from, std::string_view to, std::int64_t amount, std::string_view date) {
    ok("transfer_create",
       {{"input", {{"from_account_id", from}, {"to_account_id", to}, {"amount", amount}, {"date", date}}}});
  }
  void close_cash(std::string_view date, std::int64_t counted) {
    ok("cash_close_commit",
       {{"date", date}, {"counted", counted}, {"note", "عدّ آخر اليوم"}, {"money_account_id", "cash-main"}});
  }
  void lock_through(std::string_view date) { ok("period_lock_through", {{"through", date}}); }

  // ---- through the store operations of commands built elsewhere
  template <class F>
  auto write(F&& steps) {
    auto guard = app.store();
    return write_committed(*guard, boss, std::forward<F>(steps));
  }

  // A person paid a share of what the students of their groups pay (percent in basis points).
  std::string instructor(std::string_view name, std::string_view phone, std::int64_t percent_bp) {
    return ok("instructor_save",
              {{"input",
                {{"full_name", name},
                 {"phone", phone},
                 {"default_pay_rule", {{"kind", "percent_collected"}, {"percent_bp", percent_bp}}}}}})
        .json.value("id", "");
  }
  std::string staff(std::string_view name, std::string_view phone, std::optional<std::string> job_title) {
    Json input = {{"kind", "staff"}, {"full_name", name}, {"phone", phone}};
    if (job_title) input["job_title"] = *job_title;
    return ok("instructor_save", {{"input", input}}).json.value("id", "");
  }

  struct Slot {
    std::int64_t weekday;
    std::string start, end, room_id;
  };
  std::string group(std::string_view course_id, std::string_view name, std::string_view pricing, std::int64_t price,
                    std::string_view instructor_id, std::vector<Slot> slots, std::string_view status = "open") {
    Json slot_list = Json::array();
    for (const Slot& slot : slots) {
      slot_list.push_back(
          {{"weekday", slot.weekday}, {"start", slot.start}, {"end", slot.end}, {"room_id", slot.room_id}});
    }
    return ok("group_save", {{"input",
                              {{"course_id", course_id},
                               {"name", name},
                               {"pricing_type", pricing},
                               {"price", price},
                               {"capacity", 20},
                               {"start_date", "2025-03-01"},
                               {"instructor_id", instructor_id},
                               {"slots", slot_list},
                               {"status", status}}}})
        .json.value("id", "");
  }

  std::string fee_item(std::string_view name, std::int64_t price) {
    std::string id = "fee-" + std::to_string(++fee_items_);
    auto added = write([&](store::WriteTx& tx) -> store::StoreResult<void> {
      auto inserted = store::exec_journaled(tx, "INSERT INTO fee_item(id, name, default_price_dh) VALUES (?1, ?2, ?3)",
                                            {id, name, price}, "fee_item", id, store::JournalOp::Insert,
                                            {{"name", std::string(name)}, {"default_price_dh", price}});
      if (!inserted) return std::unexpected(inserted.error());
      return {};
    });
    EXPECT_TRUE(added) << added.error().display();
    return id;
  }

  // Enrols as the manager, who approves a discount in his own name; gives the first payment's
  // receipt id ("" without one).
  std::string enroll(const store::EnrollIn& in) {
    Json done = ok("enroll_commit", {{"input", test::tree_of<Json>(in)}}).json;
    return done.contains("receipt") && done["receipt"].is_object() ? done["receipt"].value("id", "") : std::string();
  }
  store::EnrollIn enrollment(std::string_view student_id, std::string_view group_id) {
    store::EnrollIn in;
    in.student_id = student_id;
    in.group_id = group_id;
    in.plan = "full";
    return in;
  }

  std::string pay(std::string_view student_id, std::int64_t amount, std::string_view method = "cash") {
    Json input = {{"student_id", student_id}, {"amount", amount}, {"method", method}};
    if (method == "transfer") input["transfer_ref"] = "TR-7";
    return ok("payment_commit", {{"input", input}}).json.value("id", "");
  }
  void void_receipt(std::string_view payment_id, std::string_view reason = "خطأ في المبلغ") {
    ok("receipt_void",
       {{"id", payment_id},
        {"approval", {{"manager_username", "boss"}, {"manager_password", kStaffPassword}, {"reason", reason}}}});
  }
  void refund_credit(std::string_view student_id, std::int64_t amount) {
    ok("credit_refund",
       {{"input", {{"student_id", student_id}, {"amount", amount}, {"method", "cash"}, {"reason", "ترك الدورة"}}}});
  }
  void adjust(std::string_view person_id, std::int64_t amount, std::string_view reason) {
    ok("earning_adjust", {{"input", {{"instructor_id", person_id}, {"amount", amount}, {"reason", reason}}}});
  }
  void payout(std::string_view person_id, std::int64_t amount) {
    ok("payout_create", {{"input", {{"instructor_id", person_id}, {"amount", amount}, {"method", "cash"}}}});
  }

  // ---- what the ledger and the dues screens say
  std::int64_t ledger_balance(std::string_view condition_sql) {
    return app.count("SELECT coalesce(sum(l.debit_dh - l.credit_dh), 0) FROM journal_line l WHERE " +
                     std::string(condition_sql));
  }

 private:
  int fee_items_ = 0;
};

// Every note that holds a figure against the ledger says that they agree.
inline void expect_ledger_agrees(const Json& table) {
  int checks = 0;
  for (const Json& note : table["notes"]) {
    const std::string text = note.get<std::string>();
    if (text.find("دفتر الأستاذ (") == std::string::npos) continue;
    ++checks;
    EXPECT_TRUE(text.starts_with("يطابق دفتر الأستاذ")) << table["kind"] << ": " << text;
  }
  EXPECT_GT(checks, 0) << table["kind"] << " has no ledger check";
}

// The cell of the first row whose `key` cell equals `value`.
inline Json row_where(const Json& table, std::string_view key, const Json& value) {
  for (const Json& row : table["rows"]) {
    if (row[std::string(key)] == value) return row;
  }
  ADD_FAILURE() << table["kind"] << " has no row with " << key << " = " << value;
  return Json::object();
}

}  // namespace zuvo::test
