// A fresh database for the billing store tests: a pinned clock, a manager with an approval on
// record, fixture rows (groups, students, fee items, discount types, freezes, locks) written with
// SQL, one road into a committed write transaction, and the ledger checks every test can end with.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/ids.h"
#include "store/connection.h"
#include "store/enroll/enrollment.h"
#include "store/payments/payments.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/books_checks.h"
#include "tests/support/committed_write.h"
#include "tests/support/ledger_invariants.h"
#include "tests/support/money.h"
#include "tests/support/school_rows.h"
#include "tests/support/test_store.h"
#include "tests/support/test_system.h"

namespace zuvo::test {

// 08:00 UTC (10:00 at the centre) on a day, or another UTC hour.
inline std::int64_t instant_ms(std::int32_t y, std::uint8_t m, std::uint8_t d, std::int64_t hour_utc = 8,
                               std::int64_t minute = 0) {
  return core::day_number(*core::make_date(y, m, d)) * 86'400'000 + hour_utc * 3'600'000 + minute * 60'000;
}

inline core::CalendarDate day(std::int32_t y, std::uint8_t m, std::uint8_t d) { return *core::make_date(y, m, d); }

class BillingTest : public testing::Test {
 protected:
  void SetUp() override {
    set_clock(2025, 3, 10);
    exec(
        "INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at) "
        "VALUES ('boss', 'المدير', 'boss', 'x', 'manager', 't', 't')");
    approval = new_approval();
    course = rows.course("إنجليزي");
  }
  void TearDown() override { machine().unpin_clock(); }

  void set_clock(std::int32_t y, std::uint8_t m, std::uint8_t d, std::int64_t hour_utc = 8, std::int64_t minute = 0) {
    machine().pin_clock_ms(instant_ms(y, m, d, hour_utc, minute));
  }

  void exec(std::string_view sql, store::Params params = {}) { rows.exec(sql, params); }
  std::int64_t count(std::string_view sql, store::Params params = {}) {
    return db.store.conn.query_int(sql, params).value();
  }
  std::vector<std::string> texts(std::string_view sql, store::Params params = {}) {
    return db.store.conn.query_text_list(sql, params).value();
  }

  std::string new_approval() {
    std::string id = core::new_id();
    exec(
        "INSERT INTO approval(id, action_key, requested_by, approved_by, reason, at) "
        "VALUES (?1, 'discount.grant', 'boss', 'boss', 'موافقة', 't')",
        {id});
    return id;
  }

  std::string group(std::string_view name, std::int64_t price_dh, std::string_view pricing = "fixed",
                    std::int64_t capacity = 20, std::string_view status = "open",
                    std::optional<std::string> end_date = std::nullopt) {
    std::string id = core::new_id();
    exec(
        "INSERT INTO class_group(id, course_id, name, pricing_type, price_dh, capacity, start_date, end_date, status, "
        "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '2025-01-01', ?7, ?8, 't')",
        {id, course, name, pricing, price_dh, capacity, end_date, status});
    return id;
  }
  std::string student(std::string_view name) { return rows.student(name, "+218911234567", ++students_); }
  void freeze(std::string_view enrollment_id, std::string_view from, std::optional<std::string> to = std::nullopt) {
    exec("INSERT INTO enrollment_freeze(id, enrollment_id, from_date, to_date) VALUES (?1, ?2, ?3, ?4)",
         {core::new_id(), enrollment_id, from, to});
  }

  // Runs `step` in one write transaction of the manager and commits it when it succeeds; a
  // failure leaves the transaction to roll back.
  template <class F>
  auto write(F&& step) {
    return write_committed(db.store, std::string("boss"), std::forward<F>(step));
  }

  store::EnrollIn enroll_in(std::string_view student_id, std::string_view group_id) {
    store::EnrollIn in;
    in.student_id = student_id;
    in.group_id = group_id;
    in.plan = "full";
    return in;
  }
  store::StoreResult<store::EnrollOutcome> enroll(const store::EnrollIn& in,
                                                  std::optional<std::string> approval_id = std::nullopt) {
    auto request = store::read_enroll_request(db.store.conn, in, core::business_today());
    if (!request) return std::unexpected(request.error());
    return write([&](store::WriteTx& tx) {
      return store::enroll_commit(tx, *request, store::first_payment_request(in), approval_id);
    });
  }
  store::StoreResult<store::PaymentOutcome> pay(std::string_view student_id, std::int64_t amount,
                                                std::string method = "cash",
                                                std::optional<std::string> transfer_ref = std::nullopt) {
    store::PaymentIn in{std::string(student_id), core::Dirhams(amount), std::move(method), std::move(transfer_ref)};
    return write([&](store::WriteTx& tx) { return store::commit_payment(tx, in); });
  }

  // What the student still owes on every instalment, and the advance credit held.
  std::int64_t open_dues(std::string_view student_id) {
    return count("SELECT coalesce(sum(amount_dh - paid_dh), 0) FROM installment_status WHERE student_id = ?1",
                 {student_id});
  }
  std::int64_t credit(std::string_view student_id) {
    return count(
        "SELECT coalesce(sum(credit_dh - debit_dh), 0) FROM journal_line WHERE account_code = 2200 "
        "AND student_id = ?1",
        {student_id});
  }
  std::int64_t balance_of(int account) {
    return count("SELECT coalesce(sum(debit_dh - credit_dh), 0) FROM journal_line WHERE account_code = ?1", {account});
  }
  // The journal's lines of one entry as "account debit credit" texts, in line order.
  std::vector<std::string> entry_lines(std::string_view entry_id) { return texts(kEntryLines, {entry_id}); }

  // The ledger invariants every suite asks, and what students owe on 1300 equal to their open
  // instalments.
  void expect_books_balance() {
    EXPECT_EQ(broken_ledger_invariants(db.store.conn), std::vector<std::string>{});
    EXPECT_EQ(balance_of(1300), count(kOpenDues));
  }

  TestStore db;
  SchoolRows rows{db.store.conn};
  std::string approval;
  std::string course;

 private:
  std::int64_t students_ = 1000;
};

}  // namespace zuvo::test
