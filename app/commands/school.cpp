// Commands of the school group: students (list, search, duplicate check, registration, profile).
// Groups, enrolment and payments join this list as they are built.
#include <algorithm>
#include <functional>

#include "app/commands/command_support.h"
#include "app/commands/groups.h"
#include "app/commands/receipt_view.h"
#include "app/commands/student_views.h"
#include "app/permission_checks.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/money.h"
#include "core/phone.h"
#include "core/text.h"
#include "store/students.h"

namespace zuvo::app {
namespace {

using core::perm::students_create;
using core::perm::students_edit;
using core::perm::students_view;

constexpr std::string_view kNameRule = "اكتب الاسم الكامل (ثلاثة أحرف على الأقل).";
constexpr std::string_view kPhoneRule = "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.";
constexpr std::string_view kExtraPhoneRule = "رقم الهاتف الإضافي غير صحيح.";
constexpr std::string_view kGenderRule = "اختر الجنس.";
constexpr std::string_view kNoStudentText = "لم يُعثر على هذا الطالب.";

// ---------------------------------------------------------------- lists

std::expected<std::vector<Json>, CommandError> summaries_json(
    AppState& state, std::string_view check_key,
    const std::function<store::StoreResult<std::vector<store::StudentSummary>>(store::Connection&,
                                                                               const core::CalendarDate&)>& read) {
  // Checks the permission before taking the database lock, then hands the connection and the
  // business date to `read`. Each failure returns early as a CommandError, and the rows become
  // JSON through student_rows_json.
  if (auto user = require_permission(state, check_key); !user) return std::unexpected(user.error());
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  auto rows = read((*db)->conn, core::business_today());
  if (!rows) return std::unexpected(store_error_to_command_error(rows.error()));
  return student_rows_json(*rows);
}

// A null state or an unusable `owing` flag ends the handler without a result here. The lambda
// captures by reference, but summaries_json calls it before returning, while `owing` is still
// alive.
void students_list(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto owing = arg_flag(call, "owing");
  if (!owing) return;
  send_list_result(call, summaries_json(*state, students_view, [&](store::Connection& conn, const auto& today) {
                     return store::list_students(conn, *owing, today);
                   }));
}

void students_search(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto q = arg_text(call, "q");
  if (!q) return;
  send_list_result(call, summaries_json(*state, students_view, [&](store::Connection& conn, const auto& today) {
                     return store::search_students(conn, *q, today);
                   }));
}

// Either the create or the edit permission is enough, so the same check serves both registration
// and editing forms.
std::expected<std::vector<Json>, CommandError> duplicates_json(AppState& state, std::string_view full_name,
                                                               std::string_view phone) {
  if (auto user = require_either_permission(state, students_create, students_edit); !user) {
    return std::unexpected(user.error());
  }
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  auto matches = store::find_duplicate_students((*db)->conn, full_name, phone);
  if (!matches) return std::unexpected(store_error_to_command_error(matches.error()));
  std::vector<Json> out;
  for (const store::DuplicateMatch& match : *matches) out.push_back(duplicate_json(match));
  return out;
}

void student_check_duplicates(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto full_name = arg_text(call, "fullName");
  if (!full_name) return;
  auto phone = arg_text(call, "phone");
  if (!phone) return;
  send_list_result(call, duplicates_json(*state, *full_name, *phone));
}

// ---------------------------------------------------------------- registration

struct StudentIn {
  // Filled by decode below: full_name and phone are read as required text, and every other field
  // as optional text.
  std::string full_name;
  std::string phone;
  std::optional<std::string> phone2;
  std::optional<std::string> guardian_name;
  std::optional<std::string> guardian_phone;
  std::optional<std::string> birth_date;
  std::optional<std::string> gender;
  std::optional<std::string> notes;
};

void decode(RecordReader& r, StudentIn& in) {
  in.full_name = r.text("full_name");
  in.phone = r.text("phone");
  in.phone2 = r.opt_text("phone2");
  in.guardian_name = r.opt_text("guardian_name");
  in.guardian_phone = r.opt_text("guardian_phone");
  in.birth_date = r.opt_text("birth_date");
  in.gender = r.opt_text("gender");
  in.notes = r.opt_text("notes");
}

// A second phone: blank counts as absent; anything else must be a Libyan mobile number.
store::StoreResult<std::optional<std::string>> extra_phone(const std::optional<std::string>& typed) {
  // A trimmed blank returns a success holding an empty optional, not an error. Only a non-blank
  // number that fails normalisation gives the kExtraPhoneRule domain error.
  auto trimmed = core::trim_optional_text(typed);
  if (!trimmed) return std::nullopt;
  auto normalized = core::normalize_phone(*trimmed);
  if (!normalized) return std::unexpected(store::domain_error(kExtraPhoneRule));
  return normalized;
}

store::StoreResult<Json> register_student(store::Store& store, const std::string& user_id, const StudentIn& in) {
  // The length is counted with core::char_count on the trimmed name, not by byte size.
  const std::string_view full_name = core::trim(in.full_name);
  if (core::char_count(full_name) < 3) return std::unexpected(store::domain_error(kNameRule));
  auto phone = core::normalize_phone(in.phone);
  if (!phone) return std::unexpected(store::domain_error(kPhoneRule));
  // Checks run in a fixed order (name, phone, second phone, guardian phone, gender), and the first
  // failure is the only one reported. No database work happens before all of them pass.
  auto phone2 = extra_phone(in.phone2);
  if (!phone2) return std::unexpected(phone2.error());
  auto guardian_phone = extra_phone(in.guardian_phone);
  if (!guardian_phone) return std::unexpected(guardian_phone.error());
  // A gender the table would refuse is the user's mistake, not an internal failure.
  std::optional<std::string> gender = in.gender && !in.gender->empty() ? in.gender : std::nullopt;
  // Only the literal values "male" and "female" are accepted. An empty gender has already been
  // turned into nullopt on the previous line.
  if (gender && *gender != "male" && *gender != "female") return std::unexpected(store::domain_error(kGenderRule));

  // The duplicate search runs before the insert, using the trimmed name and normalised phone. The
  // new row therefore cannot match itself. Matches never block the insert; they only come back as
  // warnings.
  auto duplicates = store::find_duplicate_students(store.conn, full_name, *phone);
  if (!duplicates) return std::unexpected(duplicates.error());
  const std::string id = core::new_id();
  // guardian_name, birth_date and notes are passed through exactly as they were received.
  const store::NewStudent student{.id = id,
                                  .full_name = full_name,
                                  .phone = *phone,
                                  .phone2 = *phone2,
                                  .guardian_name = in.guardian_name,
                                  .guardian_phone = *guardian_phone,
                                  .birth_date = in.birth_date,
                                  .gender = gender,
                                  .notes = in.notes};
  auto saved = store::insert_student(store, user_id, student);
  if (!saved) return std::unexpected(saved.error());
  // Starts as an explicit array, so a registration with no matches answers `[]` rather than null.
  Json warnings = Json::array();
  for (const store::DuplicateMatch& match : *duplicates) warnings.push_back(duplicate_json(match));
  return Json{{"student", student_json(*saved)}, {"duplicate_warnings", std::move(warnings)}};
}

std::expected<Json, CommandError> create_student(AppState& state, const StudentIn& in) {
  auto user = require_write_permission(state, students_create);
  if (!user) return std::unexpected(user.error());
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  auto created = register_student(**db, user->id, in);
  if (created) return std::move(*created);
  CommandError error = store_error_to_command_error(created.error());
  // The field is chosen by matching message text. Both kPhoneRule and kExtraPhoneRule contain the
  // searched word, so a bad second or guardian phone also marks "phone". The gender field needs an
  // exact match with kGenderRule.
  if (error.message_ar.find("الهاتف") != std::string::npos) error.field = "phone";
  if (error.message_ar == kGenderRule) error.field = "gender";
  return std::unexpected(std::move(error));
}

void student_create(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  // Decodes the `input` argument with the decode overload above, under the record name
  // "StudentIn".
  auto input = arg_struct<StudentIn>(call, "input", "StudentIn");
  if (!input) return;
  send_command_result(call, create_student(*state, *input));
}

// ---------------------------------------------------------------- profile

// A failure of the profile's own queries: an engine error is logged and answered as internal.
CommandError profile_query_error(const store::StoreError& error) {
  // Only engine (Sqlite) errors are logged and hidden behind an internal error. Every other kind
  // goes through the usual mapping.
  if (error.kind() == store::StoreError::Kind::Sqlite) return internal_error_logged(error.engine().message);
  return store_error_to_command_error(error);
}

// paid, overdue (due before today and not paid), partial, or due.
std::string_view installment_state(const store::InstallmentLine& line, std::string_view today) {
  // The order decides overlapping cases. A fully paid line is "paid" even when late, and a partly
  // paid line past its due date is "overdue", not "partial". Dates are compared as strings against
  // today_text.
  if (line.paid_dh >= line.amount_dh) return "paid";
  if (line.due_date < today) return "overdue";
  if (line.paid_dh.is_positive()) return "partial";
  return "due";
}

Json installment_rows_json(const std::vector<store::InstallmentLine>& lines, std::string_view today) {
  Json rows = Json::array();
  // seq numbers the lines from 1 in the order the store returned them.
  std::int64_t seq = 0;
  for (const store::InstallmentLine& line : lines) {
    rows.push_back(Json{{"seq", ++seq},
                        {"due_date", line.due_date},
                        {"amount", line.amount_dh},
                        {"paid", line.paid_dh},
                        {"status", installment_state(line, today)}});
  }
  return rows;
}

std::expected<Json, CommandError> enrollment_entry(store::Connection& conn, const store::ProfileEnrollment& e,
                                                   std::string_view today) {
  auto lines = store::enrollment_installments(conn, e.id);
  if (!lines) return std::unexpected(profile_query_error(lines.error()));
  // Example: installments of 300 and 200 with 300 and 50 paid give net 500, paid 350 and remaining
  // 150.
  core::MoneySum net_total;
  core::MoneySum paid;
  for (const store::InstallmentLine& line : *lines) {
    net_total.add(line.amount_dh);
    paid.add(line.paid_dh);
  }
  auto net = net_total.total();
  auto paid_total = paid.total();
  // If either sum overflowed, `remaining` just copies `net`, so the check on the next line still
  // reports the overflow.
  auto remaining = net && paid_total ? core::checked_sub(*net, *paid_total) : net;
  if (!net || !paid_total || !remaining) return std::unexpected(money_overflow_error());
  // monthly_fee is the group price only for "monthly" pricing and null otherwise. billing_day is
  // null when the enrolment has none.
  return Json{{"id", e.id},
              {"group_id", e.group_id},
              {"group_name", e.group_name},
              {"course_name", e.course_name},
              {"pricing_type", e.pricing_type},
              {"status", e.status},
              {"net_total", *net},
              {"paid", *paid_total},
              {"remaining", *remaining},
              {"installments", installment_rows_json(*lines, today)},
              {"monthly_fee", e.pricing_type == "monthly" ? Json(e.group_price_dh) : Json(nullptr)},
              {"billing_day", e.billing_day ? Json(*e.billing_day) : Json(nullptr)}};
}

// A missing key gives null instead of inserting into or throwing from the receipt view.
Json copied(const Json& view, const char* key) {
  auto it = view.find(key);
  return it == view.end() ? Json(nullptr) : *it;
}

// One event per receipt: "void" for a voided one (at the time of the payment), else "payment".
std::vector<Json> receipt_events(const std::vector<Json>& receipts) {
  std::vector<Json> events;
  for (const Json& view : receipts) {
    const Json status = copied(view, "status");
    // Only a string status equal to "void" counts. A void event carries a fixed reason and no
    // amount or method.
    if (status.is_string() && status.get<std::string>() == "void") {
      events.push_back(Json{{"kind", "void"},
                            {"at", copied(view, "issued_at")},
                            {"serial", copied(view, "serial")},
                            {"reason", "إيصال ملغى"}});
    } else {
      events.push_back(Json{{"kind", "payment"},
                            {"at", copied(view, "issued_at")},
                            {"serial", copied(view, "serial")},
                            {"amount", copied(view, "amount")},
                            {"method", copied(view, "method")}});
    }
  }
  return events;
}

// Newest first, stable; an event whose time is not a text comes last.
void sort_by_at_desc(std::vector<Json>& events) {
  // Descending text order by "at". A non-string "at" is never ordered before anything, so such
  // events sink to the end. Two of them compare equal and keep their order. Because receipts are
  // pushed before enrolments, a receipt and an enrolment with the same time keep the receipt
  // first.
  std::stable_sort(events.begin(), events.end(), [](const Json& a, const Json& b) {
    const Json& at_a = a["at"];
    const Json& at_b = b["at"];
    if (!at_a.is_string()) return false;
    if (!at_b.is_string()) return true;
    return at_a.get_ref<const std::string&>() > at_b.get_ref<const std::string&>();
  });
}

std::expected<Json, CommandError> student_profile(AppState& state, const std::string& id) {
  if (auto user = require_permission(state, students_view); !user) return std::unexpected(user.error());
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  store::Connection& conn = (*db)->conn;
  // The business date is read once, so dues, installment states and receipts all use the same day.
  const core::CalendarDate today = core::business_today();
  const std::string today_text = core::format_date(today);

  auto student = store::get_student(conn, id);
  if (!student) return std::unexpected(store_error_to_command_error(student.error()));
  // The outer result carries store failures. An empty inner optional means no such student and
  // becomes a not-found error.
  if (!*student) return std::unexpected(not_found_error(std::string(kNoStudentText)));
  auto dues = store::student_dues(conn, id, today);
  if (!dues) return std::unexpected(store_error_to_command_error(dues.error()));
  // Example: due_now 250 with credit 100 gives a balance of 150. An overflow in the subtraction is
  // answered as a money overflow error.
  auto balance = core::checked_sub(dues->due_now, dues->credit);
  if (!balance) return std::unexpected(money_overflow_error());

  auto enrollments = store::student_enrollments(conn, id);
  // Queries made for the profile itself go through profile_query_error, while the student and dues
  // reads above use the plain mapping.
  if (!enrollments) return std::unexpected(profile_query_error(enrollments.error()));
  Json entries = Json::array();
  for (const store::ProfileEnrollment& enrollment : *enrollments) {
    auto entry = enrollment_entry(conn, enrollment, today_text);
    // The first enrolment that fails aborts the whole profile; no partial list is returned.
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
  }

  auto payment_ids = store::student_payment_ids(conn, id);
  if (!payment_ids) return std::unexpected(profile_query_error(payment_ids.error()));
  // Receipts are built with the CalendarDate itself, not the formatted text the installments use.
  auto receipts = receipts_json(conn, *payment_ids, today);
  if (!receipts) return std::unexpected(receipts.error());
  // The timeline merges one event per receipt with one per enrolment before the single sort below.
  std::vector<Json> timeline = receipt_events(*receipts);
  auto enrolled = store::enrollment_events(conn, id);
  if (!enrolled) return std::unexpected(profile_query_error(enrolled.error()));
  for (const store::EnrollmentEvent& event : *enrolled) {
    timeline.push_back(
        Json{{"kind", "enrolled"}, {"at", event.created_at}, {"group", event.label}, {"amount", event.amount_dh}});
  }
  sort_by_at_desc(timeline);

  return Json{{"student", student_json(**student)},
              {"balance", *balance},
              {"credit", dues->credit},
              {"enrollments", std::move(entries)},
              {"receipts", Json(std::move(*receipts))},
              {"timeline", Json(std::move(timeline))}};
}

void student_get(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto id = arg_text(call, "id");
  if (!id) return;
  send_command_result(call, student_profile(*state, *id));
}

// Maps each command name to its handler. school_commands exposes this table to the command
// dispatch.
constexpr CommandEntry kSchoolCommands[] = {
    {"students_list", students_list},
    {"students_search", students_search},
    {"student_check_duplicates", student_check_duplicates},
    {"student_create", student_create},
    {"student_get", student_get},
};

}  // namespace

// The span views a constexpr array, so it stays valid for the life of the program.
std::span<const CommandEntry> school_commands() { return kSchoolCommands; }

}  // namespace zuvo::app
