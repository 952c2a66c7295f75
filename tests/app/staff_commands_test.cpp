// The staff commands through the dispatcher: saving accounts (summaries, refusals, cleaned
// overrides, the last-manager rule, the caller's own account), the list, password resets, the
// permission catalogue, and the first-run manager.
#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/store.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

using test::kStaffPassword;

// The refusal text every staff command returns to a signed-in caller who is not a manager.
// AreForManagersOnly shows it even for an admin whose overrides grant users.manage.
constexpr std::string_view kNoUsersManage = "ليست لديك صلاحية: المستخدمون والصلاحيات.";
// Returned by staff_save with field "role" when the save would leave no active manager. This
// applies to a change of role and also to a change of status.
constexpr std::string_view kLastManager =
    "يجب أن يبقى مدير نظام واحد نشط على الأقل؛ لا يمكن تغيير دور آخر مدير أو إيقافه.";

// A centre whose manager "boss" is signed in.
struct Center {
  test::TestApp app;
  // Members are built in declaration order, so app is open before add_staff adds the manager to
  // it.
  std::string boss = test::add_staff(app, "boss", core::Role::manager, {.full_name = "Boss Man"});
  // Every call made through this centre therefore runs as an active manager, until a test signs in
  // as someone else.
  Center() { test::sign_in_as(app, boss); }

  // staff_save takes its record under the "input" argument, so each test passes only the record
  // itself.
  test::Reply save(Json input) { return app.call("staff_save", {{"input", std::move(input)}}); }
  // Tests take this count before and after a call to show that a refused or failed call wrote
  // nothing.
  std::int64_t journal_rows() { return app.count("SELECT count(*) FROM change_journal"); }
  // Ordered by id, so the summaries come back in the order the saves were made.
  std::vector<std::string> summaries(std::string_view action) {
    return app.texts("SELECT summary_ar FROM activity_log WHERE action = ?1 ORDER BY id", {action});
  }
  std::string stored(std::string_view column, const std::string& id) {
    // The column text is pasted into the SQL, so a caller may pass an expression, as the rollback
    // test does. at(0) throws if the id has no row.
    return app.texts("SELECT " + std::string(column) + " FROM staff_user WHERE id = ?1", {id}).at(0);
  }
};

// Nothing of the centre's data or its journals may hold a password or its hash.
void expect_no_secrets(test::TestApp& app, std::initializer_list<std::string_view> passwords) {
  // All three text sources are gathered into one list, so each row is searched for the hash prefix
  // and for every given plain password.
  const auto rows = app.texts(
      "SELECT fields FROM change_journal UNION ALL SELECT summary_ar FROM activity_log "
      "UNION ALL SELECT reason FROM approval");
  for (const std::string& row : rows) {
    // Stored hashes begin with this prefix, as the reset test shows, so a hash copied into any
    // journal or summary would be found here.
    EXPECT_EQ(row.find("$argon2"), std::string::npos) << row;
    for (std::string_view password : passwords) EXPECT_EQ(row.find(password), std::string::npos) << row;
  }
}

TEST(StaffSave, CreatesAndUpdatesAnAccountWithItsSummaries) {
  Center c;
  // The overrides mix several kinds of key. Some differ from the receptionist role
  // (reports.financial, students.view). One is flagged manager_only in the catalogue
  // (users.manage). One is unknown (no.such). One the role already grants (catalog.view). The name
  // has spaces at both ends.
  auto created = c.save({{"full_name", " Sara Ali "},
                         {"username", "sara"},
                         {"password", "Desk-pass-9"},
                         {"role", "receptionist"},
                         {"overrides",
                          {{"reports.financial", true},
                           {"students.view", false},
                           {"users.manage", true},
                           {"no.such", true},
                           {"catalog.view", true}}}});
  ASSERT_TRUE(created.ok) << created;
  const std::string id = created.json["id"];
  // This is the receptionist's 10 grants plus reports.financial and minus students.view, so the
  // count is still 10.
  const std::string permissions =
      R"("permissions":["students.create","students.edit","enroll.create","enroll.discount","payments.take",)"
      R"("receipts.view","receipts.reprint","catalog.view","reports.daily","reports.financial"])";
  // The whole reply text is compared, so key order, the trimmed name and the lack of any password
  // field are all part of what the command answers.
  EXPECT_EQ(created.text, R"({"id":")" + id +
                              R"(","full_name":"Sara Ali","username":"sara","role":"receptionist","status":"active",)" +
                              permissions + R"(,"overrides":{"reports.financial":true,"students.view":false}})");
  // Only the two overrides that change the role's grants are stored. users.manage, the unknown key
  // and the already granted catalog.view are dropped.
  EXPECT_EQ(c.stored("permissions_override", id), R"({"reports.financial":true,"students.view":false})");
  // The summary names the account and the role, and marks each kept override with a plus or a
  // minus sign (U+2212).
  EXPECT_EQ(c.summaries("staff.create"),
            std::vector<std::string>{"إضافة مستخدم Sara Ali (sara) — استقبال؛ صلاحيات خاصة: "
                                     "+الإيرادات والمصروفات والأرباح والأرصدة، \u2212عرض الطلاب وملفاتهم"});
  // The activity row belongs to the signed-in manager, not to the account that was created.
  EXPECT_EQ(c.app.texts("SELECT user_id FROM activity_log"), std::vector<std::string>{c.boss});
  // The journal row holds only these fields, with keys sorted. Neither the full name nor the
  // password nor its hash appears.
  EXPECT_EQ(
      c.app.texts("SELECT op || ' ' || fields FROM change_journal WHERE entity = 'staff_user'"),
      std::vector<std::string>{R"(insert {"permissions_override":{"reports.financial":true,"students.view":false},)"
                               R"("role":"receptionist","status":"active","username":"sara"})"});

  // Renamed and disabled; no overrides given keeps the stored ones.
  auto updated = c.save({{"id", id},
                         {"full_name", "Sara Salem"},
                         {"username", "sara"},
                         {"role", "receptionist"},
                         {"status", "disabled"},
                         {"password", nullptr},
                         {"overrides", nullptr}});
  ASSERT_TRUE(updated.ok) << updated;
  EXPECT_EQ(updated.json["status"], "disabled");
  EXPECT_EQ(updated.json["overrides"], Json({{"reports.financial", true}, {"students.view", false}}));

  // Saved again unchanged (status null keeps it), then only the user name's letter case changes.
  ASSERT_TRUE(c.save({{"id", id}, {"full_name", "Sara Salem"}, {"username", "sara"}, {"role", "receptionist"}}).ok);
  // Counted after the unchanged save, so the next comparison covers only the change of letter
  // case.
  const std::int64_t rows = c.journal_rows();
  // Changing only the case of the user name counts as a change for the caller's own account. The
  // Admin case in the refusal test shows that other accounts' names are compared without case.
  ASSERT_TRUE(c.save({{"id", id}, {"full_name", "Sara Salem"}, {"username", "Sara"}, {"role", "receptionist"}}).ok);
  EXPECT_EQ(c.journal_rows(), rows + 2);  // the row and its activity row
  EXPECT_EQ(c.stored("status", id), "disabled");
  // There is one summary per update save. The first lists both the rename and the disabling, and
  // the unchanged save gets its own line.
  EXPECT_EQ(c.summaries("staff.update"),
            (std::vector<std::string>{"تعديل المستخدم Sara Salem: الاسم: Sara Ali ← Sara Salem؛ إيقاف الحساب",
                                      "تعديل المستخدم Sara Salem: دون تغيير",
                                      "تعديل المستخدم Sara Salem: اسم المستخدم: sara ← Sara"}));
  expect_no_secrets(c.app, {"Desk-pass-9"});
}

TEST(StaffSave, RefusesBadInputBeforeWritingAnything) {
  Center c;
  // This second account makes "Admin" a taken user name, even though it differs from "admin" only
  // in letter case.
  test::add_staff(c.app, "admin", core::Role::admin);
  // Each case below starts from this valid new-account record and changes only the keys it lists.
  const Json valid = {{"full_name", "Sara Ali"}, {"username", "sara"}, {"password", "Desk-pass-9"}, {"role", "admin"}};
  // A discarded Json value means "remove this key"; any other value replaces the key or adds it.
  auto with = [&](std::initializer_list<std::pair<const char*, Json>> changes) {
    Json input = valid;
    for (const auto& [key, value] : changes) {
      if (value.is_discarded()) {
        input.erase(key);
      } else {
        input[key] = value;
      }
    }
    return input;
  };
  const Json absent = Json(Json::value_t::discarded);
  const std::string username_form = "اسم المستخدم بالحروف الإنجليزية والأرقام فقط، من 3 إلى 32 حرفاً.";
  struct Case {
    Json input;
    std::string_view code;
    std::string message;
    std::optional<std::string> field;
  };
  // The order of checks shows where two fields are bad at once. Role is checked before status, and
  // the full name before the password. A missing id comes before the password rules. An empty id
  // counts as a new account. The name is trimmed, no-break space included, so "ab" is refused. A
  // user name needs 3 to 32 characters without spaces, Arabic letters or '#'.
  const Case cases[] = {
      {with({{"role", "Manager"}}), "validation", "اختر دور المستخدم.", "role"},
      {with({{"role", ""}, {"status", "weird"}}), "validation", "اختر دور المستخدم.", "role"},
      {with({{"status", ""}}), "validation", "الحالة غير معروفة.", "status"},
      {with({{"full_name", " \u00a0ab "}}), "validation", "اكتب الاسم الكامل.", "full_name"},
      {with({{"username", "ab"}}), "validation", username_form, "username"},
      {with({{"username", std::string(33, 'a')}}), "validation", username_form, "username"},
      {with({{"username", "a b"}}), "validation", username_form, "username"},
      {with({{"username", "علي"}}), "validation", username_form, "username"},
      {with({{"username", "ali#1"}}), "validation", username_form, "username"},
      {with({{"password", absent}}), "validation", "اكتب كلمة المرور للمستخدم الجديد.", "password"},
      {with({{"password", ""}, {"id", ""}}), "validation", "اكتب كلمة المرور للمستخدم الجديد.", "password"},
      {with({{"password", absent}, {"full_name", "x"}}), "validation", "اكتب الاسم الكامل.", "full_name"},
      {with({{"id", "no-such"}, {"password", "short"}}), "not_found", "لم يُعثر على المستخدم.", std::nullopt},
      {with({{"password", "PASSWORD1"}}), "validation", "كلمة المرور سهلة التخمين؛ اختر غيرها.", "password"},
      {with({{"username", "Admin"}}), "validation", "اسم المستخدم مستخدم من قبل.", "username"},
  };
  const std::int64_t rows = c.journal_rows();
  // Every case is checked for its code, its message and the field it names, which is nullopt when
  // the reply has no field.
  for (const Case& k : cases) {
    auto reply = c.save(k.input);
    EXPECT_EQ(reply.code(), k.code) << k.input;
    EXPECT_EQ(reply.message(), k.message) << k.input;
    EXPECT_EQ(reply.json.contains("field") ? std::optional<std::string>(reply.json["field"]) : std::nullopt, k.field)
        << k.input;
  }
  // No refused case reached the journal; the centre still holds only the manager and "admin".
  EXPECT_EQ(c.journal_rows(), rows);
  EXPECT_EQ(c.app.count("SELECT count(*) FROM staff_user"), 2);

  // A malformed record is the bridge's refusal, which does not repeat the password.
  auto bridge = c.save(with({{"password", 12345678}}));
  // The whole reply is this one quoted string. It names the expected type but not the value that
  // was sent.
  EXPECT_EQ(bridge.text, "\"invalid args `input` for command `staff_save`: invalid type: integer, expected a string\"");
}

TEST(StaffSave, AcceptsNamesOfTheAllowedFormStoredTrimmed) {
  Center c;
  const std::string id = test::add_staff(c.app, "sara", core::Role::receptionist);
  // The same account is renamed in turn to each name with a dot, an underscore or a hyphen. The
  // space in front of each is trimmed before storing.
  for (std::string_view username : {"a.b", "Ali_1", "x-y"}) {
    auto reply = c.save({{"id", id},
                         {"full_name", " \u3000علي "},
                         {"username", std::string(" ") + std::string(username)},
                         {"role", "receptionist"}});
    ASSERT_TRUE(reply.ok) << reply;
    EXPECT_EQ(c.stored("username", id), username);
    EXPECT_EQ(c.stored("full_name", id), "علي");
  }
}

TEST(StaffSave, KeepsOnlyTheOverridesThatDifferFromTheRole) {
  Center c;
  // The account starts as a receptionist with one extra grant, so later saves show how stored
  // overrides are cleaned against each new role.
  const std::string id =
      test::add_staff(c.app, "clerk", core::Role::receptionist, {.overrides = R"({"reports.financial":true})"});
  // A null here leaves "overrides" out of the record entirely. Each call returns the stored
  // override text after the save.
  auto saved = [&](std::string_view role, Json overrides) {
    Json input = {{"id", id}, {"full_name", "clerk"}, {"username", "clerk"}, {"role", role}};
    if (!overrides.is_null()) input["overrides"] = std::move(overrides);
    auto reply = c.save(input);
    EXPECT_TRUE(reply.ok) << reply;
    return c.stored("permissions_override", id);
  };
  // Without overrides the stored ones are cleaned against the new role: an accountant has it already.
  EXPECT_EQ(saved("accountant", nullptr), "{}");
  // As admin, students.view (already granted) and the unknown and manager-only keys are dropped.
  // pay.view is kept, and so is the denial of students.edit, so admin must grant students.edit.
  EXPECT_EQ(saved("admin", {{"students.view", true},
                            {"pay.view", true},
                            {"users.manage", true},
                            {"invented.key", true},
                            {"students.edit", false}}),
            R"({"pay.view":true,"students.edit":false})");
  // A manager keeps no override, not even a denial, so it ends with all 40 grants.
  EXPECT_EQ(saved("manager", {{"students.view", false}}), "{}");
  // The list sorts by full name, and "Boss Man" comes before "clerk", so row 1 is the account just
  // made manager.
  EXPECT_EQ(c.app.call("staff_list").json[1]["permissions"].size(), 40u);
}

TEST(StaffSave, OnlyANewPasswordOnUpdateReplacesTheHashAndLiftsTheLock) {
  Center c;
  const std::string sara = test::add_staff(c.app, "sara", core::Role::receptionist);
  // There is no WHERE clause, so every account, the signed-in manager included, gets the
  // failed-attempt count and the lock.
  c.app.store()->conn.exec("UPDATE staff_user SET failed_attempts = 5, locked_until = '99999999999999'").value();
  const Json input = {{"id", sara}, {"full_name", "sara"}, {"username", "sara"}, {"role", "receptionist"}};

  Json empty = input;
  empty["password"] = "";
  // On an update an empty password means "keep the password". The hash and the lock state stay as
  // they were.
  ASSERT_TRUE(c.save(empty).ok);
  EXPECT_EQ(c.stored("password_hash", sara), test::staff_password_hash());
  EXPECT_EQ(test::failed_attempts(c.app, sara), 5);

  Json changed = input;
  changed["password"] = "Desk-pass-9";
  // Only a non-empty new password replaces the hash, and doing so clears both the failed-attempt
  // count and the lock.
  ASSERT_TRUE(c.save(changed).ok);
  EXPECT_EQ(test::failed_attempts(c.app, sara), 0);
  EXPECT_EQ(test::locked_until(c.app, sara), "");
  // The empty-password save is logged as an unchanged save, and the second as a password change.
  EXPECT_EQ(c.summaries("staff.update"),
            (std::vector<std::string>{"تعديل المستخدم sara: دون تغيير", "تعديل المستخدم sara: تغيير كلمة المرور"}));
  // The journal marks only that the password changed, never what it became.
  EXPECT_EQ(c.app.count("SELECT count(*) FROM change_journal WHERE fields = '{\"password\":\"changed\"}'"), 1);
  // Signing in with the new password works, which shows the hash was replaced and the lock lifted.
  EXPECT_TRUE(c.app.call("auth_login", {{"username", "sara"}, {"password", "Desk-pass-9"}}).ok);
  expect_no_secrets(c.app, {"Desk-pass-9"});
}

TEST(StaffSave, OneActiveManagerAlwaysRemains) {
  Center c;
  // A disabled manager does not count toward the rule, so the signed-in manager is the last active
  // one.
  const std::string old = test::add_staff(c.app, "old", core::Role::manager, {.status = "disabled"});
  auto boss_as = [&](std::string_view role, std::string_view status) {
    return c.save(
        {{"id", c.boss}, {"full_name", "Boss Man"}, {"username", "boss"}, {"role", role}, {"status", status}});
  };
  // Both demoting and disabling the last active manager are refused, and both name the field
  // "role".
  for (auto [role, status] : {std::pair{"admin", "active"}, std::pair{"manager", "disabled"}}) {
    auto refused = boss_as(role, status);
    EXPECT_EQ(refused.code(), "validation");
    EXPECT_EQ(refused.message(), kLastManager);
    EXPECT_EQ(refused.json["field"], "role");
  }
  EXPECT_TRUE(boss_as("manager", "active").ok);  // saved as an active manager again: never counted
  // The refused attempts left the signed-in session a manager.
  EXPECT_EQ(c.app.call("auth_current").json["role"], "manager");
  // A disabled manager is not the last active one and changes freely.
  EXPECT_TRUE(c.save({{"id", old}, {"full_name", "old"}, {"username", "old"}, {"role", "admin"}}).ok);

  // With a second active manager the caller may demote themself, and is checked as the new role at once.
  test::add_staff(c.app, "deputy", core::Role::manager);
  // With deputy active, boss is no longer the last manager, so demoting itself is allowed.
  auto demoted = boss_as("accountant", "active");
  ASSERT_TRUE(demoted.ok) << demoted;
  EXPECT_EQ(demoted.json["role"], "accountant");
  // 24 is the accountant's full set of grants in the catalogue test, so no manager grant is
  // carried over.
  EXPECT_EQ(demoted.json["permissions"].size(), 24u);
  EXPECT_EQ(c.app.call("auth_current").json["role"], "accountant");
  // The session takes the new role straight away, so the very next staff command is refused.
  EXPECT_EQ(c.app.call("staff_list").message(), kNoUsersManage);
}

TEST(StaffSave, DisablingOnesOwnAccountSignsOut) {
  Center c;
  test::add_staff(c.app, "deputy", core::Role::manager);
  // Deputy keeps an active manager in place, so this self-disabling passes the last-manager rule.
  auto reply = c.save(
      {{"id", c.boss}, {"full_name", "Boss Man"}, {"username", "boss"}, {"role", "manager"}, {"status", "disabled"}});
  // The save is committed, but the reply is the disabled-account refusal and the session is ended.
  EXPECT_EQ(reply.code(), "forbidden");
  EXPECT_EQ(reply.message(), "هذا الحساب موقوف. تواصل مع مدير المركز.");
  EXPECT_EQ(c.stored("status", c.boss), "disabled");  // the save itself stands
  EXPECT_EQ(c.app.call("auth_current").text, "null");
}

TEST(StaffCommands, AreForManagersOnly) {
  Center c;
  // An admin with users.manage granted by an override is still refused, so the staff commands
  // check the role itself and not the grant.
  const std::string clerk =
      test::add_staff(c.app, "clerk", core::Role::admin, {.overrides = R"({"users.manage":true})"});
  const std::string desk = test::add_staff(c.app, "desk", core::Role::receptionist);
  const std::int64_t rows = c.journal_rows();
  const Json input = {{"full_name", "New One"}, {"username", "newone"}, {"password", "Desk-pass-9"}, {"role", "admin"}};
  for (const std::string& who : {clerk, desk}) {
    test::sign_in_as(c.app, who);
    // All three staff commands are tried for both accounts, and each is refused with the same
    // text.
    for (auto reply : {c.app.call("staff_list"), c.save(input),
                       c.app.call("staff_reset_password", {{"id", desk}, {"new_password", "Desk-pass-9"}})}) {
      EXPECT_EQ(reply.code(), "forbidden");
      EXPECT_EQ(reply.message(), kNoUsersManage);
    }
  }
  c.app.call("auth_logout");
  // Once signed out, the caller gets the sign-in prompt instead of the permission refusal.
  EXPECT_EQ(c.app.call("staff_list").message(), "سجّل الدخول أولاً.");
  // No refused command wrote a journal row.
  EXPECT_EQ(c.journal_rows(), rows);
}

TEST(StaffList, ListsActiveAccountsFirstEachByName) {
  Center c;
  test::add_staff(c.app, "sara", core::Role::receptionist, {.status = "disabled", .full_name = "Sara"});
  test::add_staff(c.app, "zaid", core::Role::accountant, {.full_name = "Zaid"});
  const std::string ali =
      test::add_staff(c.app, "ali", core::Role::admin, {.overrides = R"({"pay.view":true})", .full_name = "Ali"});
  // Only zaid gets a last-login time, so the list is checked both with and without the field.
  c.app.store()
      ->conn.exec("UPDATE staff_user SET last_login_at = '2024-05-01T08:00:00.000Z' WHERE username = 'zaid'")
      .value();

  auto list = c.app.call("staff_list");
  ASSERT_TRUE(list.ok) << list;
  std::vector<std::string> names;
  for (const Json& row : list.json) names.push_back(row["full_name"]);
  // Active accounts come first, sorted by full name; the disabled Sara comes last even though S
  // comes before Z.
  EXPECT_EQ(names, (std::vector<std::string>{"Ali", "Boss Man", "Zaid", "Sara"}));
  // Ali's row leaves out last_login_at entirely instead of writing null.
  EXPECT_FALSE(list.json[0].contains("last_login_at"));
  EXPECT_EQ(list.json[2]["last_login_at"], "2024-05-01T08:00:00.000Z");
  // The exact key order of a row: id, name, user name, role, status, then the permissions starting
  // with students.view.
  EXPECT_NE(list.text.find(R"({"id":")" + ali +
                           R"(","full_name":"Ali","username":"ali","role":"admin","status":"active",)"
                           R"("permissions":["students.view",)"),
            std::string::npos);
  // The admin's permission list ends with reports.export, and the non-empty overrides come right
  // after it.
  EXPECT_NE(list.text.find(R"("reports.export"],"overrides":{"pay.view":true}})"), std::string::npos);
}

TEST(StaffResetPassword, SetsANewPasswordAndLiftsTheLock) {
  Center c;
  const std::string sara = test::add_staff(c.app, "sara", core::Role::receptionist, {.full_name = "Sara Ali"});
  // Every account is locked, so the successful reset below must clear the lock.
  c.app.store()->conn.exec("UPDATE staff_user SET failed_attempts = 5, locked_until = '99999999999999'").value();
  const std::int64_t rows = c.journal_rows();
  struct Case {
    std::string id;
    std::string_view password;
    std::string_view code;
    std::string_view message;
    std::optional<std::string> field;
  };
  // An unknown id is reported before the password rules. Seven characters is too short, since the
  // minimum is 8. The last case is long enough but is refused as too easy to guess.
  const Case refusals[] = {
      {"no-such", "short", "not_found", "لم يُعثر على المستخدم.", std::nullopt},
      {sara, "Short1!", "validation", "كلمة المرور قصيرة؛ استخدم 8 أحرف على الأقل.", "new_password"},
      {sara, "Zuvo1234", "validation", "كلمة المرور سهلة التخمين؛ اختر غيرها.", "new_password"},
  };
  for (const Case& k : refusals) {
    auto reply = c.app.call("staff_reset_password", {{"id", k.id}, {"new_password", k.password}});
    EXPECT_EQ(reply.code(), k.code) << k.password;
    EXPECT_EQ(reply.message(), k.message) << k.password;
    EXPECT_EQ(reply.json.contains("field") ? std::optional<std::string>(reply.json["field"]) : std::nullopt, k.field);
  }
  EXPECT_EQ(c.journal_rows(), rows);

  // The spaces at both ends of the new password are kept, not trimmed, as the login below proves.
  auto reset = c.app.call("staff_reset_password", {{"id", sara}, {"new_password", " New desk pass "}});
  ASSERT_TRUE(reset.ok) << reset;
  // A successful reset returns JSON null.
  EXPECT_EQ(reset.text, "null");
  EXPECT_EQ(test::failed_attempts(c.app, sara), 0);
  EXPECT_EQ(test::locked_until(c.app, sara), "");
  // The new hash is argon2id with these cost settings.
  EXPECT_TRUE(c.stored("password_hash", sara).starts_with("$argon2id$v=19$m=19456,t=2,p=1$"));
  // The only staff_user journal row is the reset marker, with no password in it.
  EXPECT_EQ(c.app.texts("SELECT fields FROM change_journal WHERE entity = 'staff_user'"),
            std::vector<std::string>{R"({"password":"reset"})"});
  // The summary names the account and is attributed to the manager who made the reset.
  EXPECT_EQ(c.app.texts("SELECT summary_ar || '|' || user_id FROM activity_log"),
            std::vector<std::string>{"إعادة تعيين كلمة مرور Sara Ali (sara)|" + c.boss});

  // The old password no longer signs in; the failed login answers approval_invalid.
  EXPECT_EQ(c.app.call("auth_login", {{"username", "sara"}, {"password", kStaffPassword}}).code(), "approval_invalid");
  EXPECT_TRUE(c.app.call("auth_login", {{"username", "sara"}, {"password", " New desk pass "}}).ok);
  // The search for "New desk pass" also matches the padded password, since it is a substring of
  // it.
  expect_no_secrets(c.app, {"New desk pass"});
}

TEST(StaffSave, AFailureInsideTheTransactionLeavesNothing) {
  Center c;
  const std::string sara = test::add_staff(c.app, "sara", core::Role::receptionist);
  // The trigger aborts any insert into activity_log, so the save fails at its activity row, after
  // the staff_user row has already been changed inside the same transaction.
  c.app.store()
      ->conn
      .exec("CREATE TRIGGER no_activity BEFORE INSERT ON activity_log BEGIN SELECT RAISE(ABORT, 'log refused'); END;")
      .value();
  // Capturing stderr lets the test see the internal-error line the failure writes.
  testing::internal::CaptureStderr();
  auto reply = c.save({{"id", sara}, {"full_name", "Sara Renamed"}, {"username", "sara2"}, {"role", "admin"}});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reply.code(), "internal");
  EXPECT_NE(err.find("[zuvo] internal error: "), std::string::npos);
  // Name, user name and role are all unchanged, so the update of staff_user was rolled back.
  EXPECT_EQ(c.stored("full_name || ' ' || username || ' ' || role", sara), "sara sara receptionist");
  // The journal is empty, so the journal rows written inside the failed transaction were rolled
  // back too.
  EXPECT_EQ(c.journal_rows(), 0);
}

TEST(PermissionsCatalog, WritesTheCatalogWithoutFalseFlagsOrNullHints) {
  Center c;
  // This reader has its own catalog.view taken away, yet the call below still succeeds.
  const std::string desk =
      test::add_staff(c.app, "desk", core::Role::receptionist, {.overrides = R"({"catalog.view":false})"});
  test::sign_in_as(c.app, desk);  // any signed-in account may read it
  auto reply = c.app.call("permissions_catalog");
  ASSERT_TRUE(reply.ok) << reply;
  // Groups come first, each with its key, its label and its permissions in order.
  EXPECT_TRUE(reply.text.starts_with(
      R"({"groups":[{"key":"students","label":"الطلاب","permissions":[{"key":"students.view","label":"عرض الطلاب وملفاتهم"},)"))
      << reply.text;
  // needs_approval is written only when it is true, and a hint only when the permission has one.
  EXPECT_NE(
      reply.text.find(
          R"({"key":"enroll.discount","label":"منح خصم","hint":"يحتاج موافقة المدير دائماً.","needs_approval":true})"),
      std::string::npos);
  // manager_only is written the same way, only when true.
  EXPECT_NE(
      reply.text.find(
          R"({"key":"users.manage","label":"المستخدمون والصلاحيات","hint":"لمدير النظام فقط.","manager_only":true})"),
      std::string::npos);
  // No false flag and no null hint appears anywhere in the text.
  EXPECT_EQ(reply.text.find("false"), std::string::npos);
  EXPECT_EQ(reply.text.find("null"), std::string::npos);
  EXPECT_EQ(reply.text.find("\\u"), std::string::npos);  // Arabic written as UTF-8

  std::vector<std::size_t> group_sizes;
  for (const Json& group : reply.json["groups"]) group_sizes.push_back(group["permissions"].size());
  // The nine groups hold 40 permissions in all, the same count as the manager's grants.
  EXPECT_EQ(group_sizes, (std::vector<std::size_t>{5, 3, 5, 4, 5, 10, 4, 3, 1}));
  std::vector<std::string> roles;
  std::vector<std::size_t> grant_sizes;
  for (const Json& role : reply.json["roles"]) {
    roles.push_back(role["role"]);
    grant_sizes.push_back(role["grants"].size());
  }
  EXPECT_EQ(roles, (std::vector<std::string>{"manager", "admin", "accountant", "receptionist"}));
  // Each role's grant count; the manager's 40 is every permission in the catalogue.
  EXPECT_EQ(grant_sizes, (std::vector<std::size_t>{40, 19, 24, 10}));
  EXPECT_EQ(reply.json["roles"][3]["label"], "استقبال");
  EXPECT_EQ(reply.json["roles"][3]["description"], "تسجيل الطلاب وقبض الدفعات وطباعة الإيصالات.");
}

TEST(SetupCreateManager, CreatesTheFirstManagerOnceAndSignsItIn) {
  test::TestApp app;
  const Json input = {{"full_name", " Big Boss "}, {"username", " boss "}, {"password", "Boss-pass-1"}};
  // Setup refuses a guessable password, and, unlike staff_save, names no field.
  auto weak = app.call("setup_create_manager",
                       {{"input", {{"full_name", "Big Boss"}, {"username", "boss"}, {"password", "admin123"}}}});
  EXPECT_EQ(weak.code(), "validation");
  EXPECT_EQ(weak.message(), "كلمة المرور سهلة التخمين؛ اختر غيرها.");
  EXPECT_FALSE(weak.json.contains("field"));
  // A bad user name is refused without a field as well.
  auto bad_name = app.call("setup_create_manager",
                           {{"input", {{"full_name", "Big Boss"}, {"username", "b b"}, {"password", "Boss-pass-1"}}}});
  EXPECT_EQ(bad_name.code(), "validation");
  EXPECT_FALSE(bad_name.json.contains("field"));
  // Refused attempts leave the centre still waiting for its first manager.
  EXPECT_EQ(app.call("app_info").json["needs_setup"], true);

  // The same padded record as staff_save's tests: the name and the user name are trimmed.
  auto created = app.call("setup_create_manager", {{"input", input}});
  ASSERT_TRUE(created.ok) << created;
  EXPECT_EQ(created.json["full_name"], "Big Boss");
  EXPECT_EQ(created.json["username"], "boss");  // signed in under the name as saved
  EXPECT_EQ(created.json["role"], "manager");
  EXPECT_EQ(created.json["permissions"].size(), 40u);
  // The reply is the signed-in account, so it matches auth_current exactly.
  EXPECT_EQ(app.call("auth_current").text, created.text);
  EXPECT_EQ(app.call("app_info").json["needs_setup"], false);
  // The account is created with no acting user, then the new account's sign-in is logged under its
  // own id.
  EXPECT_EQ(app.texts("SELECT action || '|' || coalesce(user_id, 'none') FROM activity_log ORDER BY id"),
            (std::vector<std::string>{"staff.create|none", "auth.login|" + std::string(created.json["id"])}));
  EXPECT_EQ(app.texts("SELECT summary_ar FROM activity_log WHERE action = 'staff.create'"),
            std::vector<std::string>{"إضافة مستخدم Big Boss (boss) — مدير النظام"});

  // Once any manager exists, setup is refused and nothing more is stored.
  auto again = app.call("setup_create_manager",
                        {{"input", {{"full_name", "Other"}, {"username", "other"}, {"password", "Boss-pass-2"}}}});
  EXPECT_EQ(again.code(), "forbidden");
  EXPECT_EQ(again.message(), "حساب المدير موجود مسبقاً.");
  EXPECT_EQ(app.count("SELECT count(*) FROM staff_user"), 1);
  // Both the refused weak password and the accepted one are checked.
  expect_no_secrets(app, {"Boss-pass-1", "admin123"});
}

}  // namespace
}  // namespace zuvo::app
