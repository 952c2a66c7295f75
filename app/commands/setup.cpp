// Commands of the setup group, answered before anybody is signed in: `app_info` (which build,
// where the data lives, the schema and device series, whether the first-run setup is still to be
// done, the centre's name) and `setup_create_manager` (the first account, signed in at once).
#include <optional>
#include <string>

#include "app/auth.h"
#include "app/commands/groups.h"
#include "core/text.h"
#include "store/app_info.h"
#include "store/staff.h"

namespace zuvo::app {
namespace {

constexpr std::string_view kVersion = "0.1.0";

// The centre's name: the profile's, else the `center_name` preference when it holds a JSON string;
// none when that is blank. Failures here only leave the name out.
std::optional<std::string> center_name(store::Connection& conn) {
  std::optional<std::string> candidate;
  auto profile = store::center_profile_name(conn);
  if (profile && *profile) {
    candidate = **profile;
  } else if (auto pref = store::center_name_pref(conn); pref && *pref) {
    Json value = Json::parse(**pref, nullptr, /*allow_exceptions=*/false);
    if (value.is_string()) candidate = value.get<std::string>();
  }
  if (candidate && core::trim(*candidate).empty()) return std::nullopt;
  return candidate;
}

void app_info(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto store = state->db.lock();
  if (!store) return send_error(call, poisoned_lock_error());

  auto staff = store::staff_user_count((*store)->conn);
  if (!staff) return send_error(call, store_error_to_command_error(staff.error()));

  OrderedJson info = OrderedJson::object();
  info["version"] = kVersion;
  info["data_dir"] = state->data_dir.string();
  info["schema_version"] = state->schema_version;
  info["device_series"] = (*store)->device_series;
  info["needs_setup"] = *staff == 0;
  std::optional<std::string> name = center_name((*store)->conn);
  info["center_name"] = name ? OrderedJson(*name) : OrderedJson(nullptr);
  store->release();
  send_own_record(call, info);
}

constexpr std::string_view kManagerExistsText = "حساب المدير موجود مسبقاً.";

struct ManagerInput {
  std::string full_name;
  std::string username;
  std::string password;
};

void decode(RecordReader& reader, ManagerInput& out) {
  out.full_name = reader.text("full_name");
  out.username = reader.text("username");
  out.password = reader.text("password");
}

// Holds `db` from the count through the creation and the sign-in, so no other account can appear
// in between. The new manager is signed in under the user name as saved (trimmed), which is the
// name the account can be found by.
std::expected<OrderedJson, CommandError> create_manager(AppState& state, const ManagerInput& input) {
  auto db = state.db.lock();
  if (!db) return std::unexpected(poisoned_lock_error());
  auto staff = store::staff_user_count((*db)->conn);
  if (!staff) return std::unexpected(store_error_to_command_error(staff.error()));
  if (*staff > 0) return std::unexpected(forbidden_error(std::string(kManagerExistsText)));

  store::StaffUserInput account{std::nullopt, input.full_name, input.username, input.password,
                                core::Role::manager, std::nullopt, std::nullopt};
  auto id = store::save_staff_user(**db, std::nullopt, account);
  if (!id) return std::unexpected(store_error_to_command_error(id.error()));

  auto user = sign_in(**db, core::trim(input.username), input.password);
  if (!user) return std::unexpected(sign_in_error(user.error()));
  OrderedJson view = build_signed_in_user(*user);
  auto signed_in = state.signed_in.lock();
  if (!signed_in) return std::unexpected(poisoned_lock_error());
  **signed_in = std::move(*user);
  return view;
}

void setup_create_manager(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto input = arg_record<ManagerInput>(call, "input");
  if (!input) return;
  respond_signed_in_user(call, create_manager(*state, *input));
}

constexpr CommandEntry kSetupCommands[] = {
    {"app_info", app_info},
    {"setup_create_manager", setup_create_manager},
};

}  // namespace

std::span<const CommandEntry> setup_commands() { return kSetupCommands; }

}  // namespace zuvo::app
