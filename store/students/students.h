// The student table as the rest of the system reads it: the Student record and its one select
// list, lookup by id, registration with the next student number, duplicate matches, the search,
// the list with each student's dues, and `student_dues`, the one definition of what a student owes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct Student {
  std::string id;
  std::int64_t student_no = 0;
  std::string full_name;
  std::string phone;
  std::optional<std::string> phone2;
  std::optional<std::string> guardian_name;
  std::optional<std::string> guardian_phone;
  std::optional<std::string> gender;
  std::string status;
  std::string created_at;
};

// The one select list of a whole Student, read by `student_from_row` in this order.
inline constexpr std::string_view STUDENT_COLUMNS =
    "id, student_no, full_name, phone, phone2, guardian_name, guardian_phone, gender, status, created_at";

Student student_from_row(Row& row);

// The student with that id (taken as given), none when there is none.
StoreResult<std::optional<Student>> get_student(Connection& conn, std::string_view id);

// A student as the page sends it, and, once checked and normalised, as it is registered.
struct StudentIn {
  std::string full_name;
  std::string phone;
  std::optional<std::string> phone2;
  std::optional<std::string> guardian_name;
  std::optional<std::string> guardian_phone;
  std::optional<std::string> birth_date;
  std::optional<std::string> gender;
  std::optional<std::string> notes;
};

// Registers a student the caller has checked and normalised, under `id` and the next student
// number (1001 on an empty table), with its change-journal and activity rows, and gives the record
// as stored (get_student would read the same), so a committed registration is always answered
// with its record.
StoreResult<Student> insert_student(WriteTx& tx, std::string_view id, const StudentIn& student);

// A stored student who may be the one being registered.
struct DuplicateMatch {
  std::string id;
  std::string full_name;
  std::string phone;
  std::int64_t student_no = 0;
  bool same_phone = false;  // the stored phone equals the typed phone after normalising
};

// Students with the typed phone (normalised), or with exactly the typed full name when it has at
// least 5 characters.
// Checks the input (name, phone, extra phones, gender), notes the possible duplicates, and
// registers the student; gives the stored student and the duplicates found before it existed.
struct RegisteredStudent {
  Student student;
  std::vector<DuplicateMatch> duplicates;
};
StoreResult<RegisteredStudent> register_student(WriteTx& tx, const StudentIn& input);

StoreResult<std::vector<DuplicateMatch>> find_duplicate_students(Connection& conn, std::string_view full_name,
                                                                 std::string_view phone);

// The student's advance credit: credits less debits of the student's lines on 2200 (0 when none).
// Payments, refunds and voids read it here too, so the students' reads need nothing of payments.
StoreResult<core::Dirhams> student_credit_balance(Connection& conn, std::string_view student_id);

// What a student owes on a day: unpaid instalments due on or before it, due after it, and the
// advance credit held on account 2200.
struct StudentDues {
  core::Dirhams due_now;
  core::Dirhams due_later;
  core::Dirhams credit;
};
StoreResult<StudentDues> student_dues(Connection& conn, std::string_view student_id, const core::CalendarDate& day);

struct StudentSummary {
  Student student;
  core::Dirhams due_now;
  core::Dirhams due_later;
  core::Dirhams credit;
  std::int64_t active_enrollments = 0;
};

StoreResult<std::vector<StudentSummary>> student_summaries(Connection& conn, std::vector<Student> students,
                                                           const core::CalendarDate& day);
// Every student, highest number first; with `owing` only those with something due by the day.
StoreResult<std::vector<StudentSummary>> list_students(Connection& conn, bool owing, const core::CalendarDate& day);
// At most 20 students matching the query by folded name, phone or number, highest number first.
StoreResult<std::vector<StudentSummary>> search_students(Connection& conn, std::string_view q,
                                                         const core::CalendarDate& day);

// ---------------------------------------------------------------- the profile's reads

struct ProfileEnrollment {
  std::string id;
  std::string group_id;
  std::string group_name;
  std::string course_name;
  std::string pricing_type;
  core::Dirhams group_price_dh;  // the group's current price
  std::optional<std::int64_t> billing_day;
  std::string status;
};

struct InstallmentLine {
  std::int64_t seq = 0;  // the stored number within its charge
  std::string due_date;
  core::Dirhams amount_dh;
  core::Dirhams paid_dh;
};

struct EnrollmentEvent {
  std::string created_at;
  std::string label;        // "course — group"
  core::Dirhams amount_dh;  // every charge of the enrollment, fee items included
};

// Every enrollment of the student, newest first.
StoreResult<std::vector<ProfileEnrollment>> student_enrollments(Connection& conn, std::string_view student_id);
// The enrollment's instalments of every charge but fee items, by due date.
StoreResult<std::vector<InstallmentLine>> enrollment_installments(Connection& conn, std::string_view enrollment_id);
// The student's payments, newest received first.
StoreResult<std::vector<std::string>> student_payment_ids(Connection& conn, std::string_view student_id);
StoreResult<std::vector<EnrollmentEvent>> enrollment_events(Connection& conn, std::string_view student_id);

}  // namespace zuvo::store
