// Checking and applying a group status change.
#include "store/class_groups/status.h"

#include <utility>

#include "core/ids.h"
#include "core/sessions.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/class_groups/schedule.h"
#include "store/class_groups/sessions.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/pay/hooks.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Carries the error of a failed result of any type into another result type, so each step can hand
// on a failure in one line. Call it only on a result that holds an error.
template <class T>
std::unexpected<StoreError> failed(const StoreResult<T>& result) {
  return std::unexpected(result.error());
}

// A missing reason becomes a field error on "reason", a non-manager a forbidden refusal with no
// field, and a rule refusal a plain domain error.
StoreError status_refusal(const core::StatusChangeRefusal& refusal) {
  switch (refusal.kind) {
    case core::StatusChangeRefusal::Kind::missing_reason: return field_error(refusal.message, "reason");
    case core::StatusChangeRefusal::Kind::not_a_manager:
      return StoreError::domain(refusal.message, std::nullopt, RefusalKind::forbidden);
    case core::StatusChangeRefusal::Kind::rule: break;
  }
  return domain_error(refusal.message);
}

// A monthly enrollment of the group as the reopening reads it.
struct MonthlyEnrollment {
  std::string id;
  // Stored text; freeze_start parses only its first ten characters, the date part.
  std::string enrolled_on;
  std::optional<std::string> last_charged_month;  // YYYY-MM
};

// The first day the freeze covers: the month after the last monthly charge, else the day of
// enrolling; none when neither reads.
std::optional<core::CalendarDate> freeze_start(const MonthlyEnrollment& enrollment) {
  // A last charge for month 03 reads as the 1st of month 03, so the freeze starts on the 1st of
  // month 04.
  if (enrollment.last_charged_month) {
    if (auto month = core::parse_date(*enrollment.last_charged_month + "-01")) return core::next_month(*month);
  }
  // Also the fallback when the charged month text does not parse; the cut to ten characters lets a
  // stored timestamp read as its date.
  return core::parse_date(std::string_view(enrollment.enrolled_on).substr(0, 10));
}

// Keeps the months a finished group stood still out of its students' monthly billing: each
// monthly enrollment still on the books is frozen from the month after its last charge through
// the end of last month.
StoreResult<void> freeze_monthly_billing(WriteTx& tx, const GroupStatusChange& change) {
  // Covers stopped enrollments as well as active and frozen ones. The subquery gives each
  // enrollment's latest monthly charge month, or NULL when it has none.
  auto enrollments = tx.conn().query(
      "SELECT e.id, e.enrolled_on, (SELECT max(c.period_month) FROM charge c WHERE c.enrollment_id = e.id AND "
      "c.kind = 'monthly') FROM enrollment e WHERE e.group_id = ?1 AND e.pricing_type = 'monthly' AND "
      "e.status IN ('active','frozen','stopped')",
      {change.group_id}, [](Row& row) {
        return MonthlyEnrollment{row.text(0), row.text(1), row.opt_text(2)};
      });
  if (!enrollments) return failed(enrollments);
  // last_day is the last day of the previous month. Today in month 05 gives the 1st of month 05,
  // minus one day, which is the last day of month 04.
  const core::CalendarDate first_of_month{change.today.year, change.today.month, 1};
  const core::CalendarDate last_day = core::add_days(first_of_month, -1);
  for (const MonthlyEnrollment& enrollment : *enrollments) {
    const auto first_day = freeze_start(enrollment);
    // Skipped when no start reads or when the enrollment is already charged through last month.
    // For example, a last charge in month 04 with today in month 05 starts the freeze in month 05,
    // after last_day.
    if (!first_day || last_day < *first_day) continue;
    const std::string id = core::new_id();
    const std::string from = core::format_date(*first_day);
    const std::string to = core::format_date(last_day);
    auto inserted = exec_journaled(
        tx, "INSERT INTO enrollment_freeze(id, enrollment_id, from_date, to_date, reason) VALUES (?1,?2,?3,?4,?5)",
        {id, enrollment.id, from, to, kReopenFreezeReason}, "enrollment_freeze", id, JournalOp::Insert,
        Fields{{"enrollment_id", enrollment.id}, {"from", from}, {"to", to}});
    if (!inserted) return failed(inserted);
  }
  return {};
}

// The group's scheduled sessions that have not begun: later days, and today's after the cut-off.
StoreResult<std::vector<std::string>> future_scheduled_sessions(WriteTx& tx, const GroupStatusChange& change) {
  // The cut-off comes from today's date and the transaction's clock; today's sessions starting at
  // or before it are left alone.
  const core::SessionCutoff cutoff = core::session_cutoff(change.today, tx.tx_now_ms);
  return tx.conn().query_text_list(
      "SELECT id FROM session WHERE group_id = ?1 AND status = 'scheduled' AND "
      "(date > ?2 OR (date = ?2 AND start_time > ?3))",
      {change.group_id, cutoff.date, cutoff.time});
}

StoreResult<void> end_future_sessions(WriteTx& tx, const GroupStatusChange& change) {
  auto ids = future_scheduled_sessions(tx, change);
  if (!ids) return failed(ids);
  for (const std::string& id : *ids) {
    // Only completed or cancelled reach here. Completion deletes the sessions, while cancellation
    // keeps them as cancelled, so they still show in the timetable and still block generation at
    // their date and start.
    auto written = change.to == core::GroupStatus::completed
                       ? exec_journaled(tx, "DELETE FROM session WHERE id = ?1", {id}, "session", id, JournalOp::Delete,
                                        Fields{{"group_id", change.group_id}})
                       : exec_journaled(tx, "UPDATE session SET status = 'cancelled' WHERE id = ?1", {id}, "session",
                                        id, JournalOp::Update, Fields{{"status", "cancelled"}});
    if (!written) return failed(written);
  }
  return {};
}

StoreResult<void> open_group(WriteTx& tx, const GroupStatusChange& change) {
  // Only a reopening from completed freezes billing and pauses pay; opening from any other status
  // skips both.
  if (change.from == core::GroupStatus::completed) {
    if (auto frozen = freeze_monthly_billing(tx, change); !frozen) return frozen;
    if (auto paused = record_group_pause(tx, change.group_id, change.today); !paused) return paused;
  }
  auto from = generation_start_date(tx.conn(), change.group_id, change.start_date, change.today);
  if (!from) return failed(from);
  const core::CalendarDate to = core::session_horizon(change.start_date, change.end_date, change.today);
  if (auto generated = generate_sessions(tx, change.group_id, *from, to, change.slots); !generated) {
    return failed(generated);
  }
  // The last step of opening, whatever the previous status was.
  return earn_fixed_at_group_start(tx, change.group_id, change.today);
}

}  // namespace

StoreResult<GroupStatusChange> prepare_group_status_change(Connection& conn, std::string_view group_id,
                                                           std::string_view status,
                                                           const std::optional<std::string>& reason,
                                                           core::Role acting_role, const core::CalendarDate& today) {
  // The status is parsed before the group is read, so an unknown status text is refused even for
  // an id that does not exist.
  const auto to = core::parse_group_status(status);
  if (!to) return std::unexpected(domain_error(kUnknownStatusMessage));
  auto facts = check_group_input(conn, group_id);
  if (!facts) return failed(facts);
  // check_group_input gives none for an unknown id. Its own refusals, an unknown stored status or
  // a bad start date, pass through failed.
  if (!*facts) return std::unexpected(domain_error(kGroupNotFoundMessage));
  // Trimmed once here; this value is what check_status_change judges and what the journal and
  // activity summary record, so a blank reason counts as none.
  const std::optional<std::string> trimmed_reason = core::trim_optional_text(reason);
  if (auto allowed = core::check_status_change((*facts)->status, *to, acting_role, trimmed_reason); !allowed) {
    return std::unexpected(status_refusal(allowed.error()));
  }

  // The inner join gives no row when the group's course is missing. That case is reported through
  // StoreError::sqlite, not as a domain refusal.
  auto display_name = conn.query_one(
      "SELECT c.name || ' — ' || g.name FROM class_group g JOIN course c ON c.id = g.course_id WHERE g.id = ?1",
      {group_id}, [](Row& row) { return row.text(0); });
  if (!display_name) return failed(display_name);
  if (!*display_name) {
    return std::unexpected(
        StoreError::sqlite(binding_error("the course of class group " + std::string(group_id) + " is missing")));
  }
  // The slots are read now, so the opening branch can generate sessions inside the transaction
  // without another read.
  auto slots = load_group_slots(conn, group_id);
  if (!slots) return failed(slots);
  // Positional order follows GroupStatusChange: `to` is the requested status and `from` the stored
  // one.
  return GroupStatusChange{
      std::string(group_id), *to,   (*facts)->status,  (*facts)->start_date,     (*facts)->end_date,
      trimmed_reason,        today, std::move(*slots), std::move(**display_name)};
}

bool needs_monthly_charges_first(const GroupStatusChange& change) {
  // Only ending and cancelling qualify; apply_group_status also uses this test to choose the
  // branch that ends sessions.
  return change.to == core::GroupStatus::completed || change.to == core::GroupStatus::cancelled;
}

StoreResult<void> apply_group_status(WriteTx& tx, const GroupStatusChange& change) {
  const std::string_view from_text = core::group_status_text(change.from);
  const std::string_view to_text = core::group_status_text(change.to);
  auto updated =
      exec_journaled(tx, "UPDATE class_group SET status = ?2, updated_at = ?3 WHERE id = ?1",
                     {change.group_id, to_text, tx.now_text()}, "class_group", change.group_id, JournalOp::Update,
                     Fields{{"from", from_text}, {"to", to_text}, {"reason", change.reason}});
  if (!updated) return failed(updated);

  // At most one branch runs. A change to planned touches no session.
  if (needs_monthly_charges_first(change)) {
    if (auto ended = end_future_sessions(tx, change); !ended) return ended;
  } else if (change.to == core::GroupStatus::open) {
    if (auto opened = open_group(tx, change); !opened) return opened;
  }

  // The activity row is written last, only after every earlier step has succeeded; the reason
  // suffix is added only when a reason is present.
  std::string summary = core::fill_template(
      activity::kSummaryGroupStatus,
      {change.display_name, core::group_status_label(change.from), core::group_status_label(change.to)});
  if (change.reason) summary += core::fill_template(activity::kSummaryReasonSuffix, {*change.reason});
  return append_activity_log(tx, activity::kGroupStatus, "class_group", change.group_id, summary);
}

}  // namespace zuvo::store
