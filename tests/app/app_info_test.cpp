// app_info: its record in declared order on a fresh start, and where the centre's name comes from.
#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/migrations.h"
#include "store/store.h"
#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

// A fresh app has no staff account at all, so needs_setup starts true, and no centre profile or
// preference, so center_name is null.
TEST(AppInfo, AFreshStartNeedsSetupAndHasNoCenterName) {
  test::TestApp app;
  auto info = app.call("app_info");
  ASSERT_TRUE(info.ok) << info;
  // The whole reply text is compared, so key order and formatting are pinned. The data directory
  // goes through Json(...).dump() so that any quote or backslash in the path is escaped the same
  // way the reply escapes it.
  EXPECT_EQ(info.text, "{\"version\":\"0.1.0\",\"data_dir\":" + Json(app.data_dir().string()).dump() +
                           ",\"schema_version\":" + std::to_string(store::kSchemaVersion) +
                           ",\"device_series\":\"A\",\"needs_setup\":true,\"center_name\":null}");

  // The row is written straight through the store's connection, skipping any command; `.value()`
  // makes a failed insert stop the test rather than pass silently.
  app.store()
      ->conn
      .exec(
          "INSERT INTO staff_user(id, full_name, username, password_hash, role, status, created_at, updated_at) "
          "VALUES ('u', 'Off Duty', 'off', 'h', 'receptionist', 'disabled', 't', 't')")
      .value();
  EXPECT_EQ(app.call("app_info").json["needs_setup"], false);  // any account, whatever its role or status
}

TEST(AppInfo, CenterNameComesFromTheProfileElseFromAPreferenceHoldingAString) {
  struct Case {
    std::string_view what;
    std::string_view sql;
    Json want;
  };
  const Case cases[] = {
      {"profile wins over the preference",
       "INSERT INTO center(id, name, city, updated_at) VALUES ('c', 'مركز النور', 'طرابلس', 't');"
       "INSERT INTO pref(key, value, updated_at) VALUES ('center_name', '\"other\"', 't');",
       "مركز النور"},
      {"blank profile falls back to the preference",
       "INSERT INTO center(id, name, city, updated_at) VALUES ('c', '   ', 'x', 't');"
       "INSERT INTO pref(key, value, updated_at) VALUES ('center_name', '\"مركز الأمل\"  ', 't');",
       "مركز الأمل"},
      {"preference holding a number", "INSERT INTO pref(key, value, updated_at) VALUES ('center_name', '12', 't');",
       nullptr},
      {"preference that is not JSON", "INSERT INTO pref(key, value, updated_at) VALUES ('center_name', 'plain', 't');",
       nullptr},
      {"preference holding only white space",
       "INSERT INTO pref(key, value, updated_at) VALUES ('center_name', '\" \\u00a0\\t\"', 't');", nullptr},
  };
  for (const Case& c : cases) {
    // Each case gets its own app, so rows from one case never reach the next.
    test::TestApp app;
    ASSERT_TRUE(app.store()->conn.exec(c.sql)) << c.what;
    auto info = app.call("app_info");
    ASSERT_TRUE(info.ok) << info;
    EXPECT_EQ(info.json["center_name"], c.want) << c.what;
  }
}

}  // namespace
}  // namespace zuvo::app
