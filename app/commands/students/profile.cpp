// The student profile: the student, the money position (due now less credit, the credit, and what
// falls due later), each enrolment with its instalments, the receipts, and a timeline of enrolments
// and receipts, newest first.
#include <algorithm>

#include "app/commands/payments/receipt_view.h"
#include "app/commands/payments/records.h"
#include "app/commands/students/registry.h"
#include "app/commands/students/views.h"
#include "core/clock.h"
#include "core/money.h"

namespace zuvo::app {
namespace {

// Answered as not-found when get_student finds no row.
constexpr std::string_view kNoStudentText = "لم يُعثر على هذا الطالب.";
// The reason carried by every "void" event.
constexpr std::string_view kVoidReceiptText = "إيصال ملغى";

// One instalment as the profile shows it, numbered from 1 within the enrolment.
struct InstallmentRow {
  // Counts from 1 in the order the store returns the instalments.
  std::int64_t seq = 0;
  std::string due_date;
  core::Dirhams amount;
  core::Dirhams paid;
  // Always one of the four literals from installment_state.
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
  // Set only when pricing_type is "monthly"; it is the group's price.
  std::optional<core::Dirhams> monthly_fee;
  std::optional<std::int64_t> billing_day;
};

// One line of the timeline: an enrolment, a payment or a voided receipt; each kind carries only
// its own members.
struct TimelineEvent {
  // "enrolled", "payment" or "void".
  std::string_view kind;
  std::string at;
  std::optional<std::string> serial;
  std::optional<core::Dirhams> amount;
  std::optional<std::string> method;
  std::optional<std::string_view> reason;
  std::optional<std::string> group;
};

struct StudentProfile {
  store::Student student;
  // Can be negative when the credit exceeds what is due now.
  core::Dirhams balance;  // due now less the credit
  core::Dirhams credit;
  core::Dirhams due_later;
  std::vector<EnrollmentEntry> enrollments;
  std::vector<store::ReceiptView> receipts;  // newest first
  std::vector<TimelineEvent> timeline;       // newest first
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

template <>
struct RecordOf<TimelineEvent> {
  using R = TimelineEvent;
  static constexpr auto description = record<R>(
      {"TimelineEvent"}, field("kind", &R::kind), field("at", &R::at), field("serial", &R::serial).omit_none(),
      field("amount", &R::amount).omit_none(), field("method", &R::method).omit_none(),
      field("reason", &R::reason).omit_none(), field("group", &R::group).omit_none());
};

template <>
struct RecordOf<StudentProfile> {
  using R = StudentProfile;
  static constexpr auto description =
      record<R>({"StudentProfile"}, field("student", &R::student), field("balance", &R::balance),
                field("credit", &R::credit), field("due_later", &R::due_later), field("enrollments", &R::enrollments),
                field("receipts", &R::receipts), field("timeline", &R::timeline));
};

namespace {

// paid, overdue (due before today and not paid), partial, or due.
std::string_view installment_state(const store::InstallmentLine& line, std::string_view today) {
  // The order of the checks decides. A fully paid line is "paid" even when past due. A part-paid
  // line due before today is "overdue", not "partial". Example: amount 300, paid 100: due before
  // today gives "overdue", due today or later gives "partial". The dates are compared as text.
  if (line.paid_dh >= line.amount_dh) return "paid";
  if (line.due_date < today) return "overdue";
  if (line.paid_dh.is_positive()) return "partial";
  return "due";
}

// seq restarts at 1 for each enrolment.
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
  // Totals come from the instalments, not from the enrolment row. MoneySum's total() fails on
  // overflow. Example: three lines of 400 with 400 and 150 paid give net 1200, paid 550, remaining
  // 650.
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
  // When either sum failed, remaining just copies net, so the single check below refuses every
  // overflow case.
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

// One event per receipt: "void" for a voided one (at the time of the payment), else "payment".
void add_receipt_events(const std::vector<store::ReceiptView>& receipts, std::vector<TimelineEvent>& events) {
  // A void event has a serial and reason but no amount or method. A payment has a serial, amount
  // and method. Both use the receipt's received_at.
  for (const store::ReceiptView& view : receipts) {
    const store::ReceiptRow& receipt = view.receipt;
    if (receipt.status == "void") {
      events.push_back(TimelineEvent{.kind = "void",
                                     .at = receipt.received_at,
                                     .serial = receipt.serial,
                                     .reason = std::string_view(kVoidReceiptText)});
    } else {
      events.push_back(TimelineEvent{.kind = "payment",
                                     .at = receipt.received_at,
                                     .serial = receipt.serial,
                                     .amount = receipt.amount_dh,
                                     .method = receipt.method});
    }
  }
}

// Newest first; events of one instant keep the order they were added in (receipts before
// enrolments).
void sort_by_at_desc(std::vector<TimelineEvent>& events) {
  // The at texts are compared with >, so newest comes first. stable_sort keeps events of one
  // instant in the order they were added.
  std::stable_sort(events.begin(), events.end(),
                   [](const TimelineEvent& a, const TimelineEvent& b) { return a.at > b.at; });
}

Result<StudentProfile> student_profile(Work& work, const std::string& id) {
  store::Connection& conn = work.conn();
  // today is taken once, so dues, instalment states and receipts all use the same day.
  const core::CalendarDate today = core::business_today();
  const std::string today_text = core::format_date(today);

  auto student = store::get_student(conn, id);
  if (!student) return std::unexpected(student.error());
  if (!*student) return std::unexpected(not_found_error(std::string(kNoStudentText)));
  auto dues = store::student_dues(conn, id, today);
  if (!dues) return std::unexpected(dues.error());
  auto balance = core::checked_sub(dues->due_now, dues->credit);
  // The whole profile is refused if due now minus credit leaves the 64-bit range.
  if (!balance) return std::unexpected(money_overflow_error());

  auto enrollments = store::student_enrollments(conn, id);
  if (!enrollments) return std::unexpected(engine_error_to_command_error(enrollments.error()));
  std::vector<EnrollmentEntry> entries;
  entries.reserve(enrollments->size());
  for (const store::ProfileEnrollment& enrollment : *enrollments) {
    auto entry = enrollment_entry(conn, enrollment, today_text);
    // One enrolment that fails makes the whole profile fail.
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
  }

  auto payment_ids = store::student_payment_ids(conn, id);
  if (!payment_ids) return std::unexpected(engine_error_to_command_error(payment_ids.error()));
  auto receipts = read_receipts(conn, *payment_ids, today);
  if (!receipts) return std::unexpected(receipts.error());
  std::vector<TimelineEvent> timeline;
  // Receipts are added before enrolments, so at an equal instant they stay ahead after the stable
  // sort.
  add_receipt_events(*receipts, timeline);
  auto enrolled = store::enrollment_events(conn, id);
  if (!enrolled) return std::unexpected(engine_error_to_command_error(enrolled.error()));
  for (store::EnrollmentEvent& event : *enrolled) {
    // The event's time and label are moved from the store rows, which are not used afterwards.
    timeline.push_back(TimelineEvent{.kind = "enrolled",
                                     .at = std::move(event.created_at),
                                     .amount = event.amount_dh,
                                     .group = std::move(event.label)});
  }
  sort_by_at_desc(timeline);

  return StudentProfile{std::move(**student), *balance,           dues->credit, dues->due_later, std::move(entries),
                        std::move(*receipts), std::move(timeline)};
}

}  // namespace

// Reading a profile needs students_view and writes nothing.
std::vector<CommandEntry> student_profile_commands() {
  return {
      declare({.name = "student_get", .check = Check::read(core::perm::students_view)}, student_profile,
              arg::text("id")),
  };
}

}  // namespace zuvo::app
