// `app_info` (which build, where the data lives, the schema and device series, whether the
// first-run setup is still to be done, the centre's name) and `setup_create_manager` (the first
// account, signed in at once).
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/commands/setup/registry.h"
#include "app/frame/access.h"
#include "core/text.h"
#include "store/app_info.h"
#include "store/staff/staff.h"

namespace zuvo::app {
namespace {

constexpr std::string_view kVersion = "0.1.0";
constexpr std::string_view kManagerExistsText = "حساب المدير موجود مسبقاً.";

// Which build and data the page talks to, members in this order.
struct AppInfo {
  std::string_view version;
  std::string data_dir;
  std::uint32_t schema_version = 0;
  std::string device_series;
  bool needs_setup = false;
  std::optional<std::string> center_name;
};

struct ManagerInput {
  std::string full_name;
  std::string username;
  std::string password;
};

}  // namespace

template <>
struct RecordOf<ManagerInput> {
  using R = ManagerInput;
  static constexpr auto description =
      record<R>({"ManagerInput"}, field("full_name", &R::full_name), field("username", &R::username),
                field("password", &R::password).secret());
};

template <>
struct RecordOf<AppInfo> {
  using R = AppInfo;
  static constexpr auto description =
      record<R>({"AppInfo", RecordForm::object, KeyOrder::declared}, field("version", &R::version),
                field("data_dir", &R::data_dir), field("schema_version", &R::schema_version),
                field("device_series", &R::device_series), field("needs_setup", &R::needs_setup),
                field("center_name", &R::center_name));
};

namespace {

// The centre's name: the profile's, else the `center_name` preference when it holds a JSON string;
// none when that is blank. Failures here only leave the name out.
std::optional<std::string> center_name(store::Connection& conn) {
  std::optional<std::string> candidate;
  auto profile = store::center_profile_name(conn);
  if (profile && *profile) {
    candidate = **profile;
  } else if (auto pref = store::center_name_pref(conn); pref && *pref) {
    candidate = json_string_value(**pref);
  }
  if (candidate && core::trim(*candidate).empty()) return std::nullopt;
  return candidate;
}

Result<AppInfo> app_info(Work& work) {
  auto staff = store::staff_user_count(work.conn());
  if (!staff) return std::unexpected(staff.error());
  return AppInfo{kVersion,    work.state().data_dir.string(), work.state().schema_version, work.store().device_series,
                 *staff == 0, center_name(work.conn())};
}

// Holds `db` from the count through the creation and the sign-in, so no other account can appear
// in between. The new manager is signed in under the user name as saved (trimmed), which is the
// name the account can be found by.
Result<SignedInView> create_manager(Work& work, const ManagerInput& input) {
  auto staff = store::staff_user_count(work.conn());
  if (!staff) return std::unexpected(staff.error());
  if (*staff > 0) return std::unexpected(forbidden_error(std::string(kManagerExistsText)));

  store::StaffUserInput account{std::nullopt,        input.full_name, input.username, input.password,
                                core::Role::manager, std::nullopt,    std::nullopt};
  auto id = work.write_as(std::nullopt, [&](store::WriteTx& tx) { return store::save_staff_user(tx, account); });
  if (!id) return std::unexpected(id.error());

  auto user = sign_in(work.store(), core::trim(input.username), input.password);
  if (!user) return std::unexpected(user.error());
  SignedInView view = signed_in_view(*user);
  if (auto set = set_signed_in(work.state(), std::move(*user)); !set) return std::unexpected(set.error());
  return view;
}

}  // namespace

std::vector<CommandEntry> setup_commands() {
  return {
      declare({.name = "app_info"}, app_info),
      declare({.name = "setup_create_manager"}, create_manager, arg::record<ManagerInput>("input")),
  };
}

}  // namespace zuvo::app
