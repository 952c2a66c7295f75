// Fixture accounts: direct inserts with a shared password hash, and direct sign-in.
#include "tests/support/staff_accounts.h"

#include <stdexcept>

#include "core/ids.h"
#include "store/connection.h"
#include "store/passwords.h"
#include "store/store.h"

namespace zuvo::test {

const std::string& staff_password_hash() {
  // A function-local static, so the hash is computed once per process and its initialisation is
  // thread-safe. value() throws if hashing fails.
  static const std::string hash = store::hash_password(kStaffPassword).value();
  return hash;
}

std::string add_staff(TestApp& app, std::string_view username, core::Role role, StaffOptions options) {
  const std::string id = core::new_id();
  // An empty full_name falls back to the user name.
  const std::string_view full_name = options.full_name.empty() ? username : options.full_name;
  auto inserted = app.store()->conn.execute(
      "INSERT INTO staff_user(id, full_name, username, password_hash, role, permissions_override, status, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
      {id, full_name, username, staff_password_hash(), core::role_key(role), options.overrides, options.status});
  // Throws so that a failing fixture ends the test with the store's own error text.
  if (!inserted) throw std::runtime_error(inserted.error().display());
  return id;
}

void sign_in_as(TestApp& app, const std::string& id) {
  auto signed_in = app.state().signed_in.lock();
  if (!signed_in) throw std::logic_error("the signed_in lock is broken");
  **signed_in = core::SignedInUser{id, "", "", core::Role::receptionist, {}};
}

std::int64_t failed_attempts(TestApp& app, const std::string& id) {
  return app.count("SELECT failed_attempts FROM staff_user WHERE id = ?1", {id});
}

std::string locked_until(TestApp& app, const std::string& id) {
  // coalesce turns NULL into "". at(0) throws when no account has this id.
  return app.texts("SELECT coalesce(locked_until, '') FROM staff_user WHERE id = ?1", {id}).at(0);
}

}  // namespace zuvo::test
