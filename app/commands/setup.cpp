// Commands of the setup group, answered before anybody is signed in: `app_info` (which build,
// where the data lives, the schema and device series, whether the first-run setup is still to be
// done, the centre's name).
#include <optional>
#include <string>

#include "app/commands/groups.h"
#include "core/text.h"
#include "store/app_info.h"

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

constexpr CommandEntry kSetupCommands[] = {
    {"app_info", app_info},
};

}  // namespace

std::span<const CommandEntry> setup_commands() { return kSetupCommands; }

}  // namespace zuvo::app
