// Raw rows of the tables that enrolment, billing and payments will fill (groups, enrollments,
// charges, instalments, payments with their receipts, credit lines on account 2200), written
// straight into a connection so the student list and profile can be tested before those
// subsystems exist. Every row gets a fresh id; amounts are dirhams.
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

// Each method inserts through RawRows::insert and returns the new row's id; the entry and document
// counters start at zero in every new SchoolRows.
class SchoolRows : public RawRows {
 public:
  using RawRows::RawRows;

  // The default price is always 0; the pricing type is passed through.
  std::string course(std::string_view name, std::string_view pricing = "fixed") {
    return insert("INSERT INTO course(id, name, pricing_type, default_price_dh, created_at) VALUES (?1, ?2, ?3, 0, ?4)",
                  name, pricing, kAt);
  }
  // Capacity is always 20 and the start date fixed; price, status and pricing come from the
  // caller.
  std::string group(std::string_view course_id, std::string_view name, std::int64_t price_dh = 100000,
                    std::string_view status = "open", std::string_view pricing = "fixed") {
    return insert(
        "INSERT INTO class_group(id, course_id, name, pricing_type, price_dh, capacity, start_date, status, "
        "created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 20, '2024-01-01', ?6, ?7)",
        course_id, name, pricing, price_dh, status, kAt);
  }
  std::string fee_item(std::string_view name, std::int64_t price_dh, bool active = true) {
    return insert("INSERT INTO fee_item(id, name, default_price_dh, active) VALUES (?1, ?2, ?3, ?4)", name, price_dh,
                  active);
  }
  // A 10 % discount type of the scope ("once" or "every_month").
  std::string discount_type(std::string_view scope) {
    // The value 1000 is in basis points.
    return insert("INSERT INTO discount_type(id, name, kind, value, scope) VALUES (?1, 'خصم', 'percent', 1000, ?2)",
                  scope);
  }
  // Locks the books through the date, as the next lock.
  void lock_through(std::string_view date) {
    // seq is computed inside the INSERT as one more than the largest, so it follows locks written
    // by other code; with none it is 1.
    insert(
        "INSERT INTO period_lock(id, seq, through_date, kind, at) VALUES (?1, "
        "(SELECT coalesce(max(seq), 0) + 1 FROM period_lock), ?2, 'lock', 't')",
        date);
  }
  // The centre's settings with first months prorated by the days left.
  void prorate_first_months() {
    // Writes the centre row under the fixed id 'center', with first_month_mode prorate_days and
    // default_refund_policy none in its settings.
    exec(
        "INSERT INTO center(id, name, city, settings, updated_at) VALUES ('center', 'المركز', 'طرابلس', "
        "'{\"billing\":{\"first_month_mode\":\"prorate_days\",\"default_refund_policy\":\"none\"}}', 't')");
  }
  std::string room(std::string_view name) {
    return insert("INSERT INTO room(id, name, capacity) VALUES (?1, ?2, 10)", name);
  }
  // Every slot is the same one-hour slot on weekday 1; only group and room vary.
  void slot(std::string_view group_id, std::string_view room_id) {
    insert(
        "INSERT INTO schedule_slot(id, group_id, weekday, start_time, end_time, room_id) "
        "VALUES (?1, ?2, 1, '10:00', '11:00', ?3)",
        group_id, room_id);
  }
  // Unlike PayRows, the caller chooses student_no.
  std::string student(std::string_view name, std::string_view phone, std::int64_t number) {
    return insert(
        "INSERT INTO student(id, student_no, full_name, phone, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
        number, name, phone, kAt);
  }
  // enrolled_on is fixed, so tests tell enrolments apart by the created_at they pass; an absent
  // billing_day is bound as given.
  std::string enrollment(std::string_view student_id, std::string_view group_id, std::string_view created_at,
                         std::string_view status = "active", std::string_view pricing = "fixed",
                         std::optional<std::int64_t> billing_day = std::nullopt) {
    return insert(
        "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, status, enrolled_on, "
        "billing_day, created_at) VALUES (?1, ?2, ?3, ?4, 0, ?5, '2024-01-01', ?6, ?7)",
        student_id, group_id, pricing, status, billing_day, created_at);
  }
  std::string charge(std::string_view student_id, std::optional<std::string> enrollment_id, std::int64_t net_dh,
                     std::string_view kind = "course") {
    // Gross and net are both ?5, and each charge gets a fresh entry of its own.
    return insert(
        "INSERT INTO charge(id, student_id, enrollment_id, kind, label_ar, gross_dh, net_dh, journal_entry_id, "
        "created_at) VALUES (?1, ?2, ?3, ?4, 'رسوم', ?5, ?5, ?6, ?7)",
        student_id, enrollment_id, kind, net_dh, entry(), kAt);
  }
  std::string installment(std::string_view charge_id, std::string_view student_id, std::int64_t seq,
                          std::string_view due_date, std::int64_t amount_dh) {
    return insert(
        "INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, label_ar) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'قسط')",
        charge_id, student_id, seq, due_date, amount_dh);
  }
  // A charge with one instalment; gives the instalment's id.
  std::string due(std::string_view student_id, std::string_view due_date, std::int64_t amount_dh,
                  std::optional<std::string> enrollment_id = std::nullopt, std::string_view kind = "course") {
    // The charge is written first, and its single instalment (seq 1) carries the charge's full
    // amount.
    return installment(charge(student_id, enrollment_id, amount_dh, kind), student_id, 1, due_date, amount_dh);
  }
  // A payment with its receipt document, paying the given instalments.
  std::string payment(std::string_view student_id, std::int64_t amount_dh, std::string_view received_at,
                      const std::vector<std::pair<std::string, std::int64_t>>& allocations = {},
                      std::string_view payload = R"({"allocations":[]})") {
    // The display number is not padded: the third payment of a fixture shows "A-3", where PayRows
    // gives "A-000003".
    const std::int64_t number = ++documents_;
    const std::string document = insert(
        "INSERT INTO document(id, doc_type, series, number, display_no, payload, created_at) "
        "VALUES (?1, 'receipt', 'A', ?2, ?3, ?4, ?5)",
        number, "A-" + std::to_string(number), payload, received_at);
    // amount_dh is taken as given and need not equal the sum of the allocations.
    const std::string id = insert(
        "INSERT INTO payment(id, student_id, document_id, method, money_account_id, amount_dh, received_at, "
        "journal_entry_id) VALUES (?1, ?2, ?3, 'cash', 'cash-main', ?4, ?5, ?6)",
        student_id, document, amount_dh, received_at, entry());
    for (const auto& [installment_id, paid_dh] : allocations) {
      insert("INSERT INTO payment_allocation(id, payment_id, installment_id, amount_dh) VALUES (?1, ?2, ?3, ?4)", id,
             installment_id, paid_dh);
    }
    return id;
  }
  void void_payment(std::string_view payment_id) {
    // ?1 is the payment id and ?2 a fresh entry that records the voiding.
    exec("UPDATE payment SET status = 'void', void_entry_id = ?2 WHERE id = ?1", {payment_id, entry()});
  }
  // One line on account 2200 for the student: credit raises the advance, debit spends it.
  void credit_line(std::string_view student_id, std::int64_t credit_dh, std::int64_t debit_dh) {
    // Each line sits alone on a fresh entry; debit is bound before credit to match the columns, so
    // credit_line(s, 500, 0) raises the advance by 500.
    insert(
        "INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh, student_id) "
        "VALUES (?1, ?2, 1, 2200, ?3, ?4, ?5)",
        entry(), debit_dh, credit_dh, student_id);
  }

  // entry_no counts only the entries this fixture made, unlike PayRows, which takes the table's
  // largest plus one; no sealed value is given.
  std::string entry() {
    return insert(
        "INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at) "
        "VALUES (?1, ?2, '2024-01-01', 'test', ?3)",
        ++entries_, kAt);
  }

 private:
  // Stamps the rows whose creation time the caller does not choose.
  static constexpr std::string_view kAt = "2024-01-01T08:00:00.000Z";

  std::int64_t entries_ = 0;
  std::int64_t documents_ = 0;
};

}  // namespace zuvo::test
