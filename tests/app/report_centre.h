// A centre for the report and dashboard tests: a fresh database driven through the dispatcher
// with a manager signed in and the clock pinned, and the steps that fill it with a month of
// business. Catalogue, students and finance go through their commands; groups, people,
// enrolments, payments, voids, refunds, adjustments and payouts go through the store operations
// their commands run (each in one journaled write transaction of the manager), so every row is
// journaled and every entry balanced.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/pay_rules.h"
#include "core/report_table.h"
#include "store/approval.h"
#include "store/credit_refunds.h"
#include "store/earning_adjustments.h"
#include "store/enrollment.h"
#include "store/group_save.h"
#include "store/instructors.h"
#include "store/payments.h"
#include "store/payouts.h"
#include "store/receipt_void.h"
#include "store/write_tx.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::test {

using app::Json;

// Drives one TestApp as the manager `boss`. Each helper that reads before it writes takes the
// store guard in an inner block and releases it before `write` takes its own, so the two guards
// are never held at once.
class ReportCentre {
 public:
  TestApp app;
  // Members are built in declaration order, so `app` exists before the manager account is added to
  // it, and both exist before the constructor body runs.
  std::string boss = add_staff(app, "boss", core::Role::manager, {.full_name = "مدير المركز"});

  explicit ReportCentre(std::string_view today = "2025-03-01") {
    // The clock is pinned before sign-in, so the session starts at the pinned time.
    set_today(today);
    sign_in_as(app, boss);
  }

  // Noon at the centre (10:00 UTC) of a business day, or another UTC time of it.
  void set_today(std::string_view date, std::int64_t hour_utc = 10, std::int64_t minute = 0) {
    // Milliseconds since the epoch: days times 86,400,000 plus hours and minutes. For example,
    // 12:07 UTC adds 43,200,000 + 420,000 = 43,620,000 ms to that day's midnight, which is 14:07
    // at the centre, given the noon-equals-10:00-UTC offset above.
    app.set_now_ms(core::day_number(*core::parse_date(date)) * 86'400'000 + hour_utc * 3'600'000 + minute * 60'000);
  }

  // `call` returns the reply unchecked, for tests that expect refusals.
  Reply call(std::string_view name, const Json& args = Json::object()) { return app.call(name, args); }
  // `ok` records a non-fatal failure with the reply text but still returns the reply, so the test
  // runs on.
  Reply ok(std::string_view name, const Json& args = Json::object()) {
    Reply reply = app.call(name, args);
    EXPECT_TRUE(reply.ok) << name << ": " << reply;
    return reply;
  }
  Json report(std::string_view kind, const Json& params = Json::object()) {
    // Returns the reply's JSON even when the call failed, so a failed report shows up as a failed
    // expectation.
    return ok("report_run", {{"kind", kind}, {"params", params}}).json;
  }

  // ---- through the commands
  std::string course(std::string_view name, std::string_view pricing = "fixed") {
    // Returns an empty id when the reply holds no "id".
    return ok("course_save", {{"input", {{"name", name}, {"pricing_type", pricing}, {"default_price", 100000}}}})
        .json.value("id", "");
  }
  std::string room(std::string_view name) {
    return ok("room_save", {{"input", {{"name", name}, {"capacity", 20}}}}).json.value("id", "");
  }
  std::string student(std::string_view name, std::string_view phone) {
    // The new id sits under "student", not at the top of the reply.
    return ok("student_create", {{"input", {{"full_name", name}, {"phone", phone}}}}).json["student"].value("id", "");
  }
  void opening(std::string_view account, std::int64_t amount, std::string_view date) {
    ok("opening_balance_set", {{"input", {{"money_account_id", account}, {"amount", amount}, {"date", date}}}});
  }
  void expense(std::int64_t amount, std::string_view date, std::string_view category = "ec-rent") {
    ok("expense_create", {{"input",
                           {{"category_id", category}, {"amount", amount}, {"method", "cash"},
                            {"money_account_id", "cash-main"}, {"date", date}}}});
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
  auto write(F&& steps) -> std::invoke_result_t<F, store::WriteTx&> {
    using Out = std::invoke_result_t<F, store::WriteTx&>;
    // The guard is held for the whole transaction, from begin to commit.
    auto guard = app.store();
    auto tx = store::begin_write(*guard, boss);
    // A failed begin is rewrapped in the steps' own result type, so callers see one error type.
    if (!tx) return Out(std::unexpected(tx.error()));
    auto done = steps(*tx);
    // When the steps fail, the function returns before commit, so nothing is committed.
    if (!done) return done;
    // A commit failure replaces the steps' success; `done` is returned only once the commit has
    // succeeded.
    if (auto committed = store::commit_write(std::move(*tx)); !committed) return Out(std::unexpected(committed.error()));
    return done;
  }

  std::string approval(std::string_view action) {
    auto guard = app.store();
    // Passes the manager's id for both of the first two parameters. On failure the function
    // returns an empty id after recording the error.
    auto id = store::record_approval(*guard, boss, boss, action, "موافقة المدير");
    EXPECT_TRUE(id) << id.error().display();
    return id.value_or("");
  }

  // A person paid a share of what the students of their groups pay (percent in basis points).
  std::string instructor(std::string_view name, std::string_view phone, std::int64_t percent_bp) {
    store::InstructorIn in;
    in.full_name = name;
    in.phone = phone;
    in.default_pay_rule.object = true;
    in.default_pay_rule.kind = "percent_collected";
    // Basis points: 2550 is 25.50%.
    in.default_pay_rule.percent_bp = percent_bp;
    return save_person(in);
  }
  std::string staff(std::string_view name, std::string_view phone, std::optional<std::string> job_title) {
    store::InstructorIn in;
    // A staff person gets no pay rule, only an optional job title.
    in.kind = "staff";
    in.full_name = name;
    in.phone = phone;
    in.job_title = std::move(job_title);
    return save_person(in);
  }

  struct Slot {
    std::int64_t weekday;
    std::string start, end, room_id;
  };
  std::string group(std::string_view course_id, std::string_view name, std::string_view pricing, std::int64_t price,
                    std::string_view instructor_id, std::vector<Slot> slots, std::string_view status = "open") {
    store::GroupIn in;
    in.course_id = course_id;
    in.name = name;
    in.pricing_type = pricing;
    in.price = core::Dirhams(price);
    in.capacity = 20;
    in.start_date = "2025-03-01";
    in.instructor_id = instructor_id;
    for (const Slot& slot : slots) in.slots.push_back({slot.weekday, slot.start, slot.end, slot.room_id});
    in.status = std::string(status);
    std::optional<store::GroupSaveRequest> request;
    {
      auto guard = app.store();
      auto checked = store::prepare_group_save(
          guard->conn, in, store::PayRuleIn{},
          [](std::string_view text) { return core::pay_rule_text(core::normalize_pay_rule(text)); },
          core::business_today());
      EXPECT_TRUE(checked) << checked.error().display();
      // On failure the function returns an empty id and writes nothing.
      if (!checked) return {};
      request = std::move(*checked);
    }
    auto saved = write([&](store::WriteTx& tx) { return store::save_group(tx, *request); });
    EXPECT_TRUE(saved) << saved.error().display();
    // The id comes from the prepared request, so it is known even if the save failed.
    return request->group_id;
  }

  std::string fee_item(std::string_view name, std::int64_t price) {
    // Ids are numbered per centre: fee-1, fee-2 and so on.
    std::string id = "fee-" + std::to_string(++fee_items_);
    auto added = write([&](store::WriteTx& tx) -> store::StoreResult<void> {
      // The journal entry carries the same name and price that the row gets.
      auto inserted = store::exec_journaled(tx, "INSERT INTO fee_item(id, name, default_price_dh) VALUES (?1, ?2, ?3)",
                                            {id, name, price}, "fee_item", id, store::JournalOp::Insert,
                                            {{"name", std::string(name)}, {"default_price_dh", price}});
      if (!inserted) return std::unexpected(inserted.error());
      return {};
    });
    EXPECT_TRUE(added) << added.error().display();
    return id;
  }

  std::optional<store::EnrollOutcome> enroll(const store::EnrollIn& in, std::optional<std::string> approval_id = {}) {
    std::optional<core::EnrollRequest> request;
    {
      auto guard = app.store();
      // The request is read against the business date of the pinned clock.
      auto read = store::read_enroll_request(guard->conn, in, core::business_today());
      EXPECT_TRUE(read) << read.error().display();
      if (!read) return std::nullopt;
      request = std::move(*read);
    }
    auto done = write([&](store::WriteTx& tx) {
      // The first payment, if any, is taken from the same input.
      return store::enroll_commit(tx, *request, store::first_payment_request(in), approval_id);
    });
    EXPECT_TRUE(done) << done.error().display();
    if (!done) return std::nullopt;
    return *done;
  }
  store::EnrollIn enrolment(std::string_view student_id, std::string_view group_id) {
    store::EnrollIn in;
    in.student_id = student_id;
    in.group_id = group_id;
    in.plan = "full";
    return in;
  }

  std::string pay(std::string_view student_id, std::int64_t amount, std::string_view method = "cash") {
    std::optional<std::string> ref;
    // Only transfers carry a reference, and it is always TR-7; other methods carry none.
    if (method == "transfer") ref = "TR-7";
    store::PaymentIn in{std::string(student_id), core::Dirhams(amount), std::string(method), ref};
    auto paid = write([&](store::WriteTx& tx) { return store::commit_payment(tx, in); });
    EXPECT_TRUE(paid) << paid.error().display();
    // Returns an empty id when the payment failed.
    return paid ? paid->payment_id : std::string();
  }
  void void_receipt(std::string_view payment_id, std::string_view reason = "خطأ في المبلغ") {
    // The approval is recorded under its own guard before the transaction opens, so its id can be
    // passed in.
    const std::string approval_id = approval("receipt.void");
    auto voided = write([&](store::WriteTx& tx) {
      return store::void_receipt(tx, store::ReceiptVoid{std::string(payment_id), std::string(reason), approval_id});
    });
    EXPECT_TRUE(voided) << voided.error().display();
  }
  void refund_credit(std::string_view student_id, std::int64_t amount) {
    const std::string approval_id = approval("credit.refund");
    // The refund is always paid in cash, with a fixed reason.
    store::CreditRefundIn in{std::string(student_id), core::Dirhams(amount), "cash", std::nullopt, "ترك الدورة"};
    auto refunded = write([&](store::WriteTx& tx) { return store::refund_student_credit(tx, approval_id, in); });
    EXPECT_TRUE(refunded) << refunded.error().display();
  }
  void adjust(std::string_view person_id, std::int64_t amount, std::string_view reason) {
    std::optional<store::Adjustment> adjustment;
    {
      auto guard = app.store();
      auto checked = store::prepare_adjustment(guard->conn,
                                               store::AdjustIn{std::string(person_id), core::Dirhams(amount),
                                                               std::string(reason)},
                                               core::business_today());
      // ASSERT in a void method returns from `adjust` itself, so nothing is posted after a failed
      // check.
      ASSERT_TRUE(checked) << checked.error().display();
      adjustment = std::move(*checked);
    }
    auto posted = write([&](store::WriteTx& tx) { return store::post_adjustment(tx, *adjustment); });
    EXPECT_TRUE(posted) << posted.error().display();
  }
  void payout(std::string_view person_id, std::int64_t amount) {
    std::optional<store::PayoutRequest> request;
    {
      auto guard = app.store();
      auto checked = store::prepare_payout(
          guard->conn, store::PayoutIn{std::string(person_id), core::Dirhams(amount), "cash", std::nullopt, std::nullopt},
          boss, core::business_today());
      // As in `adjust`, a failed check returns before any payout is written.
      ASSERT_TRUE(checked) << checked.error().display();
      request = std::move(*checked);
    }
    auto created = write([&](store::WriteTx& tx) -> store::StoreResult<void> { return store::create_payout(tx, *request); });
    EXPECT_TRUE(created) << created.error().display();
  }

  // ---- what the ledger and the dues screens say
  std::int64_t ledger_balance(std::string_view condition_sql) {
    // Debits minus credits over the matching lines, for example `l.account_id = …`; coalesce
    // yields 0 when no line matches. The condition is pasted into the SQL as given.
    return app.count("SELECT coalesce(sum(l.debit_dh - l.credit_dh), 0) FROM journal_line l WHERE " +
                     std::string(condition_sql));
  }

 private:
  std::string save_person(const store::InstructorIn& in) {
    std::optional<store::InstructorSave> save;
    {
      auto guard = app.store();
      auto checked = store::prepare_instructor_save(guard->conn, in);
      // On failure the function returns an empty id and saves nothing.
      EXPECT_TRUE(checked) << checked.error().display();
      if (!checked) return {};
      save = std::move(*checked);
    }
    auto saved = write([&](store::WriteTx& tx) { return store::save_instructor(tx, *save, core::business_today()); });
    EXPECT_TRUE(saved) << saved.error().display();
    // The id is assigned by the prepare step, not by the save.
    return save->person_id;
  }
  // Counts fee items added through this centre, for their ids.
  int fee_items_ = 0;
};

// Every note that holds a figure against the ledger says that they agree.
inline void expect_ledger_agrees(const Json& table) {
  int checks = 0;
  for (const Json& note : table["notes"]) {
    const std::string text = note.get<std::string>();
    // Only notes that quote a ledger figure are checked; other notes are skipped.
    if (text.find("دفتر الأستاذ (") == std::string::npos) continue;
    ++checks;
    // A checked note must open with the agreement phrase, so a note that reports a difference
    // fails here.
    EXPECT_TRUE(text.starts_with("يطابق دفتر الأستاذ")) << table["kind"] << ": " << text;
  }
  // At least one note must compare with the ledger, so a report that dropped its check fails.
  EXPECT_GT(checks, 0) << table["kind"] << " has no ledger check";
}

// The cell of the first row whose `key` cell equals `value`.
inline Json row_where(const Json& table, std::string_view key, const Json& value) {
  for (const Json& row : table["rows"]) {
    // Returns the whole row of the first match; later rows with the same value are never seen.
    if (row[std::string(key)] == value) return row;
  }
  ADD_FAILURE() << table["kind"] << " has no row with " << key << " = " << value;
  // After recording the failure, it returns an empty object rather than stopping the test.
  return Json::object();
}

}  // namespace zuvo::test
