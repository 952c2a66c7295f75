// Session generation, regeneration after a schedule change, and the start-up catch-up.
#include "store/class_groups/sessions.h"

#include <string>
#include <utility>

#include "core/ids.h"
#include "core/sessions.h"
#include "store/class_groups/schedule.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// One group the start-up job will generate sessions for.
struct CatchUpJob {
  // The window is inclusive at both ends and goes straight to generate_sessions; the slots are
  // loaded during planning, so the transaction only has to write.
  std::string group_id;
  core::CalendarDate from;
  core::CalendarDate to;
  std::vector<core::WeeklySlot> slots;
};

// A planned or open group as read outside any transaction, with its dates still raw text for
// plan_catch_up to parse.
struct MeetingGroupRow {
  std::string id;
  std::string start_date;
  std::optional<std::string> end_date;
};

// True when the group already has any session at this date and start time, whatever its status;
// generate_sessions then skips that meeting.
StoreResult<bool> session_exists(Connection& conn, std::string_view group_id, std::string_view date,
                                 std::string_view start) {
  auto count = conn.query_int("SELECT count(*) FROM session WHERE group_id = ?1 AND date = ?2 AND start_time = ?3",
                              {group_id, date, start});
  if (!count) return std::unexpected(count.error());
  return *count >= 1;
}

// The job for one group, or none when it is already generated up to its horizon (or unreadable).
StoreResult<std::optional<CatchUpJob>> plan_catch_up(Connection& conn, const MeetingGroupRow& group,
                                                     const core::CalendarDate& today) {
  const auto start = core::parse_date(group.start_date);
  // An unreadable start date skips this group and does not fail the whole start-up job.
  if (!start) return std::nullopt;
  // A missing end date and an unreadable one both reach session_horizon as none.
  const auto end = group.end_date ? core::parse_date(*group.end_date) : std::nullopt;
  const core::CalendarDate to = core::session_horizon(*start, end, today);
  auto from = generation_start_date(conn, group.id, *start, today);
  if (!from) return std::unexpected(from.error());
  // No job when the window is empty, as when the generation start falls after the horizon.
  if (to < *from) return std::nullopt;
  auto last = conn.query_one("SELECT max(date) FROM session WHERE group_id = ?1", {group.id},
                             [](Row& row) { return row.opt_text(0); });
  if (!last) return std::unexpected(last.error());
  // The result holds three layers: the query outcome, the optional row, and the nullable
  // max(date). A group with no sessions still yields one row holding NULL, so last_date is none
  // and the group gets a job.
  const auto last_date = *last && **last ? core::parse_date(***last) : std::nullopt;
  // Only the latest session date is compared, so gaps before it do not make a job by themselves.
  if (last_date && *last_date >= to) return std::nullopt;
  auto slots = load_group_slots(conn, group.id);
  if (!slots) return std::unexpected(slots.error());
  return CatchUpJob{group.id, *from, to, std::move(*slots)};
}

}  // namespace

StoreResult<std::uint64_t> generate_sessions(WriteTx& tx, std::string_view group_id, const core::CalendarDate& from,
                                             const core::CalendarDate& to, const std::vector<core::WeeklySlot>& slots) {
  std::uint64_t inserted = 0;
  for (const core::PlannedMeeting& meeting : core::plan_meetings(from, to, slots)) {
    const std::string date = core::format_date(meeting.date);
    const std::string start = core::format_hhmm(meeting.start);
    // This is checked for each meeting inside the transaction, so a rerun never adds a second row
    // where a held, cancelled or already generated session exists.
    auto exists = session_exists(tx.conn(), group_id, date, start);
    if (!exists) return std::unexpected(exists.error());
    if (*exists) continue;
    const std::string id = core::new_id();
    auto written = exec_journaled(
        tx,
        "INSERT INTO session(id, group_id, date, start_time, end_time, room_id, status, minutes, created_at) "
        "VALUES (?1,?2,?3,?4,?5,?6,'scheduled',?7,?8)",
        {id, group_id, date, start, core::format_hhmm(meeting.end), meeting.room_id,
         static_cast<std::int64_t>(meeting.minutes), tx.now_text()},
        "session", id, JournalOp::Insert, Fields{{"group_id", group_id}, {"date", date}, {"start", start}});
    if (!written) return std::unexpected(written.error());
    // Only real inserts are counted. For example, 10 planned meetings of which 3 already exist
    // give 7.
    ++inserted;
  }
  return inserted;
}

StoreResult<core::CalendarDate> generation_start_date(Connection& conn, std::string_view group_id,
                                                      const core::CalendarDate& start_date,
                                                      const core::CalendarDate& today) {
  // Any session row of any status or date counts; its presence tells core::generation_start
  // whether the group was ever generated.
  auto count = conn.query_int("SELECT count(*) FROM session WHERE group_id = ?1", {group_id});
  if (!count) return std::unexpected(count.error());
  return core::generation_start(start_date, *count > 0, today);
}

StoreResult<std::uint64_t> regenerate_sessions(WriteTx& tx, std::string_view group_id,
                                               const core::CalendarDate& start_date,
                                               const std::optional<core::CalendarDate>& end_date,
                                               const std::vector<core::WeeklySlot>& slots,
                                               const core::CalendarDate& today) {
  // This must be decided before the deletes. Suppose every session of the group is scheduled and
  // dated today or later. Deleting first would leave no row, so the start would fall back to the
  // group's start date and past days would be regenerated.
  auto from = generation_start_date(tx.conn(), group_id, start_date, today);
  if (!from) return std::unexpected(from.error());
  // Only scheduled sessions from today on are removed. Past, held and cancelled ones stay and keep
  // blocking new sessions at their date and start.
  auto scheduled =
      tx.conn().query_text_list("SELECT id FROM session WHERE group_id = ?1 AND status = 'scheduled' AND date >= ?2",
                                {group_id, core::format_date(today)});
  if (!scheduled) return std::unexpected(scheduled.error());
  for (const std::string& id : *scheduled) {
    auto deleted = exec_journaled(tx, "DELETE FROM session WHERE id = ?1", {id}, "session", id, JournalOp::Delete,
                                  Fields{{"group_id", group_id}});
    if (!deleted) return std::unexpected(deleted.error());
  }
  return generate_sessions(tx, group_id, *from, core::session_horizon(start_date, end_date, today), slots);
}

StoreResult<void> catch_up_sessions(Store& store, const core::CalendarDate& today) {
  // Planning reads use the store's own connection before any transaction opens.
  auto groups = store.conn.query("SELECT id, start_date, end_date FROM class_group WHERE status IN ('planned','open')",
                                 {}, [](Row& row) {
                                   return MeetingGroupRow{row.text(0), row.text(1), row.opt_text(2)};
                                 });
  if (!groups) return std::unexpected(groups.error());
  std::vector<CatchUpJob> jobs;
  for (const MeetingGroupRow& group : *groups) {
    auto job = plan_catch_up(store.conn, group, today);
    // A read error for any group aborts the whole job before anything is written.
    if (!job) return std::unexpected(job.error());
    if (*job) jobs.push_back(std::move(**job));
  }
  if (jobs.empty()) return {};

  auto tx = begin_write(store);
  if (!tx) return std::unexpected(tx.error());
  for (const CatchUpJob& job : jobs) {
    auto generated = generate_sessions(*tx, job.group_id, job.from, job.to, job.slots);
    // A failure returns before commit_write runs, so none of this run's inserts are committed.
    if (!generated) return std::unexpected(generated.error());
  }
  // One commit covers the sessions of every group.
  return commit_write(std::move(*tx));
}

}  // namespace zuvo::store
