// Student commands through the dispatcher: registration with its refusals and duplicate warnings,
// the duplicate check, the list and search rows, and the profile's money position, instalments,
// receipts and timeline.
#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/store.h"
#include "tests/support/school_rows.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

using test::Reply;

constexpr std::int64_t kNow = 1'718'000'000'000;  // business day 2024-06-10

// Each test starts with the clock fixed at kNow and a receptionist signed in, so student_create is
// allowed and timestamps and instalment states are predictable. Tests that need another role or no
// session change it themselves.
class StudentCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    app.set_now_ms(kNow);
    test::sign_in_as(app, test::add_staff(app, "desk", core::Role::receptionist));
  }
  // The command takes the student's fields wrapped in an "input" object, as the missing-field
  // error below shows, so the helper adds that wrapper.
  Reply create(const Json& input) { return app.call("student_create", {{"input", input}}); }
  // Uses EXPECT rather than ASSERT because ASSERT cannot return from a non-void function. On
  // failure it records the error and returns an empty id, so the caller carries on.
  std::string create_id(std::string_view name, std::string_view phone) {
    Reply reply = create({{"full_name", name}, {"phone", phone}});
    EXPECT_TRUE(reply.ok) << reply;
    return reply.ok ? reply.json["student"]["id"].get<std::string>() : "";
  }
  // Passes the lambda to the app's row writer and returns whatever the lambda returns. That is why
  // the lambdas below return 0 or a struct of ids.
  template <class F>
  auto with_rows(F&& write) {
    return app.with_rows<test::SchoolRows>(std::forward<F>(write));
  }

  test::TestApp app;
};

TEST_F(StudentCommandTest, RegistrationStoresTheCanonicalPhoneAndWarnsOfDuplicates) {
  // The name is trimmed and the Arabic-Indic digits with spaces and a hyphen become the +218 form.
  // The blank guardian phone and the empty gender are stored as null, and national_id is not taken
  // from the input at all.
  Reply first = create({{"full_name", " سالم علي محمد "},
                        {"phone", "٠٩١ ٢٣٤-٥٦٧٨"},
                        {"phone2", "\t0921111111"},  // the second phone is trimmed first
                        {"guardian_phone", "  "},
                        {"gender", ""},
                        {"national_id", "ignored"}});
  ASSERT_TRUE(first.ok) << first;
  const Json& student = first.json["student"];
  EXPECT_EQ(student["full_name"], "سالم علي محمد");
  EXPECT_EQ(student["phone"], "+218912345678");
  EXPECT_EQ(student["phone2"], "+218921111111");
  EXPECT_EQ(student["guardian_phone"], nullptr);
  EXPECT_EQ(student["gender"], nullptr);
  // Student numbers start at 1001 and each later registration takes the next one.
  EXPECT_EQ(student["student_no"], 1001);
  // This is kNow written as UTC ISO-8601 with milliseconds.
  EXPECT_EQ(student["created_at"], "2024-06-10T06:13:20.000Z");
  // The record has exactly ten keys, so any field added to the student record must be reflected
  // here.
  EXPECT_EQ(student.size(), 10u);
  EXPECT_EQ(first.json["duplicate_warnings"], Json::array());
  // quote() turns SQL NULL into the text NULL, which tells a missing value apart from a stored
  // empty string.
  EXPECT_EQ(app.texts("SELECT quote(national_id) FROM student"), std::vector<std::string>{"NULL"});

  // A warning carries only a four-key summary of the matched student plus the reason.
  const Json same_phone = {
      {"student",
       {{"id", student["id"]}, {"full_name", "سالم علي محمد"}, {"phone", "+218912345678"}, {"student_no", 1001}}},
      {"reason", "same_phone"}};
  Json similar = same_phone;
  similar["reason"] = "similar_name";
  struct Case {
    Json input;
    Json warnings;
  };
  // Same phone in local form with another name gives same_phone, and same name with another phone
  // gives similar_name. When both match, the canonical phone with the same name is reported only
  // as same_phone.
  const Case cases[] = {
      {{{"full_name", "أحمد"}, {"phone", "0912345678"}}, Json::array({same_phone})},
      {{{"full_name", "سالم علي محمد"}, {"phone", "0930000000"}}, Json::array({similar})},
      {{{"full_name", "سالم علي محمد"}, {"phone", "+218912345678"}, {"gender", "male"}}, Json::array({same_phone})},
  };
  std::int64_t number = 1001;
  // A warning does not block the registration: each case still succeeds and takes the next number.
  for (const Case& c : cases) {
    Reply reply = create(c.input);
    ASSERT_TRUE(reply.ok) << reply;
    EXPECT_EQ(reply.json["student"]["student_no"], ++number);
    // Earlier registrations of this test match too; look at the first student's warning.
    Json about_first;
    // If no warning names the first student, about_first stays null and the comparison below
    // fails.
    for (const Json& warning : reply.json["duplicate_warnings"]) {
      if (warning["student"]["id"] == student["id"]) about_first = warning;
    }
    EXPECT_EQ(about_first, c.warnings[0]) << c.input;
  }

  // This command takes camelCase fullName, unlike the snake_case of student_create. The spaced
  // phone is normalised before matching, and "x" matches no name.
  Reply check = app.call("student_check_duplicates", {{"fullName", "x"}, {"phone", "091 234 5678"}});
  ASSERT_TRUE(check.ok) << check;
  EXPECT_EQ(check.json.size(), 3u);  // the first, the second and the fourth share the phone
  for (const Json& match : check.json) EXPECT_EQ(match["reason"], "same_phone");
  // An unparsable phone, with a name that is only part of the stored names, gives an empty array
  // rather than a validation error.
  EXPECT_EQ(app.call("student_check_duplicates", {{"fullName", "سالم"}, {"phone", "bad"}}).text, "[]");
}

TEST_F(StudentCommandTest, RegistrationRefusalsAndTheirFields) {
  struct Case {
    Json input;
    const char* message;
    // reply.json.value gives "" when the reply has no field key, so an empty string here means the
    // key is absent.
    const char* field;  // empty: none
  };
  // The name is trimmed before its length check and is checked before the phone. A leading tab
  // makes the main phone invalid, unlike phone2. Both extra phones share one message and report
  // field "phone". Gender must match exactly, and a blank gender is refused while an empty one
  // becomes null.
  const Case cases[] = {
      {{{"full_name", "  ab  "}, {"phone", "0912345678"}}, "اكتب الاسم الكامل (ثلاثة أحرف على الأقل).", ""},
      {{{"full_name", "ab"}, {"phone", "bad"}}, "اكتب الاسم الكامل (ثلاثة أحرف على الأقل).", ""},
      {{{"full_name", "سالم"}, {"phone", "\t0912345678"}},
       "رقم الهاتف غير صحيح. اكتب رقماً ليبياً مثل 0912345678.",
       "phone"},
      {{{"full_name", "سالم"}, {"phone", "0912345678"}, {"phone2", "123"}}, "رقم الهاتف الإضافي غير صحيح.", "phone"},
      {{{"full_name", "سالم"}, {"phone", "0912345678"}, {"guardian_phone", "0812345678"}},
       "رقم الهاتف الإضافي غير صحيح.",
       "phone"},
      {{{"full_name", "سالم"}, {"phone", "0912345678"}, {"gender", "Male"}}, "اختر الجنس.", "gender"},
      {{{"full_name", "سالم"}, {"phone", "0912345678"}, {"gender", " "}}, "اختر الجنس.", "gender"},
  };
  for (const Case& c : cases) {
    Reply reply = create(c.input);
    EXPECT_EQ(reply.code(), "validation") << c.input;
    EXPECT_EQ(reply.message(), c.message) << c.input;
    EXPECT_EQ(reply.json.value("field", ""), c.field) << c.input;
  }
  // Refused registrations write nothing, neither a student row nor an activity log entry.
  EXPECT_EQ(app.count("SELECT count(*) FROM student"), 0);
  EXPECT_EQ(app.count("SELECT count(*) FROM activity_log"), 0);

  // A missing required key fails while the arguments are decoded, before validation, with a
  // plain-text error instead of a localised message.
  EXPECT_EQ(app.call_text("student_create", R"({"input":{"full_name":"سالم"}})").json,
            "invalid args `input` for command `student_create`: missing field `phone`");
  // The accountant is refused both commands with the same permission message, even with an invalid
  // phone, so permission is checked before the input.
  test::sign_in_as(app, test::add_staff(app, "books", core::Role::accountant));
  EXPECT_EQ(create({{"full_name", "سالم"}, {"phone", "0912345678"}}).message(), "ليست لديك صلاحية: إضافة طالب.");
  EXPECT_EQ(app.call("student_check_duplicates", {{"fullName", "x"}, {"phone", "y"}}).message(),
            "ليست لديك صلاحية: إضافة طالب.");
}

TEST_F(StudentCommandTest, ListAndSearchRowsCarryBalanceAndActiveEnrollments) {
  const std::string owing = create_id("سالم علي", "0912345678");
  create_id("منى أحمد", "0921111111");
  with_rows([&](test::SchoolRows& rows) {
    // 30 000 due today minus 10 000 of credit gives the expected balance of 20 000.
    rows.due(owing, "2024-06-10", 30'000);
    rows.credit_line(owing, 10'000, 0);
    rows.enrollment(owing, rows.group(rows.course("رياضيات"), "أ"), "2024-06-01T08:00:00.000Z");
    return 0;
  });
  // owing:true keeps only students with a positive balance. owing:false does not filter, so both
  // students come back.
  Reply list = app.call("students_list", {{"owing", true}});
  ASSERT_TRUE(list.ok) << list;
  ASSERT_EQ(list.json.size(), 1u);
  EXPECT_EQ(list.json[0]["id"], owing);
  EXPECT_EQ(list.json[0]["balance"], 20'000);
  EXPECT_EQ(list.json[0]["active_enrollments"], 1);
  // Each row has twelve keys.
  EXPECT_EQ(list.json[0].size(), 12u);
  EXPECT_EQ(app.call("students_list", {{"owing", false}}).json.size(), 2u);

  Reply found = app.call("students_search", {{"q", "علي"}});
  ASSERT_TRUE(found.ok) << found;
  // Searching on part of the name returns the same rows, balance and enrolment count included.
  EXPECT_EQ(found.json, list.json);
  // A blank query returns an empty array, not every student.
  EXPECT_EQ(app.call("students_search", {{"q", "  "}}).text, "[]");

  // owing has no default; leaving it out is an argument error.
  EXPECT_EQ(app.call("students_list").json,
            "invalid args `owing` for command `students_list`: command students_list missing required key owing");
  ASSERT_TRUE(app.call("auth_logout").ok);
  EXPECT_EQ(app.call("students_search", {{"q", "x"}}).message(), "سجّل الدخول أولاً.");
}

TEST_F(StudentCommandTest, ProfileShowsTheMoneyPositionInstallmentsReceiptsAndTimeline) {
  const std::string id = create_id("سالم علي", "0912345678");
  struct Ids {
    std::string monthly, fixed, group, p1, p2, p3, p4;
  } ids = with_rows([&](test::SchoolRows& rows) {
    Ids out;
    const std::string english = rows.course("إنجليزي", "monthly");
    out.group = rows.group(english, "مسائي", 80'000, "open", "monthly");
    out.monthly = rows.enrollment(id, out.group, "2024-06-01T08:00:00.000Z", "active", "monthly", 5);
    out.fixed = rows.enrollment(id, rows.group(rows.course("رياضيات"), "أ"), "2024-06-05T08:00:00.000Z", "frozen");
    std::vector<std::string> months;
    // The dues are written out of date order, but the instalments below are numbered by due date.
    // Indexes: 0 is May, 1 April, 2 July, 3 June.
    for (const char* due : {"2024-05-05", "2024-04-05", "2024-07-05", "2024-06-10"}) {
      months.push_back(rows.due(id, due, 80'000, out.monthly, "monthly"));
    }
    // The fee item belongs to the monthly enrolment but is left out of its net_total and
    // instalments.
    rows.due(id, "2024-06-01", 15'000, out.monthly, "fee_item");
    // p1 pays April in full, p2 pays half of May and carries a payload with labelled allocations,
    // p3 pays June and is then voided, and p4 pays half of July with an unparsable payload.
    out.p1 = rows.payment(id, 80'000, "2024-04-05T09:00:00.000Z", {{months[1], 80'000}});
    out.p2 = rows.payment(id, 40'000, "2024-05-06T09:00:00.000Z", {{months[0], 40'000}},
                          R"({"allocations":[{"label":"أبريل","amount_dh":1},{"label":null},{"label":"مايو"}]})");
    out.p3 = rows.payment(id, 80'000, "2024-06-01T08:00:00.000Z", {{months[3], 80'000}});
    rows.void_payment(out.p3);
    out.p4 = rows.payment(id, 40'000, "2024-06-02T09:00:00.000Z", {{months[2], 40'000}}, "not json");
    rows.credit_line(id, 200'000, 0);
    return out;
  });

  Reply profile = app.call("student_get", {{"id", id}});
  ASSERT_TRUE(profile.ok) << profile;
  // Written as compact text with every object's keys in ascending order, the timeline's too.
  EXPECT_EQ(profile.text, to_json_text(profile.json));
  const Json& p = profile.json;
  EXPECT_EQ(p["student"]["id"], id);
  // Due by today: 40 000 left of May, June's 80 000 (its payment was voided), the fee item 15 000.
  EXPECT_EQ(p["credit"], 200'000);
  EXPECT_EQ(p["balance"], 135'000 - 200'000);
  // Falls due later: what is left of July, whatever the credit and the fee item due already.
  EXPECT_EQ(p["due_later"], 40'000);

  ASSERT_EQ(p["enrollments"].size(), 2u);
  // The fixed-price enrolment is the later one, so it comes first.
  const Json& fixed = p["enrollments"][0];  // newest first
  EXPECT_EQ(fixed["id"], ids.fixed);
  EXPECT_EQ(fixed["monthly_fee"], nullptr);
  EXPECT_EQ(fixed["billing_day"], nullptr);
  // With no dues of its own, the frozen enrolment totals 0 and has no instalments.
  EXPECT_EQ(fixed["net_total"], 0);
  EXPECT_EQ(fixed["installments"], Json::array());
  const Json& monthly = p["enrollments"][1];
  EXPECT_EQ(monthly["group_name"], "مسائي");
  EXPECT_EQ(monthly["course_name"], "إنجليزي");
  EXPECT_EQ(monthly["monthly_fee"], 80'000);
  EXPECT_EQ(monthly["billing_day"], 5);
  // The total is 4 × 80 000 = 320 000. The paid 160 000 is 80 000 + 40 000 + 40 000; the voided 80
  // 000 does not count.
  EXPECT_EQ(monthly["net_total"], 320'000);  // the fee item is not part of it
  EXPECT_EQ(monthly["paid"], 160'000);
  EXPECT_EQ(monthly["remaining"], 160'000);
  std::vector<std::string> states;
  // A part-paid past month shows overdue, not partial. The month due today with its payment voided
  // shows due. The part-paid future month shows partial.
  for (const Json& row : monthly["installments"]) {
    states.push_back(std::to_string(row["seq"].get<int>()) + " " + row["due_date"].get<std::string>() + " " +
                     row["status"].get<std::string>());
  }
  EXPECT_EQ(states, (std::vector<std::string>{"1 2024-04-05 paid", "2 2024-05-05 overdue", "3 2024-06-10 due",
                                              "4 2024-07-05 partial"}));

  // Receipts come newest first, and the voided one stays in the list with status void.
  std::vector<std::string> receipts;
  for (const Json& view : p["receipts"])
    receipts.push_back(view["id"].get<std::string>() + view["status"].get<std::string>());
  EXPECT_EQ(receipts,
            (std::vector<std::string>{ids.p4 + "valid", ids.p3 + "void", ids.p2 + "valid", ids.p1 + "valid"}));
  // The description joins the non-null labels with the Arabic comma. The allocations keep all
  // three entries, and the null-label entry's amount is null.
  const Json& p2 = p["receipts"][2];
  EXPECT_EQ(p2["description"], "أبريل، مايو");
  EXPECT_EQ(p2["allocations"].size(), 3u);
  EXPECT_EQ(p2["allocations"][1], (Json{{"amount", nullptr}, {"label", nullptr}}));
  EXPECT_EQ(p["receipts"][0]["description"], "رصيد مقدّم");  // a damaged payload
  EXPECT_EQ(p["receipts"][0]["balance_after"], 135'000 + 40'000 - 200'000);
  // A cash receipt has a null transfer_ref. With no issuer, issued_by is an empty string, not
  // null.
  EXPECT_EQ(p["receipts"][0]["transfer_ref"], nullptr);
  EXPECT_EQ(p["receipts"][0]["issued_by"], "");

  // Events come newest first; only the date part of each instant is kept for this comparison.
  std::vector<std::string> timeline;
  for (const Json& event : p["timeline"]) {
    timeline.push_back(event["kind"].get<std::string>() + " " + event["at"].get<std::string>().substr(0, 10));
  }
  // A payment event and an enrolment at the same instant: the receipt's event comes first.
  EXPECT_EQ(timeline, (std::vector<std::string>{"enrolled 2024-06-05", "payment 2024-06-02", "void 2024-06-01",
                                                "enrolled 2024-06-01", "payment 2024-05-06", "payment 2024-04-05"}));
  // The voided payment shows only as a void event at the payment's own instant. Its serial A-3
  // follows creation order, so voided payments keep their number.
  EXPECT_EQ(p["timeline"][2],
            (Json{{"kind", "void"}, {"at", "2024-06-01T08:00:00.000Z"}, {"serial", "A-3"}, {"reason", "إيصال ملغى"}}));
  // The enrolment amount includes the fee item: 4 × 80 000 + 15 000 = 335 000, unlike net_total.
  // The group label is course, dash, group.
  EXPECT_EQ(p["timeline"][3], (Json{{"kind", "enrolled"},
                                    {"at", "2024-06-01T08:00:00.000Z"},
                                    {"group", "إنجليزي — مسائي"},
                                    {"amount", 4 * 80'000 + 15'000}}));
  // The frozen fixed-price enrolment has no dues, so its event amount is 0.
  EXPECT_EQ(p["timeline"][0]["amount"], 0);
  EXPECT_EQ(p["timeline"][1], (Json{{"kind", "payment"},
                                    {"at", "2024-06-02T09:00:00.000Z"},
                                    {"serial", "A-4"},
                                    {"amount", 40'000},
                                    {"method", "cash"}}));

  // The monthly fee is the group's present price.
  ASSERT_TRUE(app.store()->conn.execute("UPDATE class_group SET price_dh = 90000 WHERE id = ?1", {ids.group}));
  EXPECT_EQ(app.call("student_get", {{"id", id}}).json["enrollments"][1]["monthly_fee"], 90'000);
}

TEST_F(StudentCommandTest, ProfileTellsWhatFallsDueLaterWhateverItIsFor) {
  const std::string id = create_id("سالم علي", "0912345678");
  with_rows([&](test::SchoolRows& rows) {
    rows.due(id, "2024-06-01", 10'000);                           // due now, stand-alone
    rows.due(id, "2024-07-01", 25'000);                           // later, stand-alone
    rows.due(id, "2024-06-11", 5'000, std::nullopt, "fee_item");  // later, a fee item
    rows.credit_line(id, 50'000, 0);
    return 0;
  });
  Reply profile = app.call("student_get", {{"id", id}});
  ASSERT_TRUE(profile.ok) << profile;
  // No enrolment holds these charges, and the credit does not reduce what falls due later.
  EXPECT_EQ(profile.json["enrollments"], Json::array());
  EXPECT_EQ(profile.json["balance"], 10'000 - 50'000);
  // 25 000 + 5 000: the fee item falling due tomorrow counts as later just like the stand-alone
  // charge.
  EXPECT_EQ(profile.json["due_later"], 30'000);
}

TEST_F(StudentCommandTest, ProfileOfNoStudentAndOfAStudentWithNothing) {
  // An empty id and an unknown id give the same not_found reply, with no field key.
  for (const char* id : {"", "nope"}) {
    Reply missing = app.call("student_get", {{"id", id}});
    EXPECT_EQ(missing.code(), "not_found");
    EXPECT_EQ(missing.message(), "لم يُعثر على هذا الطالب.");
    EXPECT_FALSE(missing.json.contains("field"));
  }
  const std::string id = create_id("سالم علي", "0912345678");
  Reply empty = app.call("student_get", {{"id", id}});
  ASSERT_TRUE(empty.ok) << empty;
  EXPECT_EQ(empty.json["balance"], 0);
  EXPECT_EQ(empty.json["due_later"], 0);
  EXPECT_EQ(empty.json["enrollments"], Json::array());
  EXPECT_EQ(empty.json["receipts"], Json::array());
  EXPECT_EQ(empty.json["timeline"], Json::array());
  // A numeric id fails during argument decoding, so the reply is an error string instead of
  // not_found.
  EXPECT_TRUE(app.call_text("student_get", R"({"id":5})").json.is_string());
}

}  // namespace
}  // namespace zuvo::app
