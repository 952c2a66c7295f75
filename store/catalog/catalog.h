// The catalogue and the display preferences: courses, rooms (never deleted, archived by status),
// the fee items and discount types offered for choice, and the `pref` rows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// "active" for none; "active" or "archived" exactly as written; anything else is refused with
// "الحالة غير معروفة.".
StoreResult<std::string> parse_catalog_status(const std::optional<std::string>& status);

// ---------------------------------------------------------------- preferences

// Every stored preference: key -> its stored JSON text, in ascending byte order of key.
using PrefTexts = std::map<std::string, std::string>;
StoreResult<PrefTexts> load_prefs(Connection& conn);
// Whether times are shown on the 12-hour clock: only a stored "12h" says so; anything else,
// including a failure to read, means the 24-hour clock.
bool prefers_12h_clock(const StoreResult<PrefTexts>& prefs);
// Preferences to write: key -> text value, stored as a JSON string.
using PrefChanges = std::map<std::string, std::string>;
// Writes each preference with one activity row (also for none) and answers the preferences as
// stored, read before committing.
StoreResult<PrefTexts> save_prefs(WriteTx& tx, const PrefChanges& changes);

// ---------------------------------------------------------------- courses

struct Course {
  std::string id;
  std::string name;
  std::optional<std::string> category;
  std::optional<std::string> description;
  std::string pricing_type;
  core::Dirhams default_price_dh;
  std::optional<std::int64_t> default_sessions;
  std::string status;
};

StoreResult<std::optional<Course>> load_course(Connection& conn, std::string_view id);
// Writes the course (inserted when `exists` is false) with its activity row and answers the row
// as stored before committing.
StoreResult<Course> save_course(WriteTx& tx, const Course& course, bool exists);
StoreResult<std::vector<Course>> list_courses(Connection& conn);

// A course as the page sends it; an id that is absent or empty asks for a new course.
struct CourseIn {
  std::optional<std::string> id;
  std::string name;
  std::optional<std::string> category;
  std::optional<std::string> description;
  std::string pricing_type;
  core::Dirhams default_price;
  std::optional<std::int64_t> default_sessions;
  std::optional<std::string> status;
};

// Checks the course (name, pricing, price, sessions, status, that an edited course exists) and
// writes it; each refusal names its field.
StoreResult<Course> save_course_input(WriteTx& tx, const CourseIn& input);

// ---------------------------------------------------------------- rooms

struct Room {
  std::string id;
  std::string name;
  std::int64_t capacity = 0;
  std::string status;
};

StoreResult<std::optional<Room>> load_room(Connection& conn, std::string_view id);
// How many other rooms bear the name (compared exactly).
StoreResult<std::int64_t> count_rooms_named(Connection& conn, std::string_view name, std::string_view except_id);
// "course — group" of one planned or open group with a weekly slot in the room, none when no such slot.
StoreResult<std::optional<std::string>> find_room_group(Connection& conn, std::string_view room_id);
StoreResult<Room> save_room(WriteTx& tx, const Room& room, bool exists);
StoreResult<std::vector<Room>> list_rooms(Connection& conn);

// A room as the page sends it; an id that is absent or empty asks for a new room.
struct RoomIn {
  std::optional<std::string> id;
  std::string name;
  std::int64_t capacity = 0;
  std::optional<std::string> status;
};

// Checks the room (name, capacity, status, that an edited room exists, a unique name, no archive
// while a running group uses it) and writes it; each refusal names its field.
StoreResult<Room> save_room_input(WriteTx& tx, const RoomIn& input);

// ---------------------------------------------------------------- fee items and discount types

struct FeeItem {
  std::string id;
  std::string name;
  core::Dirhams default_price_dh;
  bool active = false;
};

struct DiscountType {
  std::string id;
  std::string name;
  std::string kind;
  std::int64_t value = 0;
  std::string scope;
  bool active = false;
};

StoreResult<std::vector<FeeItem>> list_active_fee_items(Connection& conn);
StoreResult<std::vector<DiscountType>> list_active_discount_types(Connection& conn);

}  // namespace zuvo::store
