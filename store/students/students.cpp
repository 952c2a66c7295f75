// Reading and registering students; the dues summary behind the list, the search and the profile.
#include "store/students/students.h"

#include <functional>
#include <string_view>
#include <unordered_map>

#include "core/arabic_search.h"
#include "core/ids.h"
#include "core/money.h"
#include "core/phone.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// The number of kept matches at which the search walk stops.
constexpr std::size_t kSearchLimit = 20;

}  // namespace

// The indices follow STUDENT_COLUMNS; columns 4 to 7 may be NULL and are read as optional.
Student student_from_row(Row& row) {
  Student s;
  s.id = row.text(0);
  s.student_no = row.i64(1);
  s.full_name = row.text(2);
  s.phone = row.text(3);
  s.phone2 = row.opt_text(4);
  s.guardian_name = row.opt_text(5);
  s.guardian_phone = row.opt_text(6);
  s.gender = row.opt_text(7);
  s.status = row.text(8);
  s.created_at = row.text(9);
  return s;
}

StoreResult<std::optional<Student>> get_student(Connection& conn, std::string_view id) {
  // Built once on first use; it uses the shared select list so that student_from_row's column
  // positions hold.
  static const std::string sql = "SELECT " + std::string(STUDENT_COLUMNS) + " FROM student WHERE id = ?1";
  return conn.query_one(sql, {id}, student_from_row);
}

StoreResult<Student> insert_student(WriteTx& tx, std::string_view id, const StudentIn& student) {
  // The next number is the highest plus one, or 1001 on an empty table; with 1042 on file, the new
  // student gets 1043. It is read in the same write transaction as the insert that uses it.
  auto number = tx.conn().query_int("SELECT coalesce(max(student_no), 1000) + 1 FROM student");
  if (!number) return std::unexpected(number.error());
  // An empty birth date or empty notes is stored as NULL; only those two fields pass through this.
  auto empty_as_absent = [](const std::optional<std::string>& text) {
    return text && text->empty() ? std::nullopt : text;
  };
  // The record as get_student reads it back: the values written, and the table's default status.
  Student saved{.id = std::string(id),
                .student_no = *number,
                .full_name = student.full_name,
                .phone = student.phone,
                .phone2 = student.phone2,
                .guardian_name = core::trim_optional_text(student.guardian_name),
                .guardian_phone = student.guardian_phone,
                .gender = student.gender,
                .status = "active",
                .created_at = tx.now_text()};
  // ?11 is bound once for both created_at and updated_at, so they are equal. The journal row
  // carries only the name and the number. Birth date and notes are written but are not part of
  // Student, so they are absent from `saved`.
  auto written = exec_journaled(
      tx,
      "INSERT INTO student(id, student_no, full_name, phone, phone2, guardian_name, guardian_phone, birth_date, "
      "gender, notes, created_at, updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?11)",
      {saved.id, saved.student_no, saved.full_name, saved.phone, saved.phone2, saved.guardian_name,
       saved.guardian_phone, empty_as_absent(student.birth_date), saved.gender, empty_as_absent(student.notes),
       saved.created_at},
      "student", id, JournalOp::Insert, Fields{{"full_name", student.full_name}, {"student_no", *number}});
  // A failed insert returns before any activity row is written.
  if (!written) return std::unexpected(written.error());
  // The template receives the name first and the number second.
  const std::string summary =
      core::fill_template(activity::kSummaryStudentCreate, {student.full_name, std::to_string(*number)});
  auto logged = append_activity_log(tx, activity::kStudentCreate, "student", id, summary);
  if (!logged) return std::unexpected(logged.error());
  // The record is the one built before the insert, not a fresh read.
  return saved;
}

StoreResult<std::vector<DuplicateMatch>> find_duplicate_students(Connection& conn, std::string_view full_name,
                                                                 std::string_view phone) {
  // A phone that does not normalise is compared as empty text.
  const std::string normalized = core::normalize_phone(phone).value_or("");
  const std::string_view name = core::trim(full_name);
  // The name test applies only when the trimmed name is at least 5 characters long by the engine's
  // length(). So "Ali" can match by phone only.
  return conn.query(
      "SELECT id, full_name, phone, student_no FROM student WHERE phone = ?1 OR (length(?2) >= 5 AND full_name = ?2)",
      {normalized, name}, [&](Row& row) {
        DuplicateMatch match{row.text(0), row.text(1), row.text(2), row.i64(3)};
        // Tells the two tests apart: false means the row matched only by full name.
        match.same_phone = match.phone == normalized;
        return match;
      });
}

StoreResult<core::Dirhams> student_credit_balance(Connection& conn, std::string_view student_id) {
  // INDEXED BY makes the engine use that index, and the statement fails if the index does not
  // exist. coalesce gives 0 for a student with no 2200 lines.
  auto balance = conn.query_int(
      "SELECT coalesce(sum(credit_dh - debit_dh), 0) FROM journal_line INDEXED BY journal_line_student_credit "
      "WHERE account_code = 2200 AND student_id = ?1",
      {student_id});
  // A SUM past 64 bits becomes the staff-facing money overflow refusal.
  if (!balance) return std::unexpected(money_overflow_or(balance.error()));
  return core::Dirhams(*balance);
}

StoreResult<StudentDues> student_dues(Connection& conn, std::string_view student_id, const core::CalendarDate& day) {
  const std::string day_text = core::format_date(day);
  // One pass produces two conditional sums split at the day. An open instalment of 300 with 100
  // paid, due on or before the day, adds 200 to due_now. Only lines with amount above paid are
  // read, so an overpaid line never lowers a total.
  auto owed = conn.query_one(
      "SELECT coalesce(sum(CASE WHEN due_date <= ?2 THEN amount_dh - paid_dh END), 0), "
      "coalesce(sum(CASE WHEN due_date > ?2 THEN amount_dh - paid_dh END), 0) "
      "FROM installment_paid WHERE student_id = ?1 AND amount_dh > paid_dh",
      {student_id, day_text}, [](Row& row) {
        // Credit starts at zero here and is filled from student_credit_balance below.
        return StudentDues{row.dirhams(0), row.dirhams(1), core::kZeroDirhams};
      });
  if (!owed) return std::unexpected(money_overflow_or(owed.error()));
  // An aggregate gives one row; value_or covers the none case with zero dues.
  StudentDues dues = owed->value_or(StudentDues{});
  auto credit = student_credit_balance(conn, student_id);
  if (!credit) return std::unexpected(credit.error());
  dues.credit = *credit;
  return dues;
}

StoreResult<std::vector<StudentSummary>> student_summaries(Connection& conn, std::vector<Student> students,
                                                           const core::CalendarDate& day) {
  std::vector<StudentSummary> out;
  out.reserve(students.size());
  // Each student costs two queries (dues and an active-enrolment count), which suits the search's
  // at most 20. list_students makes the same figures with grouped passes instead.
  for (Student& student : students) {
    auto dues = student_dues(conn, student.id, day);
    if (!dues) return std::unexpected(dues.error());
    auto active =
        conn.query_int("SELECT count(*) FROM enrollment WHERE student_id = ?1 AND status = 'active'", {student.id});
    if (!active) return std::unexpected(active.error());
    // The student is moved out of the by-value vector, so the vector is not used afterwards.
    out.push_back(StudentSummary{std::move(student), dues->due_now, dues->due_later, dues->credit, *active});
  }
  return out;
}

namespace {

// Each student's figures for the list, keyed by student id; a student with no row has none.
struct ListTallies {
  // The transparent hash and std::equal_to<> let find() take the row's string_view directly, with
  // no std::string built per student.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  std::unordered_map<std::string, StudentSummary, Hash, std::equal_to<>> by_student;

  // On the first sight of an id, try_emplace adds a zeroed summary; later calls return that same
  // entry, so all three passes fill one record per student.
  StudentSummary& of(Row& row) { return by_student.try_emplace(row.text(0)).first->second; }
};

}  // namespace

StoreResult<std::vector<StudentSummary>> list_students(Connection& conn, bool owing, const core::CalendarDate& day) {
  // The sums `student_dues` and `student_summaries` make for one student, made for every student
  // at once: each figure is one grouped pass over its own index (the open instalments, the
  // students' credit lines, the enrolments), then the students are walked once and given theirs.
  // Joining the three grouped results in the engine cost more than all four passes together.
  ListTallies tallies;
  // Sized up front so the map does not rehash as rows arrive; this is not a cap on the number of
  // students.
  tallies.by_student.reserve(16'384);
  // Must give the same figures as student_dues for each student.
  auto dues = conn.each_row(
      "SELECT student_id, coalesce(sum(CASE WHEN due_date <= ?1 THEN amount_dh - paid_dh END), 0), "
      "coalesce(sum(CASE WHEN due_date > ?1 THEN amount_dh - paid_dh END), 0) "
      "FROM installment_paid WHERE amount_dh > paid_dh GROUP BY student_id",
      {core::format_date(day)}, [&](Row& row) {
        StudentSummary& summary = tallies.of(row);
        summary.due_now = row.dirhams(1);
        summary.due_later = row.dirhams(2);
      });
  if (!dues) return std::unexpected(money_overflow_or(dues.error()));
  // No coalesce is needed: every group has at least one line. Lines with no student are excluded.
  auto credit = conn.each_row(
      "SELECT student_id, sum(credit_dh - debit_dh) FROM journal_line INDEXED BY journal_line_student_credit "
      "WHERE account_code = 2200 AND student_id IS NOT NULL GROUP BY student_id",
      {}, [&](Row& row) { tallies.of(row).credit = row.dirhams(1); });
  if (!credit) return std::unexpected(money_overflow_or(credit.error()));
  auto active = conn.each_row("SELECT student_id, count(*) FROM enrollment WHERE status = 'active' GROUP BY student_id",
                              {}, [&](Row& row) { tallies.of(row).active_enrollments = row.i64(1); });
  if (!active) return std::unexpected(active.error());

  std::vector<StudentSummary> out;
  static const std::string students_sql =
      "SELECT " + std::string(STUDENT_COLUMNS) + " FROM student ORDER BY student_no DESC";
  auto read = conn.each_row(students_sql, {}, [&](Row& row) {
    StudentSummary summary;
    // A student absent from all three passes keeps zero dues, zero credit and zero enrolments.
    if (auto found = tallies.by_student.find(row.text_view(0)); found != tallies.by_student.end()) {
      // Moved, not copied, because each student id occurs once in the walk.
      summary = std::move(found->second);
    }
    // Only due_now decides `owing`; due_later and credit do not. A skipped row is never parsed
    // into a Student.
    if (owing && !summary.due_now.is_positive()) return;
    summary.student = student_from_row(row);
    out.push_back(std::move(summary));
  });
  if (!read) return std::unexpected(read.error());
  return out;
}

StoreResult<std::vector<StudentSummary>> search_students(Connection& conn, std::string_view q,
                                                         const core::CalendarDate& day) {
  // Built from the raw text; an empty query answers with no rows without touching the database.
  const core::SearchQuery query(q);
  if (query.empty()) return std::vector<StudentSummary>{};
  // The index gives the students whose text holds every trigram of what was typed, newest first;
  // each is checked by the search's own rule, and the walk stops at the 20th match. A text on
  // file nowhere is answered from the index alone, whatever the number of students.
  std::vector<std::string> kept_ids;
  // each_row_while keeps stepping only while the callback returns true.
  auto walked = conn.each_row_while(
      "SELECT s.id, s.full_name, s.phone, s.student_no FROM student_search JOIN student s "
      "ON s.student_no = student_search.rowid WHERE student_search MATCH ?1 ORDER BY student_search.rowid DESC",
      {query.index_query()}, [&](Row& row) {
        // The trigram index only narrows the candidates; matches() decides by name, phone and
        // number.
        if (query.matches(row.text_view(1), row.text_view(2), row.i64(3))) {
          kept_ids.push_back(row.text(0));
        }
        // Returns false once 20 are kept, which ends the walk without reading further rows.
        return kept_ids.size() < kSearchLimit;
      });
  if (!walked) return std::unexpected(walked.error());
  std::vector<Student> kept;
  kept.reserve(kept_ids.size());
  for (const std::string& id : kept_ids) {
    auto student = get_student(conn, id);
    if (!student) return std::unexpected(student.error());
    // A student the index just matched but that get_student cannot find is an internal failure,
    // not a not_found refusal.
    if (!*student) return std::unexpected(StoreError::sqlite(binding_error("a matched student was not read back")));
    kept.push_back(std::move(**student));
  }
  // Summaries keep the walk's order, newest number first.
  return student_summaries(conn, std::move(kept), day);
}

// ---------------------------------------------------------------- the profile's reads

StoreResult<std::vector<ProfileEnrollment>> student_enrollments(Connection& conn, std::string_view student_id) {
  // Inner joins leave out any enrolment whose group or course row is missing. The price is the
  // group's current one, not the enrolment's own.
  return conn.query(
      "SELECT e.id, e.group_id, g.name, c.name, e.pricing_type, g.price_dh, e.billing_day, e.status FROM enrollment e "
      "JOIN class_group g ON g.id = e.group_id JOIN course c ON c.id = g.course_id WHERE e.student_id = ?1 "
      "ORDER BY e.created_at DESC",
      {student_id}, [](Row& row) {
        return ProfileEnrollment{row.text(0), row.text(1),    row.text(2),    row.text(3),
                                 row.text(4), row.dirhams(5), row.opt_i64(6), row.text(7)};
      });
}

StoreResult<std::vector<InstallmentLine>> enrollment_installments(Connection& conn, std::string_view enrollment_id) {
  auto lines = conn.query(
      "SELECT i.seq, i.due_date, i.amount_dh, i.paid_dh FROM installment_status i JOIN charge c ON c.id = i.charge_id "
      "WHERE c.enrollment_id = ?1 AND c.kind <> 'fee_item' ORDER BY i.due_date, i.seq",
      {enrollment_id}, [](Row& row) {
        return InstallmentLine{row.i64(0), row.text(1), row.dirhams(2), row.dirhams(3)};
      });
  // An engine integer overflow becomes the money overflow refusal; other errors pass unchanged.
  if (!lines) return std::unexpected(money_overflow_or(lines.error()));
  return lines;
}

StoreResult<std::vector<std::string>> student_payment_ids(Connection& conn, std::string_view student_id) {
  return conn.query_text_list("SELECT id FROM payment WHERE student_id = ?1 ORDER BY received_at DESC", {student_id});
}

StoreResult<std::vector<EnrollmentEvent>> enrollment_events(Connection& conn, std::string_view student_id) {
  // The subquery sums net_dh of every charge of the enrolment, fee items included, with 0 when
  // there are none. There is no ORDER BY, so the order is the engine's.
  auto events = conn.query(
      "SELECT e.created_at, c.name || ' — ' || g.name, coalesce((SELECT sum(ch.net_dh) FROM charge ch "
      "WHERE ch.enrollment_id = e.id), 0) FROM enrollment e JOIN class_group g ON g.id = e.group_id "
      "JOIN course c ON c.id = g.course_id WHERE e.student_id = ?1",
      {student_id}, [](Row& row) {
        return EnrollmentEvent{row.text(0), row.text(1), row.dirhams(2)};
      });
  if (!events) return std::unexpected(money_overflow_or(events.error()));
  return events;
}

// ---------------------------------------------------------------- registration

namespace {

// These staff-facing texts are returned as Domain refusals of kind rule.
constexpr std::string_view kNameRule = "اكتب الاسم الكامل (ثلاثة أحرف على الأقل).";
constexpr std::string_view kPhoneRule = "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.";
constexpr std::string_view kExtraPhoneRule = "رقم الهاتف الإضافي غير صحيح.";
constexpr std::string_view kGenderRule = "اختر الجنس.";

// A second phone: blank counts as absent; anything else must be a Libyan mobile number. Its
// refusal is shown under the main phone, where the form asks for numbers.
StoreResult<std::optional<std::string>> extra_phone(const std::optional<std::string>& typed) {
  // Whatever trim_optional_text gives as absent is taken as no phone at all.
  auto trimmed = core::trim_optional_text(typed);
  if (!trimmed) return std::nullopt;
  auto normalized = core::normalize_phone(*trimmed);
  // Both extra phones report the field "phone", the only phone input the form marks.
  if (!normalized) return std::unexpected(field_error(kExtraPhoneRule, "phone"));
  return normalized;
}

}  // namespace

StoreResult<RegisteredStudent> register_student(WriteTx& tx, const StudentIn& in) {
  const std::string_view full_name = core::trim(in.full_name);
  // Counted in characters, not bytes, so an Arabic name is measured by its letters. A short name
  // is refused with no field named.
  if (core::char_count(full_name) < 3) return std::unexpected(domain_error(kNameRule));
  auto phone = core::normalize_phone(in.phone);
  if (!phone) return std::unexpected(field_error(kPhoneRule, "phone"));
  auto phone2 = extra_phone(in.phone2);
  if (!phone2) return std::unexpected(phone2.error());
  auto guardian_phone = extra_phone(in.guardian_phone);
  if (!guardian_phone) return std::unexpected(guardian_phone.error());
  // A gender the table would refuse is the user's mistake, not an internal failure.
  std::optional<std::string> gender = in.gender && !in.gender->empty() ? in.gender : std::nullopt;
  // Only "male" and "female" are accepted; an empty gender was already turned into none above.
  if (gender && *gender != "male" && *gender != "female") return std::unexpected(field_error(kGenderRule, "gender"));

  // Looked up before the insert, so the new student is never among its own matches. Matches are
  // reported back and do not stop the registration.
  auto duplicates = find_duplicate_students(tx.conn(), full_name, *phone);
  if (!duplicates) return std::unexpected(duplicates.error());
  // Phones and gender are the checked, normalised values. Guardian name, birth date and notes go
  // on as typed; insert_student trims the guardian name and turns empty birth date and notes into
  // NULL.
  const StudentIn student{.full_name = std::string(full_name),
                          .phone = std::move(*phone),
                          .phone2 = std::move(*phone2),
                          .guardian_name = in.guardian_name,
                          .guardian_phone = std::move(*guardian_phone),
                          .birth_date = in.birth_date,
                          .gender = std::move(gender),
                          .notes = in.notes};
  // The student gets a fresh id here; insert_student takes its number from the table.
  auto saved = insert_student(tx, core::new_id(), student);
  if (!saved) return std::unexpected(saved.error());
  return RegisteredStudent{std::move(*saved), std::move(*duplicates)};
}

}  // namespace zuvo::store
