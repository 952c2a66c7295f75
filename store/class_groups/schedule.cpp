// Reading stored slots and groups for the schedule rules, and building the proposed schedule.
#include "store/class_groups/schedule.h"

#include <utility>

#include "core/text.h"
#include "store/catalog/catalog.h"
#include "store/connection.h"

namespace zuvo::store {
namespace {

// Raw slot row, kept before validate_slot decides whether it becomes a WeeklySlot.
struct StoredSlot {
  std::int64_t weekday = 0;
  std::string start;
  std::string end;
  std::string room_id;
  std::string room_name;
};

struct ActiveGroupRow {
  std::string id;
  std::string name;
  std::string instructor_id;
  std::string instructor_name;
  std::string start_date;
  std::optional<std::string> end_date;
  std::string status;
};

// enrolled counts active or frozen enrollments; enrollment_count counts all of them.
struct FactsRow {
  std::string course_id;
  std::string instructor_id;
  std::string pricing_type;
  core::Dirhams price_dh;
  std::string status;
  std::string start_date;
  std::optional<std::string> end_date;
  std::int64_t enrolled = 0;
  std::int64_t enrollment_count = 0;
};

// Unparseable text becomes none just like absent text, so a stored bad end date reads as
// open-ended.
std::optional<core::CalendarDate> optional_date(const std::optional<std::string>& text) {
  return text ? core::parse_date(*text) : std::nullopt;
}

// One name looked up by id; none when no row has it.
StoreResult<std::optional<std::string>> lookup_name(Connection& conn, std::string_view sql, std::string_view id) {
  return conn.query_one(sql, {id}, [](Row& row) { return row.text(0); });
}

// Absent, null or blank: open-ended.
std::optional<std::string> group_end_date_text(const GroupIn& input) {
  // An end date that is whitespace only counts as open-ended. Otherwise the trimmed text is
  // returned.
  if (!input.end_date) return std::nullopt;
  const std::string_view trimmed = core::trim(*input.end_date);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

// Preferences are loaded afresh on every call.
bool read_time_format(Connection& conn) { return prefers_12h_clock(load_prefs(conn)); }

StoreResult<std::vector<core::WeeklySlot>> load_group_slots(Connection& conn, std::string_view group_id) {
  auto rows = conn.query(
      "SELECT s.weekday, s.start_time, s.end_time, coalesce(s.room_id, ''), coalesce(r.name, '') FROM schedule_slot s "
      "LEFT JOIN room r ON r.id = s.room_id WHERE s.group_id = ?1 ORDER BY s.weekday, s.start_time",
      {group_id}, [](Row& row) {
        return StoredSlot{row.i64(0), row.text(1), row.text(2), row.text(3), row.text(4)};
      });
  if (!rows) return std::unexpected(rows.error());
  std::vector<core::WeeklySlot> slots;
  for (const StoredSlot& row : *rows) {
    // Stored rows that validate_slot rejects are dropped without error, so they reach neither the
    // clash check nor the stored facts.
    auto slot = core::validate_slot(row.weekday, row.start, row.end, row.room_id, row.room_name);
    if (slot) slots.push_back(std::move(*slot));
  }
  return slots;
}

// Only planned and open groups are read. The inner join to course drops groups whose course row is
// missing.
StoreResult<std::vector<core::GroupSchedule>> active_group_schedules(Connection& conn) {
  // Ordered by creation so that, of several clashing groups, a save always names the same one first.
  auto rows = conn.query(
      "SELECT g.id, c.name || ' — ' || g.name, coalesce(g.instructor_id, ''), coalesce(i.full_name, ''), "
      "g.start_date, g.end_date, g.status FROM class_group g JOIN course c ON c.id = g.course_id "
      "LEFT JOIN instructor i ON i.id = g.instructor_id WHERE g.status IN ('planned','open') ORDER BY g.rowid",
      {}, [](Row& row) {
        return ActiveGroupRow{row.text(0), row.text(1),     row.text(2), row.text(3),
                              row.text(4), row.opt_text(5), row.text(6)};
      });
  if (!rows) return std::unexpected(rows.error());
  std::vector<core::GroupSchedule> schedules;
  for (ActiveGroupRow& row : *rows) {
    const auto start = core::parse_date(row.start_date);
    const auto status = core::parse_group_status(row.status);
    // A row with an unreadable start date or an unknown status is skipped rather than failing the
    // whole read.
    if (!start || !status) continue;
    // One slot query runs per group.
    auto slots = load_group_slots(conn, row.id);
    if (!slots) return std::unexpected(slots.error());
    schedules.push_back(core::GroupSchedule{std::move(row.name), std::move(row.instructor_id),
                                            std::move(row.instructor_name), std::move(*slots), std::move(row.id),
                                            *start, optional_date(row.end_date), *status});
  }
  return schedules;
}

StoreResult<std::optional<RoomRef>> lookup_room(Connection& conn, std::string_view room_id) {
  return conn.query_one("SELECT name, status FROM room WHERE id = ?1", {room_id}, [](Row& row) {
    return RoomRef{row.text(0), row.text(1)};
  });
}

// Returns none for an unknown id. Slots are loaded before the status and start date are checked,
// so a storage error from the slot query wins over those refusals.
StoreResult<std::optional<GroupFacts>> check_group_input(Connection& conn, std::string_view group_id) {
  auto row = conn.query_one(
      "SELECT course_id, coalesce(instructor_id, ''), pricing_type, price_dh, status, start_date, end_date, "
      "(SELECT count(*) FROM enrollment e WHERE e.group_id = g.id AND e.status IN ('active','frozen')), "
      "(SELECT count(*) FROM enrollment e WHERE e.group_id = g.id) FROM class_group g WHERE id = ?1",
      {group_id}, [](Row& r) {
        return FactsRow{r.text(0), r.text(1),     r.text(2), r.dirhams(3), r.text(4),
                        r.text(5), r.opt_text(6), r.i64(7),  r.i64(8)};
      });
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::nullopt;
  FactsRow& stored = **row;
  auto slots = load_group_slots(conn, group_id);
  if (!slots) return std::unexpected(slots.error());
  const auto status = core::parse_group_status(stored.status);
  if (!status) return std::unexpected(domain_error(kUnknownGroupStatusMessage));
  const auto start = core::parse_date(stored.start_date);
  // This refusal has no field; prepare_group_save ties it to start_date by matching its text.
  if (!start) return std::unexpected(domain_error(kBadGroupStartMessage));

  // room_ids starts empty and is filled below, one entry per valid slot in weekday then start
  // order, so repeats are possible.
  GroupFacts facts{std::move(stored.course_id),
                   std::move(stored.instructor_id),
                   std::move(stored.pricing_type),
                   stored.price_dh,
                   {},
                   core::sorted_slot_keys(*slots),
                   *start,
                   stored.enrolled,
                   stored.enrollment_count,
                   optional_date(stored.end_date),
                   *status};
  for (const core::WeeklySlot& slot : *slots) facts.room_ids.push_back(slot.room_id);
  return facts;
}

StoreResult<core::GroupSchedule> build_group_schedule(Connection& conn, const GroupIn& input, core::GroupStatus status,
                                                      ScheduleBuild mode) {
  const bool strict = mode == ScheduleBuild::strict;
  // A missing course or instructor is not an error here. The display name falls back to the bare
  // group name, and the instructor name falls back to empty.
  auto course_name = lookup_name(conn, "SELECT name FROM course WHERE id = ?1", input.course_id);
  if (!course_name) return std::unexpected(course_name.error());
  auto instructor_name = lookup_name(conn, "SELECT full_name FROM instructor WHERE id = ?1", input.instructor_id);
  if (!instructor_name) return std::unexpected(instructor_name.error());

  core::GroupSchedule schedule;
  const std::string name(core::trim(input.name));
  // Course "Math" with name " A " gives "Math — A".
  schedule.name = *course_name ? **course_name + " — " + name : name;
  schedule.instructor_id = input.instructor_id;
  schedule.instructor_name = instructor_name->value_or("");
  schedule.id = input.id;
  schedule.status = status;

  for (const SlotIn& sent : input.slots) {
    auto room = lookup_room(conn, sent.room_id);
    if (!room) return std::unexpected(room.error());
    // When the room is not found, an empty room name is passed on, and validate_slot decides what
    // follows.
    auto slot = core::validate_slot(sent.weekday, sent.start, sent.end, sent.room_id, *room ? (*room)->name : "");
    if (slot) {
      schedule.slots.push_back(std::move(*slot));
    } else if (strict) {
      return std::unexpected(field_error(slot.error(), "slots"));
    }
  }

  const auto start = core::parse_date(core::trim(input.start_date));
  if (!start && strict) return std::unexpected(field_error(kBadGroupStartMessage, "start_date"));
  // When the start date is unreadable, lenient mode uses a default-constructed CalendarDate.
  schedule.start_date = start.value_or(core::CalendarDate{});

  if (const auto end_text = group_end_date_text(input)) {
    // An unreadable end date in lenient mode leaves end_date none, so the group reads as
    // open-ended.
    schedule.end_date = core::parse_date(*end_text);
    if (!schedule.end_date && strict) return std::unexpected(field_error(kBadGroupEndMessage, "end_date"));
  }
  return schedule;
}

StoreResult<std::vector<core::GroupConflict>> find_group_conflicts(Connection& conn, const GroupIn& input) {
  core::GroupStatus status = core::GroupStatus::planned;
  // A missing edited group does not refuse here; it is checked as planned. Building in lenient
  // mode lets a conflict check run on partly filled input.
  if (input.id) {
    auto stored = check_group_input(conn, *input.id);
    if (!stored) return std::unexpected(stored.error());
    if (*stored) status = (*stored)->status;
  }
  auto proposed = build_group_schedule(conn, input, status, ScheduleBuild::lenient);
  if (!proposed) return std::unexpected(proposed.error());
  auto others = active_group_schedules(conn);
  if (!others) return std::unexpected(others.error());
  return core::detect_conflicts(*proposed, *others);
}

}  // namespace zuvo::store
