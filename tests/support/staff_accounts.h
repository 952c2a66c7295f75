// Staff accounts for tests without paying for Argon2 at every turn: accounts are inserted with one
// password hash made once per process, and `sign_in_as` puts an account in the signed-in slot
// directly (every command re-reads it from the database, so its role and permissions are real).
//
//   test::TestApp app;
//   auto boss = test::add_staff(app, "boss", core::Role::manager);
//   auto desk = test::add_staff(app, "desk", core::Role::receptionist, R"({"reports.financial":true})");
//   test::sign_in_as(app, desk);
//   // or, through the real sign-in: app.call("auth_login", {{"username", "desk"}, {"password", test::kStaffPassword}})
#pragma once

#include <string>
#include <string_view>

#include "core/permissions.h"
#include "tests/support/test_app.h"

namespace zuvo::test {

// The password of every account that add_staff makes.
inline constexpr std::string_view kStaffPassword = "Fixture-pass-1";
// Its Argon2id hash, computed on first use.
const std::string& staff_password_hash();

struct StaffOptions {
  std::string_view overrides = "{}";  // the stored permissions_override text
  std::string_view status = "active";
  std::string_view full_name;  // default: the user name
};

// Inserts an account and gives its id.
std::string add_staff(TestApp& app, std::string_view username, core::Role role, StaffOptions options = {});
// Signs the account in without a password check.
void sign_in_as(TestApp& app, const std::string& id);

// The stored sign-in state of an account: failed_attempts, and locked_until ("" when NULL).
std::int64_t failed_attempts(TestApp& app, const std::string& id);
std::string locked_until(TestApp& app, const std::string& id);

}  // namespace zuvo::test
