// center_get and center_save through the dispatcher: the first-run door, the permission of each
// topic, the refusal order with the key at fault, what a save writes (row, snapshot, activity),
// and the bridge's own refusals of an undecodable patch.
#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/store.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

using test::Reply;

// Each test gets its own TestApp. Until a staff account is added, it runs in the first-run mode
// that the first test relies on. The helpers only wrap the command and the row counts.
class CenterCommandTest : public testing::Test {
 protected:
  // The patch goes under the "patch" key, which is the key the bridge decodes for center_save. A
  // decode failure is reported against that key, as the last test shows.
  Reply save(const Json& patch) { return app.call("center_save", {{"patch", patch}}); }
  // A signed-in manager, so the normal mode applies.
  void sign_in_manager() { test::sign_in_as(app, test::add_staff(app, "boss", core::Role::manager)); }
  // The table name is pasted into the SQL text, so only fixed table names from these tests are
  // passed.
  std::int64_t count(std::string_view table) { return app.count("SELECT count(*) FROM " + std::string(table)); }

  test::TestApp app;
};

// With no staff account yet, both center commands run with nobody signed in, and the first save
// creates the whole profile from defaults plus the patch.
TEST_F(CenterCommandTest, FirstRunReadsAndSavesWithoutSignIn) {
  // There is no center row yet, so the reply is the JSON literal null rather than a refusal.
  Reply empty = app.call("center_get");
  ASSERT_TRUE(empty.ok) << empty;
  EXPECT_EQ(empty.text, "null");

  Reply nameless = save(Json::object());  // not refused as empty while no account exists
  // An empty patch in first-run mode still goes to the name check, because a first save must give
  // a name. The refusal names the field "name".
  EXPECT_EQ(nameless.code(), "validation");
  EXPECT_EQ(nameless.message(), "اكتب اسم المركز.");
  EXPECT_EQ(nameless.json["field"], "name");

  // The name is trimmed before it is stored. " نور " is saved as "نور", and every other member
  // takes its default.
  Reply saved = save({{"name", " نور "}});
  ASSERT_TRUE(saved.ok) << saved;
  // This is the full reply for a patch that held only a name, with its defaults for accent,
  // digits, zero decimals, billing and paper. The members come in the order the command writes
  // them.
  const std::string profile =
      R"({"name":"نور","city":"","phones":[],"accent_primary":"#a8231c","digits":"western","show_zero_decimals":true,)"
      R"("billing":{"first_month_mode":"full","default_refund_policy":"ask"},"printers":{"receipt_paper":"80mm"}})";
  EXPECT_EQ(saved.text, profile);
  // center_get answers the same text the save returned, so the save's reply is the stored profile.
  EXPECT_EQ(app.call("center_get").text, profile);

  // In the row, billing and printers live in the settings column with keys in ascending order.
  // show_zero_decimals is stored as 1, and a missing logo is SQL NULL.
  EXPECT_EQ(
      app.texts("SELECT phones || ' ' || settings || ' ' || show_zero_decimals || ' ' || quote(logo) FROM center"),
      std::vector<std::string>{R"([] {"billing":{"default_refund_policy":"ask","first_month_mode":"full"},)"
                               R"("printers":{"receipt_paper":"80mm"}} 1 NULL)"});
  // The first save also writes a branding snapshot. Its contact part holds a null address, because
  // none was given.
  EXPECT_EQ(app.texts("SELECT contact FROM branding_snapshot"),
            std::vector<std::string>{R"({"address":null,"city":"","phones":[]})"});
  // The activity summary marks a creation, and user_id is NULL because nobody was signed in.
  EXPECT_EQ(app.texts("SELECT summary_ar || ' ' || quote(user_id) FROM activity_log"),
            std::vector<std::string>{"تعديل ملف المركز: إنشاء ملف المركز NULL"});
  // Leaving out the journal's own activity_log entries, the center insert comes before the
  // snapshot insert in seq order. Each entry lists only the fields shown here.
  EXPECT_EQ(app.texts("SELECT entity || ' ' || op || ' ' || fields FROM change_journal WHERE entity <> 'activity_log' "
                      "ORDER BY seq"),
            (std::vector<std::string>{R"(center insert {"accent_primary":"#a8231c","name":"نور"})",
                                      R"(branding_snapshot insert {"name":"نور"})"}));
  // The center row, the snapshot and the activity entry share one timestamp. The count is 1 only
  // if the single center row matches both.
  EXPECT_EQ(app.count("SELECT count(*) FROM center WHERE updated_at = "
                      "(SELECT created_at FROM branding_snapshot) AND updated_at = (SELECT at FROM activity_log)"),
            1);
}

TEST_F(CenterCommandTest, OnceAnAccountExistsTheDoorNeedsASignedInUserWithTheTopicsKey) {
  // This save runs in first-run mode, because no account exists yet.
  ASSERT_TRUE(save({{"name", "مركز النور"}}).ok);
  // Adding any staff account ends first-run mode, so from here on a signed-in user is needed.
  const std::string desk = test::add_staff(app, "desk", core::Role::receptionist);

  EXPECT_EQ(app.call("center_get").message(), "سجّل الدخول أولاً.");
  // The empty test comes before any permission check.
  for (const Json& empty :
       {Json::object(), Json{{"name", nullptr}, {"billing", nullptr}}, Json{{"time_format", "12h"}, {"Name", "x"}}}) {
    // Each of these patches counts as empty: no members, only null members, or only keys the patch
    // does not know (time_format, and "Name" with a capital letter). Each is refused with no
    // field, even though nobody is signed in.
    Reply refused = save(empty);
    EXPECT_EQ(refused.message(), "لا يوجد ما يُحفظ.") << empty;
    EXPECT_FALSE(refused.json.contains("field"));
  }
  // A patch with a real member gets past the empty test and stops at the sign-in check.
  EXPECT_EQ(save({{"name", "مركز"}}).message(), "سجّل الدخول أولاً.");

  // With default permissions, the receptionist desk can read the profile.
  test::sign_in_as(app, desk);
  EXPECT_TRUE(app.call("center_get").ok);
  const Json billing = {{"first_month_mode", "prorate_days"}, {"default_refund_policy", "ask"}};
  // overrides is the JSON written to the account's permissions_override, and an empty refusal
  // means the patch must save.
  struct Case {
    const char* overrides;
    Json patch;
    const char* refusal;  // empty: saved
  };
  // Worked from these cases, name, phones and show_zero_decimals go through one key and billing
  // through the other. With settings.modules only, billing alone saves, but adding a name is
  // refused with the identity message. With settings.center only, billing is refused. A null
  // billing counts as not sent, so it needs no key.
  const Case cases[] = {
      {"{}", {{"name", "مركز"}, {"billing", billing}}, "ليست لديك صلاحية: هوية المركز والطباعة وعرض الوقت."},
      {R"({"settings.modules":true})", {{"billing", billing}}, ""},
      {R"({"settings.modules":true})",
       {{"name", "مركز"}, {"billing", billing}},
       "ليست لديك صلاحية: هوية المركز والطباعة وعرض الوقت."},
      {R"({"settings.center":true})", {{"billing", billing}}, "ليست لديك صلاحية: سياسات الرسوم والاسترجاع."},
      {R"({"settings.center":true})", {{"phones", Json::array()}, {"billing", nullptr}}, ""},
      {R"({"settings.center":true})", {{"show_zero_decimals", false}}, ""},
  };
  for (const Case& c : cases) {
    // Each case overwrites the override, so a key granted in an earlier case does not carry into
    // the next.
    auto done =
        app.store()->conn.execute("UPDATE staff_user SET permissions_override = ?1 WHERE id = ?2", {c.overrides, desk});
    ASSERT_TRUE(done);
    Reply reply = save(c.patch);
    if (std::string_view(c.refusal).empty()) {
      EXPECT_TRUE(reply.ok) << c.overrides << " " << c.patch << reply;
    } else {
      EXPECT_EQ(reply.code(), "forbidden") << c.patch;
      EXPECT_EQ(reply.message(), c.refusal) << c.overrides << " " << c.patch;
    }
  }
  // desk's saves were logged under its id. The first-run entry has a NULL user, and the filter
  // leaves desk's id as the only one.
  EXPECT_EQ(app.texts("SELECT DISTINCT quote(user_id) FROM activity_log WHERE action = 'center.update' AND "
                      "user_id IS NOT NULL"),
            std::vector<std::string>{"'" + desk + "'"});
}

TEST_F(CenterCommandTest, RefusalsComeInOrderWithThePatchKey) {
  // A manager is signed in so that permissions pass and only validation decides.
  sign_in_manager();
  ASSERT_TRUE(save({{"name", "مركز النور"}}).ok);
  // The logo cases size the whole data URL, prefix included, so the prefix length is taken off the
  // padding.
  const std::string png = "data:image/png;base64,";
  struct Case {
    Json patch;
    const char* message;
    const char* field;
  };
  // "  نو  " trims to two letters and is still refused as a missing name. 81 characters are too
  // long. The gif type is reported on "logo", not on logo_data_url. A data URL of 716,801
  // characters is too big, while 716,800 saves (checked last). "Western" is refused because the
  // value's case matters. Paper and billing errors name the nested member, and refund_value is
  // checked even when the policy is none.
  const Case cases[] = {
      {{{"name", "  نو  "}}, "اكتب اسم المركز.", "name"},
      {{{"name", std::string(81, 'x')}}, "اسم المركز طويل جداً.", "name"},
      {{{"accent_primary", "#757575"}},
       "هذا اللون فاتح جداً، والنص فوقه لن يُقرأ بوضوح. اختر درجة أغمق.",
       "accent_primary"},
      {{{"phones", {"0912345678"}}}, "رقم الهاتف غير صحيح. مثال: 0912345678", "phones"},
      {{{"email", "a@b"}}, "البريد الإلكتروني غير صحيح.", "email"},
      {{{"logo_data_url", "data:image/gif;base64,AA"}}, "الشعار يجب أن يكون صورة PNG أو JPG.", "logo"},
      {{{"logo_data_url", png + std::string(716'801 - png.size(), 'A')}},
       "حجم الشعار كبير. اختر صورة أصغر من 512 كيلوبايت.",
       "logo"},
      {{{"digits", "Western"}}, "اختيار الأرقام غير صالح.", "digits"},
      {{{"printers", {{"receipt_paper", "A4"}}}}, "مقاس الورق غير صالح.", "receipt_paper"},
      {{{"billing", {{"first_month_mode", "weekly"}, {"default_refund_policy", "ask"}}}},
       "اختيار غير صالح.",
       "first_month_mode"},
      {{{"billing", {{"first_month_mode", "full"}, {"default_refund_policy", "all"}}}},
       "اختيار غير صالح.",
       "default_refund_policy"},
      {{{"billing", {{"first_month_mode", "full"}, {"default_refund_policy", "percent"}, {"refund_value", 10001}}}},
       "القيمة غير صالحة.",
       "refund_value"},
      {{{"billing", {{"first_month_mode", "full"}, {"default_refund_policy", "none"}, {"refund_value", -5}}}},
       "القيمة غير صالحة.",
       "refund_value"},
      // Only the first failure, in the fixed order, whatever the order of the keys.
      {{{"digits", "x"}, {"email", "x"}, {"name", "x"}}, "اكتب اسم المركز.", "name"},
  };
  for (const Case& c : cases) {
    Reply reply = save(c.patch);
    // Only the first 80 characters of the patch are printed, so the long logo case stays readable
    // on failure.
    EXPECT_EQ(reply.code(), "validation") << c.patch.dump().substr(0, 80);
    EXPECT_EQ(reply.message(), c.message) << c.patch.dump().substr(0, 80);
    EXPECT_EQ(reply.json["field"], c.field) << c.patch.dump().substr(0, 80);
  }
  EXPECT_EQ(count("activity_log"), 1);  // none of them wrote
  // This is the other side of the size boundary: one character less than the refused case saves.
  EXPECT_TRUE(save({{"logo_data_url", png + std::string(716'800 - png.size(), 'A')}}).ok);
}

// A save that changes nothing writes nothing. Otherwise the summary lists the changed parts in a
// fixed order, and only parts that reach branding add a snapshot.
TEST_F(CenterCommandTest, ASaveWritesOnlyWhenSomethingChangedAndNamesWhat) {
  sign_in_manager();
  // This setup save leaves a fixed refund of 5, which a later billing patch without a value
  // removes.
  ASSERT_TRUE(
      save({{"name", "مركز النور"},
            {"billing", {{"first_month_mode", "full"}, {"default_refund_policy", "fixed"}, {"refund_value", 5}}}})
          .ok);
  // A member that saving does not know is dropped at the next save that writes.
  ASSERT_TRUE(app.store()->conn.execute("UPDATE center SET settings = json_set(settings, '$.extra', 1)"));
  struct Case {
    Json patch;
    const char* summary;  // empty: nothing written
    int snapshots;        // added by this save
  };
  // "#A8231C" against the stored "#a8231c" counts as no change, so nothing is written and the
  // extra member survives until the email save. Email changes contact data but adds no snapshot,
  // while city does. The colour and name are named "name, colour" whatever order the keys come in.
  // Zero decimals and billing add no snapshot. A blank email clears it, and the footer and logo
  // add snapshots.
  const Case cases[] = {
      {{{"name", "مركز النور"}, {"accent_primary", "#A8231C"}}, "", 0},
      {{{"email", "info@nour.ly"}}, "تعديل ملف المركز: بيانات الاتصال", 0},
      {{{"city", "طرابلس"}}, "تعديل ملف المركز: بيانات الاتصال", 1},
      {{{"accent_primary", "000"}, {"name", "مركز الضياء"}}, "تعديل ملف المركز: الاسم، اللون", 1},
      {{{"show_zero_decimals", false}}, "تعديل ملف المركز: الطباعة والأرقام", 0},
      {{{"billing", {{"first_month_mode", "full"}, {"default_refund_policy", "fixed"}}}},
       "تعديل ملف المركز: سياسات الرسوم والاسترجاع",
       0},
      {{{"email", "  "}, {"receipt_footer", "شكراً"}}, "تعديل ملف المركز: بيانات الاتصال، نص الإيصال", 1},
      {{{"logo_data_url", "data:image/png;base64,AA"}}, "تعديل ملف المركز: الشعار", 1},
  };
  for (const Case& c : cases) {
    // The counts are taken before each save, so each case is measured on its own.
    const std::int64_t logs = count("activity_log");
    const std::int64_t snapshots = count("branding_snapshot");
    const std::int64_t journal = count("change_journal");
    Reply reply = save(c.patch);
    ASSERT_TRUE(reply.ok) << c.patch << reply;
    if (std::string_view(c.summary).empty()) {
      EXPECT_EQ(count("activity_log"), logs) << c.patch;
      EXPECT_EQ(count("change_journal"), journal) << c.patch;
    } else {
      EXPECT_EQ(app.texts("SELECT summary_ar FROM activity_log ORDER BY rowid DESC LIMIT 1"),
                std::vector<std::string>{c.summary})
          << c.patch;
      // A writing save adds two journal entries plus one per snapshot. activity_log entries are
      // not filtered out of this count.
      EXPECT_EQ(count("change_journal"), journal + 2 + c.snapshots) << c.patch;
    }
    EXPECT_EQ(count("branding_snapshot"), snapshots + c.snapshots) << c.patch;
  }
  // Both the center row and the newest snapshot store the logo as a blob rather than as the data
  // URL text.
  EXPECT_EQ(app.texts("SELECT typeof(c.logo) || ' ' || typeof(b.logo) FROM center c, branding_snapshot b "
                      "ORDER BY b.rowid DESC LIMIT 1"),
            std::vector<std::string>{"blob blob"});
  Reply now = app.call("center_get");
  // center_get turns the stored blob back into the data URL that was sent.
  EXPECT_EQ(now.json["logo_data_url"], "data:image/png;base64,AA");
  // "000" is kept exactly as sent. It passed the contrast check and was not rewritten.
  EXPECT_EQ(now.json["accent_primary"], "000");
  // The blank email saved earlier removes the member from the profile instead of storing an empty
  // string.
  EXPECT_FALSE(now.json.contains("email"));
  EXPECT_FALSE(now.json["billing"].contains("refund_value"));  // a billing without a value removes it
  // The rewritten settings hold only billing and printers, which shows that the injected extra
  // member was dropped.
  EXPECT_EQ(app.texts("SELECT settings FROM center"),
            std::vector<std::string>{R"({"billing":{"default_refund_policy":"fixed","first_month_mode":"full"},)"
                                     R"("printers":{"receipt_paper":"80mm"}})"});
  // Edits are journaled as updates; only the first save was an insert.
  EXPECT_EQ(app.texts("SELECT op FROM change_journal WHERE entity = 'center' ORDER BY seq DESC LIMIT 1"),
            std::vector<std::string>{"update"});
}

TEST_F(CenterCommandTest, AnUndecodablePatchIsRefusedByTheBridgeBeforeAnyCheck) {
  ASSERT_TRUE(save({{"name", "مركز النور"}}).ok);
  test::add_staff(app, "boss", core::Role::manager);  // normal mode, nobody signed in
  // Every bridge refusal is this prefix plus the decoder's detail, as a bare JSON string.
  const std::string prefix = "invalid args `patch` for command `center_save`: ";
  struct Case {
    const char* args;
    const char* detail;  // empty: decoded (the command then refuses for another reason)
  };
  // The patch may also come as a positional array of 12 elements, with billing and printers as the
  // last two, and billing as an array of 3. 11 elements are refused. refund_value must be an
  // integer: 2.5, 1e3 and "5" all fail. An unknown billing member is ignored. Unlike its members,
  // the patch itself may not be null.
  const Case cases[] = {
      {R"({})", "command center_save missing required key patch"},
      {R"({"patch":null})", "invalid type: null, expected struct CenterPatch"},
      {R"({"patch":"x"})", "invalid type: string, expected struct CenterPatch"},
      {R"({"patch":{"name":5}})", "invalid type: integer, expected a string"},
      {R"({"patch":{"phones":["+218912345678",1]}})", "invalid type: integer, expected a string"},
      {R"({"patch":{"show_zero_decimals":"yes"}})", "invalid type: string, expected a boolean"},
      {R"({"patch":{"billing":{"first_month_mode":"full"}}})", "missing field `default_refund_policy`"},
      {R"({"patch":{"billing":{"first_month_mode":"full","default_refund_policy":"x","refund_value":2.5}}})",
       "invalid value: floating point, expected i64"},
      {R"({"patch":{"billing":{"first_month_mode":"full","default_refund_policy":"x","refund_value":1e3}}})",
       "invalid value: floating point, expected i64"},
      {R"({"patch":{"billing":{"first_month_mode":"full","default_refund_policy":"x","refund_value":"5"}}})",
       "invalid type: string, expected i64"},
      {R"({"patch":{"printers":{}}})", "missing field `receipt_paper`"},
      {R"({"patch":[null,null,null,null,null,null,null,null,null,null,null]})",
       "invalid length 11, expected struct CenterPatch with 12 elements"},
      {R"({"patch":{"billing":["full","x"]}})", "invalid length 2, expected struct Billing with 3 elements"},
      {R"({"patch":{"billing":{"first_month_mode":"full","default_refund_policy":"x","other":1}}})", ""},
      {R"({"patch":["نور",null,null,null,null,null,null,null,null,null,["full","ask",-5],["58mm"]]})", ""},
  };
  for (const Case& c : cases) {
    // call_text sends the raw argument text, so shapes a Json object could not hold, such as a
    // missing or null patch, reach the bridge.
    Reply reply = app.call_text("center_save", c.args);
    ASSERT_FALSE(reply.ok) << c.args;
    if (std::string_view(c.detail).empty()) {
      EXPECT_EQ(reply.code(), "forbidden") << c.args;  // decoded; nobody is signed in
    } else {
      // The whole reply is the message string, with no code or field object around it.
      EXPECT_EQ(reply.json, Json(prefix + c.detail)) << c.args;
    }
  }
}

}  // namespace
}  // namespace zuvo::app
