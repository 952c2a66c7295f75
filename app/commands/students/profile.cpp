// The student profile: the student, the money position (due now less credit, the credit, and what
// falls due later), each enrolment with its instalments, the receipts, and a timeline of enrolments
// and receipts, newest first.
#include <algorithm>

#include "app/commands/payments/receipt_view.h"
#include "app/commands/students/registry.h"
#include "app/commands/students/views.h"
#include "app/dispatch/json.h"
#include "core/clock.h"
#include "core/money.h"

namespace zuvo::app {
namespace {

constexpr std::string_view kNoStudentText = "لم يُعثر على هذا الطالب.";

// One instalment as the profile shows it, numbered from 1 within the enrolment.
struct InstallmentRow {
  std::int64_t seq = 0;
  std::string due_date;
  core::Dirhams amount;
  core::Dirhams paid;
  std::string_view status;
};

// An enrolment with its totals and instalments; the monthly fee only for a monthly group.
struct EnrollmentEntry {
  std::string id;
  std::string group_id;
  std::string group_name;
  std::string course_name;
  std::string pricing_type;
  std::string status;
  core::Dirhams net_total;
  core::Dirhams paid;
  core::Dirhams remaining;
  std::vector<InstallmentRow> installments;
  std::optional<core::Dirhams> monthly_fee;
  std::optional<std::int64_t> billing_day;
};

}  // namespace

template <>
struct RecordOf<InstallmentRow> {
  using R = InstallmentRow;
  static constexpr auto description =
      record<R>({"InstallmentRow"}, field("seq", &R::seq), field("due_date", &R::due_date), field("amount", &R::amount),
                field("paid", &R::paid), field("status", &R::status));
};

template <>
struct RecordOf<EnrollmentEntry> {
  using R = EnrollmentEntry;
  static constexpr auto description =
      record<R>({"ProfileEnrollment"}, field("id", &R::id), field("group_id", &R::group_id),
                field("group_name", &R::group_name), field("course_name", &R::course_name),
                field("pricing_type", &R::pricing_type), field("status", &R::status), field("net_total", &R::net_total),
                field("paid", &R::paid), field("remaining", &R::remaining), field("installments", &R::installments),
                field("monthly_fee", &R::monthly_fee), field("billing_day", &R::billing_day));
};

namespace {

// paid, overdue (due before today and not paid), partial, or due.
std::string_view installment_state(const store::InstallmentLine& line, std::string_view today) {
  if (line.paid_dh >= line.amount_dh) return "paid";
  if (line.due_date < today) return "overdue";
  if (line.paid_dh.is_positive()) return "partial";
  return "due";
}

std::vector<InstallmentRow> installment_rows(const std::vector<store::InstallmentLine>& lines, std::string_view today) {
  std::vector<InstallmentRow> rows;
  rows.reserve(lines.size());
  std::int64_t seq = 0;
  for (const store::InstallmentLine& line : lines) {
    rows.push_back(InstallmentRow{++seq, line.due_date, line.amount_dh, line.paid_dh, installment_state(line, today)});
  }
  return rows;
}

std::expected<EnrollmentEntry, CommandError> enrollment_entry(store::Connection& conn,
                                                              const store::ProfileEnrollment& e,
                                                              std::string_view today) {
  auto lines = store::enrollment_installments(conn, e.id);
  if (!lines) return std::unexpected(engine_error_to_command_error(lines.error()));
  core::MoneySum net_total;
  core::MoneySum paid;
  for (const store::InstallmentLine& line : *lines) {
    net_total.add(line.amount_dh);
    paid.add(line.paid_dh);
  }
  auto net = net_total.total();
  auto paid_total = paid.total();
  auto remaining = net && paid_total ? core::checked_sub(*net, *paid_total) : net;
  if (!net || !paid_total || !remaining) return std::unexpected(money_overflow_error());
  return EnrollmentEntry{e.id,
                         e.group_id,
                         e.group_name,
                         e.course_name,
                         e.pricing_type,
                         e.status,
                         *net,
                         *paid_total,
                         *remaining,
                         installment_rows(*lines, today),
                         e.pricing_type == "monthly" ? std::optional(e.group_price_dh) : std::nullopt,
                         e.billing_day};
}

Json copied(const Json& view, const char* key) {
  auto it = view.find(key);
  return it == view.end() ? Json(nullptr) : *it;
}

// One event per receipt: "void" for a voided one (at the time of the payment), else "payment".
std::vector<Json> receipt_events(const std::vector<Json>& receipts) {
  std::vector<Json> events;
  for (const Json& view : receipts) {
    const Json status = copied(view, "status");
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
  std::stable_sort(events.begin(), events.end(), [](const Json& a, const Json& b) {
    const Json& at_a = a["at"];
    const Json& at_b = b["at"];
    if (!at_a.is_string()) return false;
    if (!at_b.is_string()) return true;
    return at_a.get_ref<const std::string&>() > at_b.get_ref<const std::string&>();
  });
}

Result<Json> student_profile(Work& work, const std::string& id) {
  store::Connection& conn = work.conn();
  const core::CalendarDate today = core::business_today();
  const std::string today_text = core::format_date(today);

  auto student = store::get_student(conn, id);
  if (!student) return std::unexpected(student.error());
  if (!*student) return std::unexpected(not_found_error(std::string(kNoStudentText)));
  auto dues = store::student_dues(conn, id, today);
  if (!dues) return std::unexpected(dues.error());
  auto balance = core::checked_sub(dues->due_now, dues->credit);
  if (!balance) return std::unexpected(money_overflow_error());

  auto enrollments = store::student_enrollments(conn, id);
  if (!enrollments) return std::unexpected(engine_error_to_command_error(enrollments.error()));
  std::vector<EnrollmentEntry> entries;
  entries.reserve(enrollments->size());
  for (const store::ProfileEnrollment& enrollment : *enrollments) {
    auto entry = enrollment_entry(conn, enrollment, today_text);
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
  }

  auto payment_ids = store::student_payment_ids(conn, id);
  if (!payment_ids) return std::unexpected(engine_error_to_command_error(payment_ids.error()));
  auto receipts = receipts_json(conn, *payment_ids, today);
  if (!receipts) return std::unexpected(receipts.error());
  std::vector<Json> timeline = receipt_events(*receipts);
  auto enrolled = store::enrollment_events(conn, id);
  if (!enrolled) return std::unexpected(engine_error_to_command_error(enrolled.error()));
  for (const store::EnrollmentEvent& event : *enrolled) {
    timeline.push_back(
        Json{{"kind", "enrolled"}, {"at", event.created_at}, {"group", event.label}, {"amount", event.amount_dh}});
  }
  sort_by_at_desc(timeline);

  return Json{{"student", student_json(**student)},
              {"balance", *balance},
              {"credit", dues->credit},
              {"due_later", dues->due_later},
              {"enrollments", write_records<Json>(entries)},
              {"receipts", Json(std::move(*receipts))},
              {"timeline", Json(std::move(timeline))}};
}

}  // namespace

std::vector<CommandEntry> student_profile_commands() {
  return {
      declare({.name = "student_get", .check = Check::read(core::perm::students_view)}, student_profile,
              arg::text("id")),
  };
}

}  // namespace zuvo::app
