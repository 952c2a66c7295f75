// The permission checks and manager approvals on a real database: the forbidden texts, the
// needs-approval refusal, the approving manager's credentials judged as a sign-in, the approval
// row, and a manager acting alone.
#include <gtest/gtest.h>

#include "app/frame/access.h"
#include "app/frame/command.h"
#include "store/connection.h"
#include "store/store.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;
using test::kStaffPassword;

// A centre with a manager, a second manager, an admin, an accountant without receipts.void and a
// receptionist.
struct Center {
  test::TestApp app;
  std::string boss = test::add_staff(app, "boss", core::Role::manager, {.full_name = "Boss Man"});
  std::string deputy = test::add_staff(app, "deputy", core::Role::manager);
  std::string clerk = test::add_staff(app, "clerk", core::Role::admin, {.overrides = R"({"users.manage":true})"});
  std::string counter =
      test::add_staff(app, "counter", core::Role::accountant, {.overrides = R"({"receipts.void":false})"});
  std::string desk = test::add_staff(app, "desk", core::Role::receptionist);

  core::SignedInUser as(const std::string& id) {
    test::sign_in_as(app, id);
    auto db = app.store();
    return current_user(app.state(), *db).value();
  }
  std::expected<std::optional<std::string>, CommandError> authorize(const std::string& id, std::string_view key,
                                                                    std::optional<ApprovalIn> approval,
                                                                    std::string_view action) {
    core::SignedInUser user = as(id);
    core::required_permission_entry(key);
    auto db = app.store();
    return authorize_with_approval(*db, user, key, approval, action);
  }
  // The permission checks as a command runs them: the keys judged first (a key outside the
  // catalogue stops the command before any lock), then the check under the `db` lock.
  template <class... Keys>
  auto require_permission(Keys... keys) {
    (core::required_permission_entry(keys), ...);
    auto db = app.store();
    return app::require_permission(app.state(), *db, keys...);
  }
  template <class... Keys>
  auto require_either_permission(Keys... keys) {
    (core::required_permission_entry(keys), ...);
    auto db = app.store();
    return app::require_either_permission(app.state(), *db, keys...);
  }
  template <class... Keys>
  auto require_write_permission(Keys... keys) {
    (core::required_permission_entry(keys), ...);
    auto db = app.store();
    return app::require_write_permission(app.state(), *db, keys...);
  }
  std::vector<std::string> approvals() {
    return app.texts("SELECT action_key || '|' || requested_by || '|' || approved_by || '|' || reason FROM approval");
  }
  std::int64_t logins(const std::string& id) {
    return app.count("SELECT count(*) FROM activity_log WHERE action = 'auth.login' AND user_id = ?1", {id});
  }
};

void expect_error(const std::expected<std::optional<std::string>, CommandError>& got, std::string_view code,
                  std::string_view message, std::optional<std::string> field) {
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(error_code_text(got.error().code), code);
  EXPECT_EQ(got.error().message_ar, message);
  EXPECT_EQ(got.error().field, field);
}

TEST(PermissionChecks, RefuseWithTheKeysLabel) {
  Center c;
  struct Case {
    std::string who;
    std::string_view key;
    std::string_view refusal;  // "" passes
  };
  const Case cases[] = {
      {c.desk, perm::students_create, ""},
      {c.desk, perm::expenses_view, "ليست لديك صلاحية: عرض المصروفات."},
      {c.clerk, perm::users_manage, "ليست لديك صلاحية: المستخدمون والصلاحيات."},  // its override cannot give it
      {c.counter, perm::opening_set, "ليست لديك صلاحية: إدخال رصيد البداية."},
      {c.boss, perm::opening_set, ""},
      {c.boss, perm::log_view, ""},
  };
  for (const Case& k : cases) {
    test::sign_in_as(c.app, k.who);
    auto got = c.require_permission(k.key);
    if (k.refusal.empty()) {
      EXPECT_TRUE(got.has_value()) << k.key;
    } else {
      ASSERT_FALSE(got.has_value()) << k.key;
      EXPECT_EQ(got.error().code, ErrorCode::forbidden);
      EXPECT_EQ(got.error().message_ar, k.refusal);
      EXPECT_FALSE(got.error().field.has_value());
    }
  }

  // Either of two keys; the refusal names the first.
  const std::string payer =
      test::add_staff(c.app, "payer", core::Role::receptionist, {.overrides = R"({"pay.payout":true})"});
  test::sign_in_as(c.app, payer);
  EXPECT_TRUE(c.require_either_permission(perm::pay_view, perm::pay_payout).has_value());
  test::sign_in_as(c.app, c.desk);
  auto neither = c.require_either_permission(perm::pay_view, perm::pay_payout);
  ASSERT_FALSE(neither.has_value());
  EXPECT_EQ(neither.error().message_ar, "ليست لديك صلاحية: عرض المستحقات وكشوف الحساب.");

  // A write check of a key that needs approval answers needs_approval to everyone but a manager.
  auto write = c.require_write_permission(perm::enroll_discount);
  ASSERT_FALSE(write.has_value());
  EXPECT_EQ(write.error().code, ErrorCode::needs_approval);
  test::sign_in_as(c.app, c.boss);
  EXPECT_TRUE(c.require_write_permission(perm::enroll_discount).has_value());

  // A key outside the catalogue is a defect of the program, not a refusal, and breaks no lock.
  EXPECT_THROW(c.require_write_permission("students.fly"), std::logic_error);
  EXPECT_THROW(c.authorize(c.boss, "students.fly", std::nullopt, "x"), std::logic_error);
  EXPECT_FALSE(c.app.state().db.broken());

  c.app.call("auth_logout");
  auto nobody = c.require_permission(perm::students_view);
  ASSERT_FALSE(nobody.has_value());
  EXPECT_EQ(nobody.error().message_ar, "سجّل الدخول أولاً.");
}

TEST(Approvals, AManagersConsentIsVerifiedAndRecorded) {
  Center c;
  expect_error(c.authorize(c.desk, perm::enroll_discount, std::nullopt, "discount.grant"), "needs_approval",
               "هذه العملية تحتاج موافقة المدير.", std::nullopt);

  auto granted =
      c.authorize(c.desk, perm::enroll_discount,
                  ApprovalIn{"  Boss ", std::string(kStaffPassword), "  sibling discount "}, "discount.grant");
  ASSERT_TRUE(granted.has_value() && granted->has_value());
  EXPECT_EQ(c.approvals(), std::vector<std::string>{"discount.grant|" + c.desk + "|" + c.boss + "|sibling discount"});
  EXPECT_EQ(c.app.texts("SELECT id FROM approval"), std::vector<std::string>{**granted});
  EXPECT_EQ(c.app.texts("SELECT fields FROM change_journal WHERE entity = 'approval'"),
            std::vector<std::string>{R"({"action":"discount.grant"})"});
  EXPECT_EQ(c.logins(c.boss), 1);  // the approval is a sign-in of the manager

  // A blank reason is refused after the manager's sign-in has been recorded.
  expect_error(c.authorize(c.desk, perm::enroll_discount, ApprovalIn{"boss", std::string(kStaffPassword), " \t"},
                           "discount.grant"),
               "validation", "اكتب سبب الموافقة.", "reason");
  EXPECT_EQ(c.logins(c.boss), 2);
  EXPECT_EQ(c.approvals().size(), 1u);
}

TEST(Approvals, RefuseCredentialsThatAreNotAnActiveManagers) {
  Center c;
  const std::string locked = test::add_staff(c.app, "locked", core::Role::manager);
  c.app.store()->conn.exec("UPDATE staff_user SET locked_until = '99999999999999' WHERE username = 'locked'").value();
  test::add_staff(c.app, "retired", core::Role::manager, {.status = "disabled"});

  struct Case {
    std::string_view username;
    std::string_view password;
    std::string_view message;
  };
  const Case cases[] = {
      {"boss", "Fixture-pass-1 ", "اسم المستخدم أو كلمة المرور غير صحيحة."},
      {"nobody", kStaffPassword, "اسم المستخدم أو كلمة المرور غير صحيحة."},
      {"clerk", kStaffPassword, "الموافقة تحتاج حساب مدير."},
      {"locked", kStaffPassword, "أُوقف الحساب مؤقتاً بعد محاولات خاطئة متكررة. حاول بعد 15 دقيقة."},
      {"retired", kStaffPassword, "هذا الحساب موقوف. تواصل مع مدير المركز."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.username);
    expect_error(c.authorize(c.counter, perm::credit_refund,
                             ApprovalIn{std::string(k.username), std::string(k.password), "refund"}, "credit.refund"),
                 "approval_invalid", k.message, "manager_password");
  }
  EXPECT_EQ(test::failed_attempts(c.app, c.boss), 1);  // the wrong password counted against the manager
  EXPECT_TRUE(c.approvals().empty());

  // A valid approval does not give a key the account lacks; the manager's sign-in still counts.
  expect_error(c.authorize(c.counter, perm::receipts_void, ApprovalIn{"boss", std::string(kStaffPassword), "typo"},
                           "receipt.void"),
               "forbidden", "ليست لديك صلاحية: إلغاء إيصال.", std::nullopt);
  EXPECT_EQ(c.logins(c.boss), 1);
  EXPECT_EQ(test::failed_attempts(c.app, c.boss), 0);
  EXPECT_TRUE(c.approvals().empty());
}

TEST(Approvals, AManagerActingAloneIsTheApprover) {
  Center c;
  auto alone = c.authorize(c.boss, perm::receipts_void, std::nullopt, "receipt.void");
  ASSERT_TRUE(alone.has_value() && alone->has_value());
  auto with_deputy = c.authorize(c.boss, perm::expenses_reverse,
                                 ApprovalIn{"deputy", std::string(kStaffPassword), "double entry"}, "expense.reverse");
  ASSERT_TRUE(with_deputy.has_value() && with_deputy->has_value());
  EXPECT_EQ(c.approvals(),
            (std::vector<std::string>{"receipt.void|" + c.boss + "|" + c.boss + "|موافقة المدير (المنفّذ)",
                                      "expense.reverse|" + c.boss + "|" + c.boss + "|double entry"}));
  EXPECT_EQ(c.logins(c.deputy), 1);

  // The sent credentials are still judged, and a blank sent reason is refused without a field.
  expect_error(c.authorize(c.boss, perm::period_reopen, ApprovalIn{"deputy", "wrong", "x"}, "period.reopen"),
               "approval_invalid", "اسم المستخدم أو كلمة المرور غير صحيحة.", "manager_password");
  expect_error(c.authorize(c.boss, perm::period_reopen, ApprovalIn{"deputy", std::string(kStaffPassword), "  "},
                           "period.reopen"),
               "validation", "اكتب سبب الموافقة.", std::nullopt);

  // A key that needs no approval writes no row and gives no id.
  auto plain = c.authorize(c.desk, perm::payments_take, std::nullopt, "payment");
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->has_value());
  EXPECT_EQ(c.approvals().size(), 2u);
}

// The `approval` argument: absent or null is no approval; a malformed one is the bridge's refusal,
// which never repeats what was sent.
TEST(Approvals, TheArgumentIsDecodedWithoutEchoingSecrets) {
  struct Case {
    Json args;
    bool decoded;
    bool present;
  };
  const Case cases[] = {
      {Json::object(), true, false},
      {{{"approval", nullptr}}, true, false},
      {{{"approval", {{"manager_username", "boss"}, {"manager_password", "s3cret-Pw"}, {"reason", "r"}}}}, true, true},
      {{{"approval", {{"manager_username", "boss"}, {"reason", "s3cret-Pw"}}}}, false, false},
      {{{"approval", {{"manager_username", "boss"}, {"manager_password", 12345678}, {"reason", "r"}}}}, false, false},
      {{{"approval", "s3cret-Pw"}}, false, false},
  };
  for (const Case& k : cases) {
    std::string rejected;
    CallRecord call("receipt_void", k.args, [&](bool ok, std::string json) {
      if (!ok) rejected = json;
    });
    Reading reading;
    auto approval = read_arg(call, arg::approval(), reading);
    EXPECT_EQ(approval.has_value(), k.decoded) << k.args;
    if (approval) {
      EXPECT_EQ(approval->has_value(), k.present) << k.args;
      EXPECT_FALSE(call.answered());
    } else {
      EXPECT_TRUE(rejected.starts_with("\"invalid args `approval` for command `receipt_void`: ")) << rejected;
      EXPECT_EQ(rejected.find("s3cret"), std::string::npos) << rejected;
      EXPECT_EQ(rejected.find("12345678"), std::string::npos) << rejected;
    }
  }
}

}  // namespace
}  // namespace zuvo::app
