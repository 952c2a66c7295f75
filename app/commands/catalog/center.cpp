// The centre's profile: reading it (before the first account exists, without signing in) and
// saving a patch of it, with the permission each part of the patch needs.
#include "store/catalog/center.h"
#include "app/commands/catalog/registry.h"
#include "app/frame/access.h"
#include "core/center_profile.h"

namespace zuvo::app {

// Billing input may be an object by name or a list in declared order, and refund_value is marked
// omit_none, matching the profile's billing output where an unset refund value is left out.
template <>
struct RecordOf<core::Billing> {
  using R = core::Billing;
  static constexpr auto description = record<R>(
      {"Billing", RecordForm::named_or_list, KeyOrder::declared}, field("first_month_mode", &R::first_month_mode),
      field("default_refund_policy", &R::default_refund_policy), field("refund_value", &R::refund_value).omit_none());
};

template <>
struct RecordOf<core::Printers> {
  using R = core::Printers;
  static constexpr auto description =
      record<R>({"Printers", RecordForm::named_or_list, KeyOrder::declared}, field("receipt_paper", &R::receipt_paper));
};

// Every member of the patch is optional. receipt_footer is marked multiline, and the nested
// billing and printers members use the records declared above.
template <>
struct RecordOf<core::CenterPatch> {
  using R = core::CenterPatch;
  static constexpr auto description =
      record<R>({"CenterPatch", RecordForm::named_or_list}, field("name", &R::name), field("city", &R::city),
                field("address", &R::address), field("phones", &R::phones), field("email", &R::email),
                field("logo_data_url", &R::logo_data_url), field("accent_primary", &R::accent_primary),
                field("receipt_footer", &R::receipt_footer).multiline(), field("digits", &R::digits),
                field("show_zero_decimals", &R::show_zero_decimals), field("billing", &R::billing),
                field("printers", &R::printers));
};

// The profile is written only in object form, and its optional texts are marked omit_none.
template <>
struct RecordOf<core::CenterProfile> {
  using R = core::CenterProfile;
  static constexpr auto description =
      record<R>({"CenterProfile", RecordForm::object, KeyOrder::declared}, field("name", &R::name),
                field("city", &R::city), field("address", &R::address).omit_none(), field("phones", &R::phones),
                field("email", &R::email).omit_none(), field("logo_data_url", &R::logo_data_url).omit_none(),
                field("accent_primary", &R::accent_primary), field("receipt_footer", &R::receipt_footer).omit_none(),
                field("digits", &R::digits), field("show_zero_decimals", &R::show_zero_decimals),
                field("billing", &R::billing), field("printers", &R::printers));
};

namespace {

using core::perm::settings_center;
using core::perm::settings_modules;

// True while no staff account exists.
std::expected<bool, CommandError> setup_pending(Work& work) {
  // Runs on the connection that Work already provides and takes no lock of its own.
  auto exist = store::staff_accounts_exist(work.conn());
  if (!exist) return std::unexpected(engine_error_to_command_error(exist.error()));
  return !*exist;
}

// The profile; null before the first save.
Result<std::optional<core::CenterProfile>> read_center(Work& work) {
  // Before setup anyone may read the profile; afterwards a signed-in user is needed, but no
  // permission key is checked.
  auto pending = setup_pending(work);
  if (!pending) return std::unexpected(pending.error());
  if (!*pending) {
    if (auto user = current_user(work.state(), work.store()); !user) return std::unexpected(user.error());
  }
  auto profile = store::load_center(work.conn());
  if (!profile) return std::unexpected(profile.error());
  // An empty optional, meaning no profile yet, is a success and not an error.
  return std::move(*profile);
}

Result<std::optional<core::CenterProfile>> save_center(Work& work, const core::CenterPatch& patch) {
  auto pending = setup_pending(work);
  if (!pending) return std::unexpected(pending.error());
  std::optional<std::string> user_id;
  if (!*pending) {
    // During setup even an empty patch goes on to the store.
    if (patch.empty()) return std::unexpected(validation_error("لا يوجد ما يُحفظ."));
    // The billing policies need their own key; every other field needs the centre's.
    for (auto [needed, key] : {std::pair{patch.touches_center_fields(), settings_center},
                               std::pair{patch.billing.has_value(), settings_modules}}) {
      if (!needed) continue;
      auto user = require_write_permission(work.state(), work.store(), key);
      if (!user) return std::unexpected(user.error());
      user_id = user->id;
    }
  }
  // During setup user_id is empty, so the write is done with no user.
  auto saved = work.write_as(user_id, [&](store::WriteTx& tx) { return store::save_center(tx, patch); });
  if (saved) return std::optional<core::CenterProfile>(std::move(*saved));
  if (auto* refusal = std::get_if<core::RuleRefusal>(&saved.error())) {
    return std::unexpected(validation_error(refusal->message_ar, refusal->field));
  }
  return std::unexpected(std::get<store::StoreError>(saved.error()));
}

}  // namespace

// Neither command declares a check: read_center and save_center decide access themselves, because
// both must work before any account exists.
std::vector<CommandEntry> center_commands() {
  return {
      declare({.name = "center_get"}, read_center),
      declare({.name = "center_save"}, save_center, arg::record<core::CenterPatch>("patch")),
  };
}

}  // namespace zuvo::app
