// Sign-in through the dispatcher: the signed-in view, the lockout timeline on the pinned clock,
// the refusals and what each writes, sign-out, and an account disabled while signed in.
#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/store.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

using test::kStaffPassword;

// The same text answers an unknown name and a wrong password, as the refusal cases below show.
constexpr std::string_view kWrong = "اسم المستخدم أو كلمة المرور غير صحيحة.";
constexpr std::string_view kLocked = "أُوقف الحساب مؤقتاً بعد محاولات خاطئة متكررة. حاول بعد 15 دقيقة.";
constexpr std::string_view kDisabled = "هذا الحساب موقوف. تواصل مع مدير المركز.";
constexpr std::string_view kSignInFirst = "سجّل الدخول أولاً.";

test::Reply login(test::TestApp& app, std::string_view username, std::string_view password) {
  return app.call("auth_login", {{"username", username}, {"password", password}});
}

// The journal count is how these tests tell which refusals wrote something and which did not.
std::int64_t journal_rows(test::TestApp& app) { return app.count("SELECT count(*) FROM change_journal"); }

TEST(SignIn, TrimsTheNameIgnoresItsCaseAndAnswersTheStoredAccount) {
  test::TestApp app;
  const std::string id =
      test::add_staff(app, "sara", core::Role::receptionist,
                      {.overrides = R"({"reports.financial":true,"students.view":false})", .full_name = "Sara Ali"});
  // The clock ends in 123 ms, so the last_login_at check below proves the stamp keeps
  // milliseconds.
  app.set_now_ms(1'714'521'600'123);

  // The name has a leading space, a no-break space, a capital letter and a trailing tab, and still
  // finds the account stored as "sara".
  auto reply = login(app, " \u00a0Sara\t", kStaffPassword);
  ASSERT_TRUE(reply.ok) << reply;
  // The keys are the receptionist's defaults with the two overrides applied: reports.financial is
  // added and students.view is dropped. The username shown is the stored one, not the typed one.
  const std::string view =
      R"({"id":")" + id +
      R"(","full_name":"Sara Ali","username":"sara","role":"receptionist","permissions":["students.create",)"
      R"("students.edit","enroll.create","enroll.discount","payments.take","receipts.view","receipts.reprint",)"
      R"("catalog.view","reports.daily","reports.financial"]})";
  EXPECT_EQ(reply.text, view);  // the held keys in catalogue order, not alphabetical
  EXPECT_EQ(app.call("auth_current").text, view);

  EXPECT_EQ(app.texts("SELECT last_login_at FROM staff_user"), std::vector<std::string>{"2024-05-01T00:00:00.123Z"});
  EXPECT_EQ(app.texts("SELECT summary_ar || '|' || user_id || '|' || entity || '|' || entity_id FROM activity_log "
                      "WHERE action = 'auth.login'"),
            std::vector<std::string>{"تسجيل دخول Sara Ali|" + id + "|staff_user|" + id});
  // A successful sign-in clears the failure count and the lock in one journaled change.
  EXPECT_EQ(app.texts("SELECT fields FROM change_journal WHERE entity = 'staff_user'"),
            std::vector<std::string>{R"({"failed_attempts":0,"locked":false})"});
}

TEST(SignIn, FiveWrongPasswordsLockForFifteenMinutes) {
  test::TestApp app;
  const std::string id = test::add_staff(app, "sara", core::Role::receptionist);
  constexpr std::int64_t t0 = 1'714'521'600'000;

  // Each wrong attempt gets its own millisecond, and the counter rises by one each time.
  for (int attempt = 1; attempt <= 4; ++attempt) {
    app.set_now_ms(t0 + attempt);
    auto reply = login(app, "sara", "wrong password");
    EXPECT_EQ(reply.code(), "approval_invalid");
    EXPECT_EQ(reply.message(), kWrong);
    EXPECT_EQ(test::failed_attempts(app, id), attempt);
  }
  EXPECT_EQ(app.count("SELECT count(*) FROM activity_log"), 0);  // a failure below the limit leaves no activity row

  const std::int64_t fifth = t0 + 5'000;
  app.set_now_ms(fifth);
  auto locking = login(app, "sara", "wrong password");
  EXPECT_EQ(locking.message(), kWrong);  // the attempt that locks is still "wrong credentials"
  EXPECT_EQ(test::failed_attempts(app, id), 5);
  // The lock is stored as millisecond epoch text, 900,000 ms after the locking attempt: with fifth
  // = 1,714,521,605,000 it reads 1714522505000.
  EXPECT_EQ(test::locked_until(app, id), std::to_string(fifth + 900'000));
  EXPECT_EQ(app.texts("SELECT action || '|' || summary_ar FROM activity_log"),
            std::vector<std::string>{"auth.locked|إيقاف مؤقت للحساب sara بعد محاولات خاطئة"});

  // While the lock runs even the right password is refused, and nothing is written.
  const std::int64_t rows = journal_rows(app);
  // One millisecond before the stored value the lock still holds; at exactly that value it is
  // over, so the lock runs while now is below locked_until.
  app.set_now_ms(fifth + 899'999);
  auto refused = login(app, "sara", kStaffPassword);
  EXPECT_EQ(refused.code(), "forbidden");
  EXPECT_EQ(refused.message(), kLocked);
  EXPECT_EQ(journal_rows(app), rows);
  EXPECT_EQ(test::failed_attempts(app, id), 5);

  // Once it has run out, a wrong password counts as the first again.
  app.set_now_ms(fifth + 900'000);
  // With the lock expired, the old count of 5 is not carried forward: this failure sets it to 1
  // and empties locked_until.
  EXPECT_EQ(login(app, "sara", "still wrong").message(), kWrong);
  EXPECT_EQ(test::failed_attempts(app, id), 1);
  EXPECT_EQ(test::locked_until(app, id), "");

  // The right password then succeeds and resets the count; the only auth.login activity row is
  // this one.
  ASSERT_TRUE(login(app, "sara", kStaffPassword).ok);
  EXPECT_EQ(test::failed_attempts(app, id), 0);
  EXPECT_EQ(app.count("SELECT count(*) FROM activity_log WHERE action = 'auth.login'"), 1);
}

TEST(SignIn, RefusalsAndWhatTheyWrite) {
  test::TestApp app;
  const std::string disabled = test::add_staff(app, "off", core::Role::manager, {.status = "disabled"});
  const std::string locked_off = test::add_staff(app, "gone", core::Role::manager, {.status = "disabled"});
  // "gone" is both disabled and locked, to show which refusal is told first.
  app.store()
      ->conn.exec("UPDATE staff_user SET failed_attempts = 5, locked_until = '99999999999999' WHERE username = 'gone'")
      .value();
  test::add_staff(app, "sara", core::Role::receptionist);

  struct Case {
    std::string_view username;
    std::string_view password;
    std::string_view code;
    std::string_view message;
  };
  const Case cases[] = {
      {"nobody", kStaffPassword, "approval_invalid", kWrong},
      {"sara ", "Fixture-pass-1 ", "approval_invalid", kWrong},  // the password is taken as typed
      {"off", kStaffPassword, "forbidden", kDisabled},
      {"gone", kStaffPassword, "forbidden", kLocked},  // the running lock is told before the status
  };
  for (const Case& c : cases) {
    const std::int64_t rows = journal_rows(app);
    auto reply = login(app, c.username, c.password);
    EXPECT_EQ(reply.code(), c.code) << c.username;
    EXPECT_EQ(reply.message(), c.message) << c.username;
    EXPECT_FALSE(reply.json.contains("field"));
    // Only the "sara " case reaches a real account with a wrong password, so only it is counted
    // and journaled; the unknown, disabled and locked cases write nothing.
    const bool counts_failure = c.username == "sara ";
    EXPECT_EQ(journal_rows(app), rows + (counts_failure ? 1 : 0)) << c.username;
  }
  // The disabled account's count stays at 0 and the locked one stays at 5, so neither refusal
  // touches the counter.
  EXPECT_EQ(test::failed_attempts(app, disabled), 0);
  EXPECT_EQ(test::failed_attempts(app, locked_off), 5);
}

TEST(SignIn, AFailedSignInKeepsWhoeverWasSignedInAndSignOutEmptiesIt) {
  test::TestApp app;
  EXPECT_EQ(app.call("auth_current").text, "null");
  const std::string sara = test::add_staff(app, "sara", core::Role::receptionist);
  test::sign_in_as(app, sara);

  EXPECT_FALSE(login(app, "sara", "wrong password").ok);
  // The failed attempt leaves the earlier sign-in in place.
  EXPECT_EQ(app.call("auth_current").json["id"], sara);

  // Signing out twice succeeds both times, so sign-out with nobody signed in is not an error.
  for (int twice = 0; twice < 2; ++twice) {
    auto out = app.call("auth_logout");
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.text, "null");
  }
  EXPECT_EQ(app.call("auth_current").text, "null");
  EXPECT_EQ(app.call("permissions_catalog").message(), kSignInFirst);
}

TEST(SignIn, AnAccountDisabledWhileSignedInIsSignedOutByItsNextCommand) {
  // Both paths are tried: discovering the disabled account through auth_current, or through an
  // ordinary command that is refused. Either way the session is gone afterwards.
  for (bool ask_who : {false, true}) {
    test::TestApp app;
    const std::string sara = test::add_staff(app, "sara", core::Role::receptionist);
    test::sign_in_as(app, sara);
    ASSERT_TRUE(app.call("permissions_catalog").ok);
    // The update has no WHERE, but sara is the only account, so only she is disabled.
    app.store()->conn.exec("UPDATE staff_user SET status = 'disabled'").value();
    if (ask_who) {
      EXPECT_EQ(app.call("auth_current").text, "null");
    } else {
      auto refused = app.call("permissions_catalog");
      EXPECT_EQ(refused.code(), "forbidden");
      EXPECT_EQ(refused.message(), kDisabled);
    }
    EXPECT_EQ(app.call("permissions_catalog").message(), kSignInFirst);
  }
}

// A judged attempt that cannot be recorded (here a trigger stands in for a full disk) is answered
// as the failure it is, whether the password was right or wrong: never as wrong credentials, never
// counted, and with no line on the standard error stream.
TEST(SignIn, AnAttemptThatCannotBeRecordedIsAnsweredAsTheFailureNotAsWrongCredentials) {
  test::TestApp app;
  const std::string sara = test::add_staff(app, "sara", core::Role::receptionist);
  // The trigger aborts every UPDATE on staff_user, so neither the failure count (wrong password)
  // nor the sign-in stamp (right password) can be written.
  app.store()
      ->conn
      .exec(
          "CREATE TRIGGER no_sign_in_writes BEFORE UPDATE ON staff_user BEGIN SELECT RAISE(ABORT, 'disk says no'); "
          "END;")
      .value();

  for (std::string_view password : {std::string_view("not the password"), kStaffPassword}) {
    testing::internal::CaptureStderr();
    auto reply = login(app, "sara", password);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply.code(), "internal") << password;
    EXPECT_EQ(reply.message(), kInternalErrorText) << password;
    EXPECT_EQ(err, "") << password;
  }
  // Because the updates were aborted, the count stays 0, nobody is signed in and no activity row
  // exists.
  EXPECT_EQ(test::failed_attempts(app, sara), 0);
  EXPECT_EQ(app.call("auth_current").text, "null");
  EXPECT_EQ(app.count("SELECT count(*) FROM activity_log"), 0);
}

}  // namespace
}  // namespace zuvo::app
