// Display preferences: reading them all, and setting the clock format.
#include "app/commands/catalog/registry.h"
#include "store/catalog/catalog.h"

namespace zuvo::app {
namespace {

// Each preference by its key, as the JSON value its stored text holds (null when it holds none).
using Prefs = std::map<std::string, StoredJson>;

Prefs prefs_of(const store::PrefTexts& texts) {
  Prefs out;
  for (const auto& [key, text] : texts) out.emplace(key, StoredJson{text});
  return out;
}

Result<Prefs> read_prefs(Work& work) {
  auto prefs = store::load_prefs(work.conn());
  if (!prefs) return std::unexpected(prefs.error());
  return prefs_of(*prefs);
}

// Only the clock format can be set, to "24h" or "12h" exactly.
std::expected<store::PrefChanges, CommandError> pref_changes(const TextMembers& patch) {
  if (!patch.object) return std::unexpected(validation_error("إعدادات غير صالحة."));
  store::PrefChanges changes;
  for (const auto& [key, value] : patch.members) {
    const bool known = key == "time_format" && (value == "24h" || value == "12h");
    if (!known) return std::unexpected(validation_error("إعداد غير معروف أو قيمة غير صالحة."));
    changes.emplace(key, *value);
  }
  return changes;
}

Result<Prefs> set_prefs(Work& work, const TextMembers& patch) {
  auto changes = pref_changes(patch);
  if (!changes) return std::unexpected(changes.error());
  auto saved = work.write([&](store::WriteTx& tx) { return store::save_prefs(tx, *changes); });
  if (!saved) return std::unexpected(saved.error());
  return prefs_of(*saved);
}

}  // namespace

std::vector<CommandEntry> preference_commands() {
  return {
      declare({.name = "prefs_get"}, read_prefs),
      declare({.name = "prefs_set", .check = Check::write(core::perm::settings_center)}, set_prefs,
              arg::record<TextMembers>("patch")),
  };
}

}  // namespace zuvo::app
