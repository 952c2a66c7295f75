// Staff accounts: the list, saving one (the signed-in account re-read when it is the one saved),
// and a manager's password reset.
#include "app/commands/staff/registry.h"
#include "app/frame/access.h"
#include "store/staff/staff.h"

namespace zuvo::app {

// How the staff_save "input" argument is read, as an object or as a list. The password is marked
// secret. Role and status carry refusal texts for values they cannot read.
template <>
struct RecordOf<store::StaffUserInput> {
  using R = store::StaffUserInput;
  static constexpr auto description =
      record<R>({"StaffInputIn", RecordForm::object_or_list}, field("id", &R::id), field("full_name", &R::full_name),
                field("username", &R::username), field("password", &R::password).secret(),
                field("role", &R::role).refuse("اختر دور المستخدم."),
                field("status", &R::status).refuse("الحالة غير معروفة."), field("overrides", &R::overrides));
};

// The saved or listed account as sent to the page. last_login_at is dropped when it is none.
template <>
struct RecordOf<store::StaffUserRow> {
  using R = store::StaffUserRow;
  static constexpr auto description =
      record<R>({"StaffUser", RecordForm::object, KeyOrder::declared}, field("id", &R::id),
                field("full_name", &R::full_name), field("username", &R::username), field("role", &R::role),
                field("status", &R::status), field("last_login_at", &R::last_login_at).omit_none(),
                field("permissions", &R::permissions), field("overrides", &R::overrides));
};

namespace {

using core::perm::users_manage;

Result<std::vector<store::StaffUserRow>> list_staff(Work& work) {
  auto rows = store::load_staff_users(work.conn());
  if (!rows) return std::unexpected(store_error_to_command_error(rows.error()));
  return std::move(*rows);
}

// Works on a copy so that an empty id can be cleared. The save runs inside work.write. The row is
// then re-read through work.conn, and a row missing after the save answers not-found.
Result<store::StaffUserRow> save_staff(Work& work, const store::StaffUserInput& input) {
  store::StaffUserInput account = input;
  if (account.id && account.id->empty()) account.id.reset();  // the empty id asks for a new account
  auto id = work.write([&](store::WriteTx& tx) { return store::save_staff_user(tx, account); });
  if (!id) return std::unexpected(id.error());
  auto row = store::load_staff_user(work.conn(), *id);
  if (!row) return std::unexpected(store_error_to_command_error(row.error()));
  if (!*row) return std::unexpected(not_found_error(std::string(store::kStaffNotFound)));
  // Saving the signed-in account re-reads the current user. Only its failure matters here.
  if ((*row)->id == work.signed_in().id) {
    if (auto refreshed = current_user(work.state(), work.store()); !refreshed)
      return std::unexpected(refreshed.error());
  }
  return std::move(**row);
}

// The password's refusal names the field the page shows it under.
CommandError reset_error(const store::StoreError& error) {
  CommandError out = staff_error(error);
  if (out.field == "password") out.field = "new_password";
  return out;
}

// No permission check here; the declared Check::write(users_manage) covers it.
Result<std::nullptr_t> reset_password(Work& work, const std::string& id, const std::string& new_password) {
  auto reset = work.write([&](store::WriteTx& tx) { return store::reset_staff_password(tx, id, new_password); });
  if (!reset) return std::unexpected(reset.error());
  return nullptr;
}

}  // namespace

// staff_list only reads. The other two write and map store errors through staff_error or
// reset_error.
std::vector<CommandEntry> staff_account_commands() {
  return {
      declare({.name = "staff_list", .check = Check::read(users_manage)}, list_staff),
      declare({.name = "staff_save", .check = Check::write(users_manage), .errors = staff_error}, save_staff,
              arg::record<store::StaffUserInput>("input")),
      declare({.name = "staff_reset_password", .check = Check::write(users_manage), .errors = reset_error},
              reset_password, arg::text("id"), arg::text("new_password", TextKind::secret)),
  };
}

}  // namespace zuvo::app
