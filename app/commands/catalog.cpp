// Commands of the catalog group: the centre profile (also before the first account exists), the
// display preferences, courses, rooms and the catalogue lists.
#include "store/catalog.h"

#include "app/auth.h"
#include "app/commands/command_support.h"
#include "app/commands/groups.h"
#include "app/commands/instructor_json.h"
#include "app/permission_checks.h"
#include "core/center_profile.h"
#include "core/ids.h"
#include "core/text.h"
#include "store/center.h"
#include "store/instructors.h"

namespace zuvo::app {
namespace {

using core::perm::catalog_view;
using core::perm::courses_manage;
using core::perm::rooms_manage;
using core::perm::settings_center;
using core::perm::settings_modules;

// ---------------------------------------------------------------- centre profile

// True while no staff account exists. Takes and releases the `db` lock itself.
std::expected<bool, CommandError> setup_pending(AppState& state) {
  // read_center and save_center_profile call this before their own lock_db, so the two locks are
  // taken one after the other and never nested.
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  auto exist = store::staff_accounts_exist((*db)->conn);
  // A failed account check is logged and answered as an internal error, unlike load_center
  // failures, which go through store_error_to_command_error.
  if (!exist) return std::unexpected(internal_error_logged(exist.error().engine().message));
  // Inverted: if any staff account exists, setup is over and the result is false; an empty account
  // table gives true.
  return !*exist;
}

// Keys come out in insertion order. Optional members that are unset are left out entirely rather
// than written as null, and printers is always a one-member object.
OrderedJson center_profile_json(const core::CenterProfile& p) {
  OrderedJson out;
  out["name"] = p.name;
  out["city"] = p.city;
  if (p.address) out["address"] = *p.address;
  out["phones"] = p.phones;
  if (p.email) out["email"] = *p.email;
  if (p.logo_data_url) out["logo_data_url"] = *p.logo_data_url;
  out["accent_primary"] = p.accent_primary;
  if (p.receipt_footer) out["receipt_footer"] = *p.receipt_footer;
  out["digits"] = p.digits;
  out["show_zero_decimals"] = p.show_zero_decimals;
  OrderedJson billing;
  billing["first_month_mode"] = p.billing.first_month_mode;
  billing["default_refund_policy"] = p.billing.default_refund_policy;
  if (p.billing.refund_value) billing["refund_value"] = *p.billing.refund_value;
  out["billing"] = std::move(billing);
  out["printers"] = OrderedJson{{"receipt_paper", p.printers.receipt_paper}};
  return out;
}

// Before the first account exists anyone may read the profile; afterwards a signed-in user is
// needed, but no permission key is checked.
std::expected<OrderedJson, CommandError> read_center(AppState& state) {
  auto pending = setup_pending(state);
  if (!pending) return std::unexpected(pending.error());
  if (!*pending) {
    if (auto user = current_user(state); !user) return std::unexpected(user.error());
  }
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  auto profile = store::load_center((*db)->conn);
  if (!profile) return std::unexpected(store_error_to_command_error(profile.error()));
  // If no profile has been saved yet, the result is a JSON null rather than an error.
  if (!*profile) return OrderedJson(nullptr);
  return center_profile_json(**profile);
}

void center_get(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  // A null state means fetch_state did not yield one, and the handler stops without sending a
  // result of its own.
  if (state == nullptr) return;
  send_own_record(call, read_center(*state));
}

// Decoding a CenterPatch, a Billing and a Printers: each an object by key or an array of its
// fields in order; a field is given when present and not null.
class PatchDecoder {
 public:
  // Holds only the first problem met. Decoding goes on after a failure, so later fields are still
  // read, but they cannot replace this message.
  std::optional<std::string> error;

  // Absent or null means not given. A value of the wrong type records an error and also yields
  // nullopt, so callers must check error and not only the optional.
  std::optional<std::string> text(const Json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_string()) return fail(*value, "a string"), std::nullopt;
    return value->get<std::string>();
  }
  std::optional<bool> flag(const Json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_boolean()) return fail(*value, "a boolean"), std::nullopt;
    return value->get<bool>();
  }
  // One non-string item rejects the whole list: for ["a", 3] the result is nullopt and the error
  // says invalid type, expected a string, with the kind name json_kind_name gives for 3.
  std::optional<std::vector<std::string>> texts(const Json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_array()) return fail(*value, "a sequence"), std::nullopt;
    std::vector<std::string> out;
    for (const Json& item : *value) {
      if (!item.is_string()) return fail(item, "a string"), std::nullopt;
      out.push_back(item.get<std::string>());
    }
    return out;
  }
  // Accepts signed integers, and unsigned ones up to INT64_MAX; 9223372036854775808 arrives as
  // unsigned and is refused. Other numbers, such as 1.5, give an invalid value message, while
  // non-numbers give invalid type.
  std::optional<std::int64_t> integer(const Json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    // is_number_integer is also true for unsigned values, so those are excluded here and
    // range-checked below.
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned() && value->get<std::uint64_t>() <= std::uint64_t(INT64_MAX)) {
      return static_cast<std::int64_t>(value->get<std::uint64_t>());
    }
    if (value->is_number()) {
      set_error("invalid value: " + std::string(json_kind_name(*value)) + ", expected i64");
    } else {
      fail(*value, "i64");
    }
    return std::nullopt;
  }
  // A required text member of a nested record.
  std::string required_text(const Json* value, const char* name) {
    // Only a missing member counts as missing; an explicit null is not a string and gets the
    // invalid type message instead. On failure the empty string is returned and error carries the
    // problem.
    if (value == nullptr) return set_error("missing field `" + std::string(name) + "`"), std::string();
    if (!value->is_string()) return fail(*value, "a string"), std::string();
    return value->get<std::string>();
  }

  // The members of a record given as an object (by name) or an array (by position).
  std::optional<std::vector<const Json*>> members(const Json& value, std::initializer_list<const char*> names,
                                                  std::string_view record) {
    // The result is indexed by position in names, whichever form the input took. In object form,
    // unknown keys are ignored and missing ones become nullptr.
    std::vector<const Json*> out;
    if (value.is_object()) {
      for (const char* name : names) {
        auto it = value.find(name);
        out.push_back(it == value.end() ? nullptr : &*it);
      }
      return out;
    }
    if (value.is_array()) {
      // An array must have exactly one item per name: a two-item Billing array gives invalid
      // length 2, expected struct Billing with 3 elements.
      if (value.size() != names.size()) {
        set_error("invalid length " + std::to_string(value.size()) + ", expected struct " + std::string(record) +
                  " with " + std::to_string(names.size()) + " elements");
        return std::nullopt;
      }
      // Items are not type-checked here; the per-field decoders do that.
      for (const Json& item : value) out.push_back(&item);
      return out;
    }
    // Anything else, such as a string or a number, is refused as a whole.
    fail(value, "struct " + std::string(record));
    return std::nullopt;
  }

  // An absent or null billing leaves the policies untouched. Once billing is given, both policy
  // texts are required and only refund_value may be left out.
  std::optional<core::Billing> billing(const Json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    auto m = members(*value, {"first_month_mode", "default_refund_policy", "refund_value"}, "Billing");
    if (!m) return std::nullopt;
    core::Billing out;
    out.first_month_mode = required_text((*m)[0], "first_month_mode");
    out.default_refund_policy = required_text((*m)[1], "default_refund_policy");
    out.refund_value = integer((*m)[2]);
    return out;
  }
  // Same rule as billing: the whole record is optional, but receipt_paper is required inside it.
  std::optional<core::Printers> printers(const Json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    auto m = members(*value, {"receipt_paper"}, "Printers");
    if (!m) return std::nullopt;
    return core::Printers{required_text((*m)[0], "receipt_paper")};
  }

 private:
  // Keeps the first message and drops any later ones.
  void set_error(std::string text) {
    if (!error) error = std::move(text);
  }
  void fail(const Json& found, std::string_view expected) {
    set_error("invalid type: " + std::string(json_kind_name(found)) + ", expected " + std::string(expected));
  }
};

std::expected<core::CenterPatch, std::string> decode_center_patch(const Json& value) {
  PatchDecoder d;
  auto m = d.members(value,
                     {"name", "city", "address", "phones", "email", "logo_data_url", "accent_primary", "receipt_footer",
                      "digits", "show_zero_decimals", "billing", "printers"},
                     "CenterPatch");
  // Both failure paths of members set error on this fresh decoder, so the dereference always finds
  // a message.
  if (!m) return std::unexpected(*d.error);
  const auto& f = *m;
  // Members of a braced initializer are evaluated left to right. The fields are therefore decoded
  // in this order, and the first bad one in name order is the one reported. digits is decoded as
  // text.
  core::CenterPatch patch{d.text(f[0]), d.text(f[1]), d.text(f[2]), d.texts(f[3]), d.text(f[4]),     d.text(f[5]),
                          d.text(f[6]), d.text(f[7]), d.text(f[8]), d.flag(f[9]),  d.billing(f[10]), d.printers(f[11])};
  // Any field error fails the whole patch; no partial patch is returned.
  if (d.error) return std::unexpected(*d.error);
  return patch;
}

std::expected<OrderedJson, CommandError> save_center_profile(AppState& state, const core::CenterPatch& patch) {
  auto pending = setup_pending(state);
  if (!pending) return std::unexpected(pending.error());
  // Stays empty during setup, so the store is given no user for that first save.
  std::optional<std::string> user_id;
  if (!*pending) {
    // An empty patch is refused only after setup; during setup it goes on to the store.
    if (patch.empty()) return std::unexpected(validation_error("لا يوجد ما يُحفظ."));
    // The billing policies need their own key; every other field needs the centre's.
    for (auto [needed, key] : {std::pair{patch.touches_center_fields(), settings_center},
                               std::pair{patch.billing.has_value(), settings_modules}}) {
      if (!needed) continue;
      auto user = require_write_permission(state, key);
      if (!user) return std::unexpected(user.error());
      user_id = user->id;
    }
  }
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  // The error side holds either a core::RuleRefusal or a store::StoreError, and the two are
  // handled separately below.
  auto saved = store::save_center(**db, user_id, patch);
  if (saved) return center_profile_json(*saved);
  if (auto* refusal = std::get_if<core::RuleRefusal>(&saved.error())) {
    // Rule refusals become validation errors carrying their Arabic message and the field they
    // name.
    return std::unexpected(validation_error(refusal->message_ar, refusal->field));
  }
  return std::unexpected(store_error_to_command_error(std::get<store::StoreError>(saved.error())));
}

void center_save(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  const Json* value = arg_present(call, "patch");
  if (value == nullptr) return;
  auto patch = decode_center_patch(*value);
  // Decoding problems are reported against the patch argument with the decoder's first message.
  if (!patch) return refuse_arg(call, "patch", patch.error());
  send_own_record(call, save_center_profile(*state, *patch));
}

// ---------------------------------------------------------------- preferences

Json prefs_json(const store::PrefTexts& prefs) {
  Json out = Json::object();
  for (const auto& [key, text] : prefs) {
    // Parsing without exceptions turns unreadable text into a discarded value, and that key then
    // maps to null instead of failing the whole read. Stored text "24h" with quotes gives the
    // string 24h, while bare 24h gives null.
    Json value = Json::parse(text, nullptr, false);
    out[key] = value.is_discarded() ? Json(nullptr) : std::move(value);
  }
  return out;
}

// There is no sign-in or permission check here, so any caller can read the preferences.
std::expected<Json, CommandError> read_prefs(AppState& state) {
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  auto prefs = store::load_prefs((*db)->conn);
  if (!prefs) return std::unexpected(store_error_to_command_error(prefs.error()));
  return prefs_json(*prefs);
}

void prefs_get(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  send_command_result(call, read_prefs(*state));
}

// Only the clock format can be set, to "24h" or "12h" exactly.
std::expected<store::PrefChanges, CommandError> pref_changes(const Json& patch) {
  // Anything but an object, including an array or null, is refused.
  if (!patch.is_object()) return std::unexpected(validation_error("إعدادات غير صالحة."));
  store::PrefChanges changes;
  // One bad key or value refuses the whole patch, so nothing is saved. An empty object passes and
  // gives no changes.
  for (const auto& [key, value] : patch.items()) {
    const bool known = key == "time_format" && value.is_string() &&
                       (value.get_ref<const std::string&>() == "24h" || value.get_ref<const std::string&>() == "12h");
    if (!known) return std::unexpected(validation_error("إعداد غير معروف أو قيمة غير صالحة."));
    changes.emplace(key, value.get<std::string>());
  }
  return changes;
}

std::expected<Json, CommandError> set_prefs(AppState& state, const Json& patch) {
  // Permission is checked before the patch is validated, so a caller without settings_center gets
  // the permission error even for a bad patch.
  auto user = require_write_permission(state, settings_center);
  if (!user) return std::unexpected(user.error());
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  auto changes = pref_changes(patch);
  if (!changes) return std::unexpected(changes.error());
  // The store answers with the full set of preferences after the save, and that full set is what
  // is sent back.
  auto saved = store::save_prefs(**db, user->id, *changes);
  if (!saved) return std::unexpected(store_error_to_command_error(saved.error()));
  return prefs_json(*saved);
}

void prefs_set(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto patch = arg_value(call, "patch");
  if (!patch) return;
  send_command_result(call, set_prefs(*state, *patch));
}

// ---------------------------------------------------------------- courses

struct CourseIn {
  // An absent or empty id asks for a new course; any other id must name an existing one.
  std::optional<std::string> id;
  std::string name;
  std::optional<std::string> category;
  std::optional<std::string> description;
  std::string pricing_type;
  // Read as an integer and wrapped in core::Dirhams when written; zero is allowed and negatives
  // are refused.
  std::int64_t default_price = 0;
  std::optional<std::int64_t> default_sessions;
  std::optional<std::string> status;
};

void decode(RecordReader& r, CourseIn& in) {
  in.id = r.opt_text("id");
  in.name = r.text("name");
  in.category = r.opt_text("category");
  in.description = r.opt_text("description");
  in.pricing_type = r.text("pricing_type");
  in.default_price = r.integer("default_price");
  in.default_sessions = r.opt_integer("default_sessions");
  in.status = r.opt_text("status");
}

// description is not part of the output. An unset category or session count is written as null,
// not left out as the profile's optional members are.
Json course_json(const store::Course& c) {
  return Json{{"id", c.id},
              {"name", c.name},
              {"category", c.category ? Json(*c.category) : Json(nullptr)},
              {"pricing_type", c.pricing_type},
              {"default_price", c.default_price_dh},
              {"default_sessions", c.default_sessions ? Json(*c.default_sessions) : Json(nullptr)},
              {"status", c.status}};
}

// An id given as the empty text asks for a new record.
std::optional<std::string> given_id(const std::optional<std::string>& id) {
  // Treats an empty id the same as a missing one.
  if (!id || id->empty()) return std::nullopt;
  return id;
}

store::StoreResult<store::Course> write_course(store::Store& store, const std::string& user_id, const CourseIn& in) {
  store::Course course;
  // Checks run in this order and the first failure returns. The name is trimmed first, so "  A "
  // becomes "A", counts one character and is refused.
  course.name = std::string(core::trim(in.name));
  if (core::char_count(course.name) < 2) return std::unexpected(store::domain_error("اكتب اسم الدورة."));
  // pricing_type must match exactly, with no trimming.
  if (in.pricing_type != "fixed" && in.pricing_type != "monthly") {
    return std::unexpected(store::domain_error("اختر نوع التسعير: سعر ثابت أو اشتراك شهري."));
  }
  if (in.default_price < 0) return std::unexpected(store::domain_error("السعر لا يمكن أن يكون سالباً."));
  // Leaving the session count out is allowed; giving 0 or a negative count is refused.
  if (in.default_sessions && *in.default_sessions < 1) {
    return std::unexpected(store::domain_error("عدد الحصص يجب أن يكون أكبر من صفر."));
  }
  // Status errors are passed on as parse_catalog_status returns them.
  auto status = store::parse_catalog_status(in.status);
  if (!status) return std::unexpected(status.error());
  course.category = core::trim_optional_text(in.category);
  course.description = core::trim_optional_text(in.description);
  course.pricing_type = in.pricing_type;
  course.default_price_dh = core::Dirhams(in.default_price);
  course.default_sessions = in.default_sessions;
  course.status = *status;
  const std::optional<std::string> id = given_id(in.id);
  // An id that is not found is refused rather than used to create a course with that id.
  if (id) {
    auto stored = store::load_course(store.conn, *id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return std::unexpected(store::domain_error("لم يُعثر على الدورة."));
  }
  // The given id is kept on update; otherwise a fresh id is made.
  course.id = id ? *id : core::new_id();
  // The last argument tells save_course whether this updates a course that was found above.
  return store::save_course(store, user_id, course, id.has_value());
}

std::expected<Json, CommandError> save_course_command(AppState& state, const CourseIn& in) {
  auto user = require_write_permission(state, courses_manage);
  if (!user) return std::unexpected(user.error());
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  auto saved = write_course(**db, user->id, in);
  if (saved) return course_json(*saved);
  // Each word in these pairs appears in one of write_course's refusal messages and is paired with
  // the input field that check concerns.
  return std::unexpected(with_field_from_message(
      store_error_to_command_error(saved.error()),
      {{"اسم", "name"}, {"التسعير", "pricing_type"}, {"السعر", "default_price"}, {"الحصص", "default_sessions"}}));
}

void course_save(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto input = arg_struct<CourseIn>(call, "input", "CourseIn");
  if (!input) return;
  send_command_result(call, save_course_command(*state, *input));
}

// ---------------------------------------------------------------- rooms

struct RoomIn {
  // Same id rule as courses: absent or empty means a new room.
  std::optional<std::string> id;
  std::string name;
  std::int64_t capacity = 0;
  std::optional<std::string> status;
};

void decode(RecordReader& r, RoomIn& in) {
  in.id = r.opt_text("id");
  in.name = r.text("name");
  in.capacity = r.integer("capacity");
  in.status = r.opt_text("status");
}

Json room_json(const store::Room& room) {
  return Json{{"id", room.id}, {"name", room.name}, {"capacity", room.capacity}, {"status", room.status}};
}

store::StoreResult<store::Room> write_room(store::Store& store, const std::string& user_id, const RoomIn& in) {
  // id and status start empty and are filled only after the checks below pass.
  store::Room room{"", std::string(core::trim(in.name)), in.capacity, ""};
  // Unlike course names, any non-empty trimmed name is accepted.
  if (room.name.empty()) return std::unexpected(store::domain_error("اكتب اسم القاعة."));
  if (room.capacity < 1) return std::unexpected(store::domain_error("سعة القاعة يجب أن تكون أكبر من صفر."));
  auto status = store::parse_catalog_status(in.status);
  if (!status) return std::unexpected(status.error());
  room.status = *status;
  const std::optional<std::string> id = given_id(in.id);
  if (id) {
    auto stored = store::load_room(store.conn, *id);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return std::unexpected(store::domain_error("لم يُعثر على القاعة."));
  }
  room.id = id ? *id : core::new_id();
  // The room's own id is passed so a room that keeps its name is not counted against itself; a new
  // room's fresh id matches nothing.
  auto taken = store::count_rooms_named(store.conn, room.name, room.id);
  if (!taken) return std::unexpected(taken.error());
  if (*taken > 0) return std::unexpected(store::domain_error("توجد قاعة باسم «" + room.name + "». اختر اسماً آخر."));
  // Archiving is refused while find_room_group finds a group using the room, and the message names
  // that group.
  if (room.status == "archived") {
    auto group = store::find_room_group(store.conn, room.id);
    if (!group) return std::unexpected(group.error());
    if (*group) {
      return std::unexpected(
          store::domain_error("لا يمكن أرشفة القاعة لأن مجموعة \"" + **group + "\" تستخدمها. انقل مواعيدها أولاً."));
    }
  }
  return store::save_room(store, user_id, room, id.has_value());
}

std::expected<Json, CommandError> save_room_command(AppState& state, const RoomIn& in) {
  auto user = require_write_permission(state, rooms_manage);
  if (!user) return std::unexpected(user.error());
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  auto saved = write_room(**db, user->id, in);
  if (saved) return room_json(*saved);
  // As for courses, each word comes from one of write_room's refusal messages and is paired with
  // the field that check concerns.
  return std::unexpected(with_field_from_message(store_error_to_command_error(saved.error()),
                                                 {{"اسم", "name"}, {"سعة", "capacity"}, {"أرشفة", "status"}}));
}

void room_save(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto input = arg_struct<RoomIn>(call, "input", "RoomIn");
  if (!input) return;
  send_command_result(call, save_room_command(*state, *input));
}

// ---------------------------------------------------------------- catalogue lists

std::expected<Json, CommandError> catalog_lists_json(AppState& state) {
  // catalog_view is enough to read the lists; pay data also needs one of the permissions below.
  auto user = require_permission(state, catalog_view);
  if (!user) return std::unexpected(user.error());
  // Pay data (salaries and pay rules) only for those who may see pay.
  const bool sees_pay = user->holds(core::perm::people_view) || user->holds(core::perm::pay_view) ||
                        user->holds(core::perm::groups_manage);
  auto db = lock_db(state);
  if (!db) return std::unexpected(db.error());
  store::Connection& conn = (*db)->conn;
  // Most list failures are logged as internal errors; the instructor list alone goes through
  // store_error_to_command_error.
  auto engine_failure = [](const store::StoreError& error) { return internal_error_logged(error.engine().message); };

  auto courses = store::list_courses(conn);
  if (!courses) return std::unexpected(engine_failure(courses.error()));
  auto rooms = store::list_rooms(conn);
  if (!rooms) return std::unexpected(engine_failure(rooms.error()));
  auto people = store::list_instructors(conn);
  if (!people) return std::unexpected(store_error_to_command_error(people.error()));
  auto fee_items = store::list_active_fee_items(conn);
  if (!fee_items) return std::unexpected(engine_failure(fee_items.error()));
  auto discounts = store::list_active_discount_types(conn);
  if (!discounts) return std::unexpected(engine_failure(discounts.error()));

  // All five keys are present even when a list is empty.
  Json out{{"courses", Json::array()},
           {"rooms", Json::array()},
           {"instructors", Json::array()},
           {"fee_items", Json::array()},
           {"discount_types", Json::array()}};
  for (const store::Course& course : *courses) out["courses"].push_back(course_json(course));
  for (const store::Room& room : *rooms) out["rooms"].push_back(room_json(room));
  for (const store::Instructor& person : *people) {
    Json json = instructor_to_json(person);
    // The pay keys stay in each person but are set to null, so every caller gets the same shape.
    if (!sees_pay) json["salary"] = nullptr, json["default_pay_rule"] = nullptr;
    out["instructors"].push_back(std::move(json));
  }
  for (const store::FeeItem& item : *fee_items) {
    out["fee_items"].push_back(
        Json{{"id", item.id}, {"name", item.name}, {"default_price", item.default_price_dh}, {"active", item.active}});
  }
  for (const store::DiscountType& d : *discounts) {
    out["discount_types"].push_back(Json{{"id", d.id},
                                         {"name", d.name},
                                         {"kind", d.kind},
                                         {"value", d.value},
                                         {"scope", d.scope},
                                         {"active", d.active}});
  }
  return out;
}

void catalog_lists(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  send_command_result(call, catalog_lists_json(*state));
}

// Maps each command name to its handler; catalog_commands exposes this table.
constexpr CommandEntry kCatalogCommands[] = {
    {"center_get", center_get},       {"center_save", center_save}, {"prefs_get", prefs_get},
    {"prefs_set", prefs_set},         {"course_save", course_save}, {"room_save", room_save},
    {"catalog_lists", catalog_lists},
};

}  // namespace

// The span views a static array, so it stays valid for the life of the program.
std::span<const CommandEntry> catalog_commands() { return kCatalogCommands; }

}  // namespace zuvo::app
