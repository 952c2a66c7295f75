// Commands of the staff group: sign-in, sign-out and who is signed in; the staff list, saving an
// account, resetting a password; and the permission catalogue for the users screen.
#include <utility>

#include "app/auth.h"
#include "app/commands/groups.h"
#include "app/permission_checks.h"
#include "app/staff_view.h"
#include "core/text.h"
#include "store/sign_in.h"
#include "store/staff.h"

namespace zuvo::app {
namespace {

// Returned as the validation error on field "role" when the text matches no role key exactly.
constexpr std::string_view kChooseRoleText = "اختر دور المستخدم.";
constexpr std::string_view kUnknownStatusText = "الحالة غير معروفة.";

// The argument `input` of staff_save, members as the page sends them.
struct StaffInputIn {
  std::optional<std::string> id;
  std::string full_name;
  std::string username;
  std::optional<std::string> password;
  std::string role;
  std::optional<std::string> status;
  std::optional<core::PermissionOverrides> overrides;
};

// Reads each member by its name. A present "overrides" must be a JSON object whose values are all
// booleans. The first wrong type calls reader.fail and returns at once, so out.overrides stays
// unset. An absent "overrides" leaves it nullopt.
void decode(RecordReader& reader, StaffInputIn& out) {
  out.id = reader.opt_text("id");
  out.full_name = reader.text("full_name");
  out.username = reader.text("username");
  out.password = reader.opt_text("password");
  out.role = reader.text("role");
  out.status = reader.opt_text("status");
  if (auto overrides = reader.opt_value("overrides")) {
    if (!overrides->is_object()) {
      reader.fail("invalid type: " + std::string(json_kind_name(*overrides)) + ", expected a map");
      return;
    }
    core::PermissionOverrides map;
    // Each key is stored with insert_or_assign, so a key that comes twice keeps its last value.
    for (const auto& [key, value] : overrides->items()) {
      if (!value.is_boolean()) {
        reader.fail("invalid type: " + std::string(json_kind_name(value)) + ", expected a boolean");
        return;
      }
      map.insert_or_assign(key, value.get<bool>());
    }
    out.overrides = std::move(map);
  }
}

// The member names passed to arg_ordered_record for the "input" argument, listed in the struct's
// order.
constexpr std::string_view kStaffInputFields[] = {"id", "full_name", "username", "password", "role", "status", "overrides"};

// Compares the text byte for byte with each role's key, with no trimming and no case folding. A
// key with a trailing space, or in another case, gives nullopt.
std::optional<core::Role> exact_role(std::string_view text) {
  for (core::Role role : core::kAllRoles) {
    if (core::role_key(role) == text) return role;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- sign-in

void auth_login(Shell& shell, CallRecord& call) {
  // Each early return leaves the reply to the helper that failed: fetch_state, and arg_text when
  // the argument is missing.
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto username = arg_text(call, "username");
  if (!username) return;
  auto password = arg_text(call, "password");
  if (!password) return;

  // A lock that comes back empty (poisoned) is answered with the poisoned-lock error.
  auto db = state->db.lock();
  if (!db) return send_error(call, poisoned_lock_error());
  // Only the username is trimmed; the password goes to sign_in exactly as typed.
  auto user = sign_in(**db, core::trim(*username), *password);
  if (!user) return send_error(call, sign_in_error(user.error()));
  // The view is built before the user is moved into the session, because the move empties *user.
  OrderedJson view = build_signed_in_user(*user);
  {
    // The session lock is taken while the database lock is still held. Its scope closes before the
    // reply is sent.
    auto signed_in = state->signed_in.lock();
    if (!signed_in) return send_error(call, poisoned_lock_error());
    **signed_in = std::move(*user);
  }
  // Releases the database lock before replying.
  db->release();
  respond_signed_in_user(call, view);
}

// Clears the session and answers null, also when nobody was signed in.
void auth_logout(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  {
    auto signed_in = state->signed_in.lock();
    if (!signed_in) return send_error(call, poisoned_lock_error());
    (**signed_in).reset();
  }
  send_own_record(call, OrderedJson(nullptr));
}

void auth_current(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  {
    // Checked under the session lock, which is dropped before current_user runs. An empty session
    // answers null without touching the database.
    auto signed_in = state->signed_in.lock();
    if (!signed_in) return send_error(call, poisoned_lock_error());
    if (!**signed_in) return send_own_record(call, OrderedJson(nullptr));
  }
  auto user = current_user(*state);
  if (user) return send_own_record(call, build_signed_in_user(*user));
  // A forbidden error counts as nobody signed in and answers null. Any other error is sent as it
  // is.
  if (user.error().code == ErrorCode::forbidden) return send_own_record(call, OrderedJson(nullptr));
  send_error(call, user.error());
}

void permissions_catalog(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  // Only a signed-in user is required; the user value itself is unused.
  auto user = current_user(*state);
  if (!user) return send_error(call, user.error());
  send_own_record(call, permission_catalog_json(core::build_permission_catalog()));
}

// ---------------------------------------------------------------- staff accounts

void staff_list(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  // Listing needs users_manage, checked before the database is locked.
  auto user = require_permission(*state, core::perm::users_manage);
  if (!user) return send_error(call, user.error());
  auto db = state->db.lock();
  if (!db) return send_error(call, poisoned_lock_error());
  auto rows = store::load_staff_users((*db)->conn);
  // The lock is released before the error check, so it is never held while the rows are turned
  // into JSON.
  db->release();
  if (!rows) return send_error(call, store_error_to_command_error(rows.error()));
  OrderedJson list = OrderedJson::array();
  for (const store::StaffUserRow& row : *rows) list.push_back(staff_user_row_json(row));
  send_own_record(call, list);
}

std::expected<OrderedJson, CommandError> save_staff(AppState& state, StaffInputIn input) {
  // Needs write permission for users_manage. The acting user's id is passed to the store as the
  // one making the change.
  auto acting = require_write_permission(state, core::perm::users_manage);
  if (!acting) return std::unexpected(acting.error());
  auto role = exact_role(input.role);
  if (!role) return std::unexpected(validation_error(std::string(kChooseRoleText), "role"));
  std::optional<store::StaffStatus> status;
  // An absent status stays nullopt. A present one must be exactly "active" or "disabled"; any
  // other text, even with different case, is refused on field "status".
  if (input.status) {
    if (*input.status == "active") {
      status = store::StaffStatus::active;
    } else if (*input.status == "disabled") {
      status = store::StaffStatus::disabled;
    } else {
      return std::unexpected(validation_error(std::string(kUnknownStatusText), "status"));
    }
  }
  // An empty id is passed as no id, the same as an absent one.
  store::StaffUserInput record{input.id && !input.id->empty() ? input.id : std::nullopt,
                               std::move(input.full_name),
                               std::move(input.username),
                               std::move(input.password),
                               *role,
                               status,
                               std::move(input.overrides)};

  // Filled by re-reading the saved row. If the row cannot be found after the save, the command
  // answers not-found.
  store::StaffUserRow saved;
  {
    auto db = state.db.lock();
    if (!db) return std::unexpected(poisoned_lock_error());
    auto id = store::save_staff_user(**db, acting->id, record);
    if (!id) return std::unexpected(staff_error_to_command_error(id.error()));
    auto row = store::load_staff_user((*db)->conn, *id);
    if (!row) return std::unexpected(store_error_to_command_error(row.error()));
    if (!*row) return std::unexpected(not_found_error(std::string(store::kStaffNotFound)));
    saved = std::move(**row);
  }
  // When the acting user saved their own account, current_user is run again. Its error is
  // returned; its value is not used. This runs after the database lock's scope has closed.
  if (saved.id == acting->id) {
    auto refreshed = current_user(state);
    if (!refreshed) return std::unexpected(refreshed.error());
  }
  return staff_user_row_json(saved);
}

void staff_save(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto input = arg_ordered_record<StaffInputIn>(call, "input", kStaffInputFields, "StaffInputIn");
  if (!input) return;
  send_own_record(call, save_staff(*state, std::move(*input)));
}

std::expected<OrderedJson, CommandError> reset_password(AppState& state, const std::string& id,
                                                        const std::string& new_password) {
  auto user = current_user(state);
  if (!user) return std::unexpected(user.error());
  // Checks users_manage on the signed-in user directly, rather than through
  // require_write_permission.
  if (!user->holds(core::perm::users_manage)) return std::unexpected(forbidden_for(core::perm::users_manage));
  auto db = state.db.lock();
  if (!db) return std::unexpected(poisoned_lock_error());
  auto reset = store::reset_staff_password(**db, user->id, id, new_password);
  if (!reset) {
    CommandError error = staff_error_to_command_error(reset.error());
    // The store reports the password under "password". This command's argument is "new_password",
    // so the field is renamed to match it.
    if (error.field == "password") error.field = "new_password";
    return std::unexpected(std::move(error));
  }
  // Success answers null.
  return OrderedJson(nullptr);
}

void staff_reset_password(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto id = arg_text(call, "id");
  if (!id) return;
  auto new_password = arg_text(call, "new_password");
  if (!new_password) return;
  send_own_record(call, reset_password(*state, *id, *new_password));
}

// Maps each command name to its handler. staff_commands exposes it as a span over this static
// array.
constexpr CommandEntry kCommands[] = {
    {"auth_login", auth_login},
    {"auth_logout", auth_logout},
    {"auth_current", auth_current},
    {"staff_list", staff_list},
    {"staff_save", staff_save},
    {"staff_reset_password", staff_reset_password},
    {"permissions_catalog", permissions_catalog},
};

}  // namespace

std::span<const CommandEntry> staff_commands() { return kCommands; }

}  // namespace zuvo::app
