// Display preferences: reading them all, and setting the clock format.
#include "app/commands/catalog/registry.h"
#include "app/dispatch/json.h"
#include "store/catalog/catalog.h"

namespace zuvo::app {
namespace {

Json prefs_json(const store::PrefTexts& prefs) {
  Json out = Json::object();
  for (const auto& [key, text] : prefs) {
    Json value = Json::parse(text, nullptr, false);
    out[key] = value.is_discarded() ? Json(nullptr) : std::move(value);
  }
  return out;
}

Result<Json> read_prefs(Work& work) {
  auto prefs = store::load_prefs(work.conn());
  if (!prefs) return std::unexpected(prefs.error());
  return prefs_json(*prefs);
}

// Only the clock format can be set, to "24h" or "12h" exactly.
std::expected<store::PrefChanges, CommandError> pref_changes(const Json& patch) {
  if (!patch.is_object()) return std::unexpected(validation_error("إعدادات غير صالحة."));
  store::PrefChanges changes;
  for (const auto& [key, value] : patch.items()) {
    const bool known = key == "time_format" && value.is_string() &&
                       (value.get_ref<const std::string&>() == "24h" || value.get_ref<const std::string&>() == "12h");
    if (!known) return std::unexpected(validation_error("إعداد غير معروف أو قيمة غير صالحة."));
    changes.emplace(key, value.get<std::string>());
  }
  return changes;
}

Result<Json> set_prefs(Work& work, const Json& patch) {
  auto changes = pref_changes(patch);
  if (!changes) return std::unexpected(changes.error());
  auto saved = work.write([&](store::WriteTx& tx) { return store::save_prefs(tx, *changes); });
  if (!saved) return std::unexpected(saved.error());
  return prefs_json(*saved);
}

}  // namespace

std::vector<CommandEntry> preference_commands() {
  return {
      declare({.name = "prefs_get"}, read_prefs),
      declare({.name = "prefs_set", .check = Check::write(core::perm::settings_center)}, set_prefs,
              arg::value("patch")),
  };
}

}  // namespace zuvo::app
