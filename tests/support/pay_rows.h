// Raw rows that instructor pay reads (people, courses, class groups with their rules, sessions,
// students, enrolments, charges, instalments, payments with their allocations and receipts,
// credit applications, period locks, staff users), written straight into a connection with SQL
// so pay can be tested while groups and billing are built elsewhere. Journal entries the rows
// point at are empty sealed placeholders, so later write transactions still pass their checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ids.h"
#include "store/connection.h"
#include "tests/support/raw_rows.h"

namespace zuvo::test {

// Defaults describe an open group with no instructor and no rule of its own; tests set only the
// fields they need.
struct GroupShape {
  std::optional<std::string> instructor_id;
  std::string status = "open";
  std::string start_date = "2025-01-01";
  std::optional<std::string> end_date;
  std::optional<std::string> pay_rule;  // the group's own rule text
  std::optional<std::string> pay_rule_set_at;
  std::string name = "المجموعة أ";
};

// By default an active instructor whose default pay rule is an empty JSON object, with no salary
// or job title.
struct PersonShape {
  std::string full_name = "سالم المدرّب";
  std::string kind = "instructor";
  std::string default_pay_rule = "{}";
  std::optional<std::int64_t> salary_dh;
  std::optional<std::string> salary_start;
  std::optional<std::string> salary_set_at;
  std::string status = "active";
  std::optional<std::string> job_title;
};

// Each method writes one row through RawRows::insert, which binds a fresh id as ?1 and returns it;
// the counters give per-fixture sequence numbers, starting again at 1 in every new PayRows.
class PayRows : public RawRows {
 public:
  using RawRows::RawRows;

  // Arguments follow the placeholders, not the struct's field order: status is bound before kind;
  // every person gets the same phone.
  std::string person(const PersonShape& p = {}) {
    return insert(
        "INSERT INTO instructor(id, full_name, phone, default_pay_rule, status, kind, job_title, salary_dh, "
        "salary_start, salary_set_at) VALUES (?1, ?2, '+218912345678', ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        p.full_name, p.default_pay_rule, p.status, p.kind, p.job_title, p.salary_dh, p.salary_start, p.salary_set_at);
  }
  // Every course is fixed-priced with a default price of 0.
  std::string course(std::string_view name = "الرياضيات") {
    return insert(
        "INSERT INTO course(id, name, pricing_type, default_price_dh, created_at) VALUES (?1, ?2, 'fixed', 0, ?3)",
        name, kAt);
  }
  // Every group is fixed-priced at 100000 with capacity 20; only the shape's fields vary.
  std::string group(std::string_view course_id, const GroupShape& g) {
    return insert(
        "INSERT INTO class_group(id, course_id, name, pricing_type, price_dh, capacity, start_date, end_date, status, "
        "instructor_id, pay_rule, pay_rule_set_at, created_at) "
        "VALUES (?1, ?2, ?3, 'fixed', 100000, 20, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        course_id, g.name, g.start_date, g.end_date, g.status, g.instructor_id, g.pay_rule, g.pay_rule_set_at, kAt);
  }
  // Minutes are bound as given and not computed from start and end, so a test that changes the
  // times must pass matching minutes.
  std::string session(std::string_view group_id, std::string_view date, std::string_view start = "16:00",
                      std::string_view end = "17:30", std::int64_t minutes = 90,
                      std::string_view status = "scheduled") {
    return insert(
        "INSERT INTO session(id, group_id, date, start_time, end_time, status, minutes, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        group_id, date, start, end, status, minutes, kAt);
  }
  // student_no comes from ++students_, so the first student of a fixture is 1 and the second 2.
  std::string student(std::string_view name = "علي الطالب") {
    return insert(
        "INSERT INTO student(id, student_no, full_name, phone, created_at, updated_at) VALUES (?1, ?2, ?3, "
        "'+218911111111', ?4, ?4)",
        ++students_, name, kAt);
  }
  // An active fixed-price enrolment at list price 0, whatever the group's price.
  std::string enrollment(std::string_view student_id, std::string_view group_id) {
    return insert(
        "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, status, enrolled_on, "
        "created_at) VALUES (?1, ?2, ?3, 'fixed', 0, 'active', '2025-01-01', ?4)",
        student_id, group_id, kAt);
  }
  // Gross and net are both bound from ?5; entry() runs while the arguments are built, so the
  // journal entry row exists before the charge that names it.
  std::string charge(std::string_view student_id, std::optional<std::string> enrollment_id, std::int64_t net_dh,
                     std::string_view kind = "course") {
    return insert(
        "INSERT INTO charge(id, student_id, enrollment_id, kind, label_ar, gross_dh, net_dh, journal_entry_id, "
        "created_at) VALUES (?1, ?2, ?3, ?4, 'رسوم الدورة', ?5, ?5, ?6, ?7)",
        student_id, enrollment_id, kind, net_dh, entry(), kAt);
  }
  // seq comes from one counter shared by all charges of the fixture, so the first instalment of a
  // second charge gets 2, not 1.
  std::string installment(std::string_view charge_id, std::string_view student_id, std::int64_t amount_dh) {
    return insert(
        "INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, label_ar) "
        "VALUES (?1, ?2, ?3, ?4, '2025-01-01', ?5, 'قسط')",
        charge_id, student_id, ++installments_, amount_dh);
  }

  // A payment with its receipt (A-000001, ...) and one allocation per instalment; gives the
  // payment's id and the allocation ids in order.
  std::pair<std::string, std::vector<std::string>> payment(
      std::string_view student_id, const std::vector<std::pair<std::string, std::int64_t>>& allocations) {
    // The payment amount is the sum of the allocations; with none it is 0.
    std::int64_t total = 0;
    for (const auto& allocation : allocations) total += allocation.second;
    // The receipt number pads to six digits: number 7 gives "A-000007".
    const std::int64_t number = ++documents_;
    const std::string document = insert(
        "INSERT INTO document(id, doc_type, series, number, display_no, payload, created_at) "
        "VALUES (?1, 'receipt', 'A', ?2, ?3, '{}', ?4)",
        number, "A-" + std::string(6 - std::to_string(number).size(), '0') + std::to_string(number), kAt);
    // A cash payment into cash-main, with its own sealed entry.
    const std::string id = insert(
        "INSERT INTO payment(id, student_id, document_id, method, money_account_id, amount_dh, received_at, "
        "journal_entry_id) VALUES (?1, ?2, ?3, 'cash', 'cash-main', ?4, ?5, ?6)",
        student_id, document, total, kAt, entry());
    std::vector<std::string> ids;
    // Allocation ids come back in the order the allocations were given.
    for (const auto& [installment_id, amount] : allocations) {
      ids.push_back(
          insert("INSERT INTO payment_allocation(id, payment_id, installment_id, amount_dh) VALUES (?1, ?2, ?3, ?4)",
                 id, installment_id, amount));
    }
    return {id, ids};
  }
  // A credit application with its entry; gives (application id, entry id).
  std::pair<std::string, std::string> credit_application(std::string_view student_id, std::string_view installment_id,
                                                         std::int64_t amount_dh) {
    // The entry is written first so its id can be returned alongside the application.
    const std::string entry_id = entry();
    const std::string id = insert(
        "INSERT INTO credit_application(id, student_id, installment_id, amount_dh, business_date, journal_entry_id, "
        "created_at) VALUES (?1, ?2, ?3, ?4, '2025-01-01', ?5, ?6)",
        student_id, installment_id, amount_dh, entry_id, kAt);
    return {id, entry_id};
  }
  std::string staff_user(std::string_view full_name) {
    return insert(
        "INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at) "
        "VALUES (?1, ?2, ?1, 'x', 'accountant', ?3, ?3)",
        full_name, kAt);
  }
  // Locks every day through `date`.
  void lock_through(std::string_view date) {
    // seq comes from ++locks_, so each call adds a later lock instead of replacing the last one.
    insert("INSERT INTO period_lock(id, seq, through_date, kind, at) VALUES (?1, ?2, ?3, 'lock', ?4)", ++locks_, date,
           kAt);
  }
  // An empty sealed entry for rows that must name one.
  std::string entry() {
    // entry_no is worked out inside the INSERT as one more than the largest, so it follows entries
    // written by other code on the same connection; an empty table gives 1.
    return insert(
        "INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at, sealed) "
        "VALUES (?1, (SELECT coalesce(max(entry_no), 0) + 1 FROM journal_entry), '2025-01-01', 'test', ?2, 1)",
        kAt);
  }

 private:
  // One instant stamps every row, so ordering these rows by creation time finds them all equal.
  static constexpr std::string_view kAt = "2025-01-01T08:00:00.000Z";

  // Counters belong to the fixture object and are not read back from the tables.
  std::int64_t students_ = 0;
  std::int64_t installments_ = 0;
  std::int64_t documents_ = 0;
  std::int64_t locks_ = 0;
};

}  // namespace zuvo::test
