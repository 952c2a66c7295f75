// The program side of a centre fixture: a fresh database driven through the dispatcher, the clock
// pinned to noon of a business day, signing in as a staff account, and the two ways every command
// test calls: as it comes, or expected to succeed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/calendar.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::test {

using app::Json;

// Noon (UTC+2) of a business day, as Unix milliseconds.
inline std::int64_t noon_ms(std::string_view date) {
  return core::day_number(*core::parse_date(date)) * 86'400'000 + 10 * 3'600'000;
}

struct CenterApp {
  TestApp app;

  void set_today(std::string_view date) { app.set_now_ms(noon_ms(date)); }
  void as(const std::string& id) { sign_in_as(app, id); }

  Reply call(std::string_view name, const Json& args = Json::object()) { return app.call(name, args); }
  Reply ok(std::string_view name, const Json& args = Json::object()) {
    Reply reply = app.call(name, args);
    EXPECT_TRUE(reply.ok) << name << ": " << reply;
    return reply;
  }
};

}  // namespace zuvo::test
