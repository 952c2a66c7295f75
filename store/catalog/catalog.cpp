// Preferences, courses, rooms and the lists of fee items and discount types. Saves run in their
// own write transaction and read the saved row back before committing.
#include "store/catalog/catalog.h"

#include "core/ids.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// JSON white space around a value is allowed when the stored text is read.
std::string_view json_trim(std::string_view text) {
  // Only the four JSON white-space characters are stripped; any other leading or trailing
  // character is kept.
  constexpr std::string_view kSpace = " \t\n\r";
  const auto first = text.find_first_not_of(kSpace);
  // An empty or all-white-space text yields an empty view, so it never equals a quoted value such
  // as "\"12h\"".
  if (first == std::string_view::npos) return {};
  // The length is the last non-space index minus the first plus one: for two spaces, then "12h" in
  // quotes, then a newline, first is 2 and last is 6, giving the five characters of the quoted
  // value.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Column positions must match the SELECTs in load_course and list_courses: id, name, category,
// description, pricing type, price, sessions, status. list_courses sends NULL in position 3, so
// listed courses carry no description.
Course course_from_row(Row& row) {
  return Course{row.text(0), row.text(1),    row.opt_text(2), row.opt_text(3),
                row.text(4), row.dirhams(5), row.opt_i64(6),  row.text(7)};
}

// Reads id, name, capacity and status in that order, the shape selected by both load_room and
// list_rooms.
Room room_from_row(Row& row) { return Room{row.text(0), row.text(1), row.i64(2), row.text(3)}; }

}  // namespace

// A missing status means active. The comparison is exact, so "Active" or " archived" is refused,
// and the refusal is a domain error, not one tied to a field.
StoreResult<std::string> parse_catalog_status(const std::optional<std::string>& status) {
  if (!status || *status == "active") return std::string("active");
  if (*status == "archived") return std::string("archived");
  return std::unexpected(domain_error("الحالة غير معروفة."));
}

// ---------------------------------------------------------------- preferences

StoreResult<PrefTexts> load_prefs(Connection& conn) {
  PrefTexts prefs;
  auto done = conn.each_row("SELECT key, value FROM pref", {}, [&](Row& row) {
    std::string key = row.text(0);
    std::string value = row.text(1);
    // Keys come from a column used as the upsert conflict target in save_prefs; insert_or_assign
    // keeps the value of the last row read for a key.
    prefs.insert_or_assign(std::move(key), std::move(value));
  });
  // On a failed query the partly filled map is dropped and only the error is returned.
  if (!done) return std::unexpected(done.error());
  return prefs;
}

// Takes the load result itself, so a caller can pass a failed read directly; that case answers
// false.
bool prefers_12h_clock(const StoreResult<PrefTexts>& prefs) {
  if (!prefs) return false;
  auto it = prefs->find("time_format");
  // Stored values are JSON text, so the match is against the quoted string after trimming; an
  // unquoted 12h or a quoted "12H" means the 24-hour clock.
  return it != prefs->end() && json_trim(it->second) == "\"12h\"";
}

StoreResult<PrefTexts> save_prefs(WriteTx& tx, const PrefChanges& changes) {
  // An empty change map skips the loop but still writes the activity row and returns the stored
  // preferences.
  for (const auto& [key, value] : changes) {
    std::string value_json;
    // The value is encoded as a JSON string here, which is why readers compare against quoted
    // text.
    append_json_string(value_json, value);
    // A new key is inserted and an existing one overwritten, yet both are journaled as Update,
    // with the raw value rather than its JSON form.
    auto written =
        exec_journaled(tx,
                       "INSERT INTO pref(key, value, updated_at) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET value = ?2, updated_at = ?3",
                       {key, value_json, tx.now_text()}, "pref", key, JournalOp::Update, Fields{{key, value}});
    if (!written) return std::unexpected(written.error());
  }
  // One activity row covers the whole batch and names no entity.
  if (auto logged =
          append_activity_log(tx, activity::kPrefsUpdate, "pref", std::nullopt, activity::kSummaryPrefsUpdate);
      !logged) {
    return std::unexpected(logged.error());
  }
  // Reading through the transaction's connection returns every stored key, including the ones just
  // written but not yet committed.
  auto saved = load_prefs(tx.conn());
  if (!saved) return std::unexpected(saved.error());
  return saved;
}

// ---------------------------------------------------------------- courses

StoreResult<std::optional<Course>> load_course(Connection& conn, std::string_view id) {
  return conn.query_one(
      "SELECT id, name, category, description, pricing_type, default_price_dh, default_sessions, status FROM course "
      "WHERE id = ?1",
      {id}, course_from_row);
}

StoreResult<Course> save_course(WriteTx& tx, const Course& course, bool exists) {
  // Only price, name, pricing type and status go to the journal; category, description and
  // sessions are written but not journaled.
  const Fields fields{{"default_price_dh", course.default_price_dh},
                      {"name", course.name},
                      {"pricing_type", course.pricing_type},
                      {"status", course.status}};
  // Bound as ?1 to ?9; ?9, the transaction time, becomes updated_at on an update and created_at on
  // an insert.
  const Params params = {course.id,
                         course.name,
                         course.category,
                         course.description,
                         course.pricing_type,
                         course.default_price_dh,
                         course.default_sessions,
                         course.status,
                         tx.now_text()};
  // The caller decides insert or update through `exists`; save_course_input sets it only after
  // loading the course by its id.
  auto written =
      exists
          ? exec_journaled(tx,
                           "UPDATE course SET name = ?2, category = ?3, description = ?4, pricing_type = ?5, "
                           "default_price_dh = ?6, default_sessions = ?7, status = ?8, updated_at = ?9 WHERE id = ?1",
                           params, "course", course.id, JournalOp::Update, fields)
          : exec_journaled(tx,
                           "INSERT INTO course(id, name, category, description, pricing_type, default_price_dh, "
                           "default_sessions, status, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)",
                           params, "course", course.id, JournalOp::Insert, fields);
  if (!written) return std::unexpected(written.error());
  // The summary template follows the same insert or update choice and is filled with the course
  // name.
  const std::string summary =
      core::fill_template(exists ? activity::kSummaryCourseUpdate : activity::kSummaryCourseCreate, {course.name});
  auto logged =
      append_activity_log(tx, exists ? activity::kCourseUpdate : activity::kCourseCreate, "course", course.id, summary);
  if (!logged) return std::unexpected(logged.error());
  // The answer is the row as the database holds it, so it reflects any conversion done when the
  // row was stored.
  auto saved = load_course(tx.conn(), course.id);
  if (!saved) return std::unexpected(saved.error());
  // A write that leaves no row with this id is reported as the course-not-found domain error.
  if (!*saved) return std::unexpected(domain_error("لم يُعثر على الدورة."));
  return std::move(**saved);
}

StoreResult<std::vector<Course>> list_courses(Connection& conn) {
  // NULL stands in for the description column so course_from_row keeps its column positions while
  // lists leave descriptions out; rows are ordered by name as the database compares it.
  return conn.query(
      "SELECT id, name, category, NULL, pricing_type, default_price_dh, default_sessions, status FROM course "
      "ORDER BY name",
      {}, course_from_row);
}

// ---------------------------------------------------------------- rooms

StoreResult<std::optional<Room>> load_room(Connection& conn, std::string_view id) {
  return conn.query_one("SELECT id, name, capacity, status FROM room WHERE id = ?1", {id}, room_from_row);
}

StoreResult<std::int64_t> count_rooms_named(Connection& conn, std::string_view name, std::string_view except_id) {
  // The room being edited is excluded by its id; a new room's fresh id matches no row, so every
  // room with that name counts.
  return conn.query_int("SELECT count(*) FROM room WHERE name = ?1 AND id <> ?2", {name, except_id});
}

StoreResult<std::optional<std::string>> find_room_group(Connection& conn, std::string_view room_id) {
  // Only groups whose status is planned or open count. LIMIT 1 without ORDER BY returns any one
  // match, labelled as the course name, a dash and the group name.
  return conn.query_one(
      "SELECT c.name || ' — ' || g.name FROM schedule_slot sl JOIN class_group g ON g.id = sl.group_id "
      "JOIN course c ON c.id = g.course_id WHERE sl.room_id = ?1 AND g.status IN ('planned','open') LIMIT 1",
      {room_id}, [](Row& row) { return row.text(0); });
}

StoreResult<Room> save_room(WriteTx& tx, const Room& room, bool exists) {
  // Room updates set name, capacity and status only; unlike courses, no timestamp column is
  // written.
  const Fields fields{{"capacity", room.capacity}, {"name", room.name}, {"status", room.status}};
  const Params params = {room.id, room.name, room.capacity, room.status};
  auto written = exists ? exec_journaled(tx, "UPDATE room SET name = ?2, capacity = ?3, status = ?4 WHERE id = ?1",
                                         params, "room", room.id, JournalOp::Update, fields)
                        : exec_journaled(tx, "INSERT INTO room(id, name, capacity, status) VALUES (?1,?2,?3,?4)",
                                         params, "room", room.id, JournalOp::Insert, fields);
  if (!written) return std::unexpected(written.error());
  const std::string summary =
      core::fill_template(exists ? activity::kSummaryRoomUpdate : activity::kSummaryRoomCreate, {room.name});
  auto logged =
      append_activity_log(tx, exists ? activity::kRoomUpdate : activity::kRoomCreate, "room", room.id, summary);
  if (!logged) return std::unexpected(logged.error());
  // The room is read back before commit in the same way as save_course, and a missing row gives
  // the room-not-found error.
  auto saved = load_room(tx.conn(), room.id);
  if (!saved) return std::unexpected(saved.error());
  if (!*saved) return std::unexpected(domain_error("لم يُعثر على القاعة."));
  return std::move(**saved);
}

StoreResult<std::vector<Room>> list_rooms(Connection& conn) {
  return conn.query("SELECT id, name, capacity, status FROM room ORDER BY name", {}, room_from_row);
}

// ---------------------------------------------------------------- fee items and discount types

StoreResult<std::vector<FeeItem>> list_active_fee_items(Connection& conn) {
  // Because of the filter, every returned item has active true; the flag is still read from its
  // column.
  return conn.query("SELECT id, name, default_price_dh, active FROM fee_item WHERE active = 1 ORDER BY name", {},
                    [](Row& row) {
                      return FeeItem{row.text(0), row.text(1), row.dirhams(2), row.i64(3) == 1};
                    });
}

StoreResult<std::vector<DiscountType>> list_active_discount_types(Connection& conn) {
  // Kind and scope are passed on as stored text and value as a plain integer; no unit or meaning
  // is applied here.
  return conn.query("SELECT id, name, kind, value, scope, active FROM discount_type WHERE active = 1 ORDER BY name", {},
                    [](Row& row) {
                      return DiscountType{row.text(0), row.text(1), row.text(2),
                                          row.i64(3),  row.text(4), row.i64(5) == 1};
                    });
}

// ---------------------------------------------------------------- saving from the page's input

namespace {

// An id given as the empty text asks for a new record.
std::optional<std::string> given_id(const std::optional<std::string>& id) {
  // An absent id and an empty id both mean a new record.
  if (!id || id->empty()) return std::nullopt;
  return id;
}

}  // namespace

// Checks run in a fixed order (name, pricing type, price, sessions, status, then the edited row's
// existence), and only the first failure is reported.
StoreResult<Course> save_course_input(WriteTx& tx, const CourseIn& in) {
  Course course;
  course.name = std::string(core::trim(in.name));
  // The name is trimmed first, so an all-space name counts as empty; it needs at least two by
  // core::char_count.
  if (core::char_count(course.name) < 2) return std::unexpected(field_error("اكتب اسم الدورة.", "name"));
  // Only the exact texts fixed and monthly are accepted.
  if (in.pricing_type != "fixed" && in.pricing_type != "monthly") {
    return std::unexpected(field_error("اختر نوع التسعير: سعر ثابت أو اشتراك شهري.", "pricing_type"));
  }
  // Only a negative price is refused; zero is allowed.
  if (in.default_price.is_negative()) {
    return std::unexpected(field_error("السعر لا يمكن أن يكون سالباً.", "default_price"));
  }
  // Sessions may be left out; when given, zero or a negative count is refused.
  if (in.default_sessions && *in.default_sessions < 1) {
    return std::unexpected(field_error("عدد الحصص يجب أن يكون أكبر من صفر.", "default_sessions"));
  }
  auto status = parse_catalog_status(in.status);
  if (!status) return std::unexpected(status.error());
  course.category = core::trim_optional_text(in.category);
  course.description = core::trim_optional_text(in.description);
  course.pricing_type = in.pricing_type;
  course.default_price_dh = in.default_price;
  course.default_sessions = in.default_sessions;
  course.status = *status;
  const std::optional<std::string> id = given_id(in.id);
  // A given id must already be stored; an unknown id is refused instead of being inserted under a
  // caller-chosen id.
  if (id) {
    auto stored = load_course(tx.conn(), *id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return std::unexpected(domain_error("لم يُعثر على الدورة."));
  }
  // New records receive a generated id, so an empty id from the page never reaches the table.
  course.id = id ? *id : core::new_id();
  // A given id that passed the check above means the row exists, so it selects the update path.
  return save_course(tx, course, id.has_value());
}

StoreResult<Room> save_room_input(WriteTx& tx, const RoomIn& in) {
  // Id and status are filled in after validation.
  Room room{"", std::string(core::trim(in.name)), in.capacity, ""};
  // Unlike courses, any non-empty trimmed name passes.
  if (room.name.empty()) return std::unexpected(field_error("اكتب اسم القاعة.", "name"));
  if (room.capacity < 1) return std::unexpected(field_error("سعة القاعة يجب أن تكون أكبر من صفر.", "capacity"));
  auto status = parse_catalog_status(in.status);
  if (!status) return std::unexpected(status.error());
  room.status = *status;
  const std::optional<std::string> id = given_id(in.id);
  if (id) {
    auto stored = load_room(tx.conn(), *id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return std::unexpected(domain_error("لم يُعثر على القاعة."));
  }
  // The id is set before the name check so count_rooms_named can leave this room out of the count.
  room.id = id ? *id : core::new_id();
  // Uniqueness is checked inside the same write transaction that saves the room.
  auto taken = count_rooms_named(tx.conn(), room.name, room.id);
  if (!taken) return std::unexpected(taken.error());
  if (*taken > 0) return std::unexpected(field_error("توجد قاعة باسم «" + room.name + "». اختر اسماً آخر.", "name"));
  // The check runs whenever the saved status is archived, even when the room was already archived.
  if (room.status == "archived") {
    auto group = find_room_group(tx.conn(), room.id);
    if (!group) return std::unexpected(group.error());
    if (*group) {
      return std::unexpected(
          field_error("لا يمكن أرشفة القاعة لأن مجموعة \"" + **group + "\" تستخدمها. انقل مواعيدها أولاً.", "status"));
    }
  }
  // Reached only after every check has passed; the id given at input selects update, otherwise
  // insert.
  return save_room(tx, room, id.has_value());
}

}  // namespace zuvo::store
