// Bad input at the bridge and at the engine: a body that is not a JSON object, a key given twice,
// control characters in texts, and search texts longer than any pattern the engine allows. Each
// is refused with a clear answer and nothing is written.
#include <gtest/gtest.h>

#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

using test::Reply;

// Each test starts with a manager signed in on a pinned clock, so every command gets past sign-in
// and only its input is judged.
class BadInputTest : public testing::Test {
 protected:
  void SetUp() override {
    app.set_now_ms(1'718'000'000'000);  // business day 2024-06-10
    test::sign_in_as(app, test::add_staff(app, "boss", core::Role::manager));
  }
  std::int64_t journal_rows() { return app.count("SELECT count(*) FROM change_journal"); }

  test::TestApp app;
};

// Two kinds of body are covered: text that is not JSON at all (including truncated and empty
// text), and valid JSON that is not an object, where the refusal names what was found (sequence,
// null).
TEST_F(BadInputTest, BodiesThatAreNoObjectAreRefusedBeforeAnythingRuns) {
  struct Case {
    const char* command;
    const char* body;
    const char* refusal;
  };
  const Case cases[] = {
      {"expense_categories_list", "not json",
       "invalid args for command `expense_categories_list`: the body is not valid JSON"},
      {"students_search", R"({"q":"سال)", "invalid args for command `students_search`: the body is not valid JSON"},
      {"students_search", "", "invalid args for command `students_search`: the body is not valid JSON"},
      {"students_search", R"(["q"])",
       "invalid args for command `students_search`: expected a map of arguments, found sequence"},
      {"app_info", "null", "invalid args for command `app_info`: expected a map of arguments, found null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body);
    // call_text sends the body as raw text, which is the only way to send malformed JSON or a
    // repeated key.
    Reply reply = app.call_text(c.command, c.body);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, c.refusal);  // the bridge's own plain text, never an error record
  }
}

TEST_F(BadInputTest, AKeyGivenTwiceIsRefusedAndNothingIsWritten) {
  const std::int64_t before = journal_rows();
  struct Case {
    const char* command;
    const char* body;
    const char* refusal;
  };
  // The repeated key is caught at any depth: in center_save it sits two records down. The refusal
  // names the top-level argument that holds it and the key itself.
  const Case cases[] = {
      {"expense_create",
       R"({"input":{"category_id":"ec-rent","amount":1,"amount":2,"method":"cash","date":"2024-06-10"}})",
       "invalid args `input` for command `expense_create`: duplicate field `amount`"},
      {"student_create", R"({"input":{"full_name":"سالم علي","phone":"0912345678","phone":"0923456789"}})",
       "invalid args `input` for command `student_create`: duplicate field `phone`"},
      {"center_save",
       R"({"patch":{"billing":{"first_month_mode":"full","first_month_mode":"prorate_days",)"
       R"("default_refund_policy":"ask"}}})",
       "invalid args `patch` for command `center_save`: duplicate field `first_month_mode`"},
      {"students_list", R"({"owing":true,"owing":false})",
       "invalid args `owing` for command `students_list`: duplicate field `owing`"},
      {"log_query", R"({"query":{"text":"a"},"other":{"x":1,"x":2}})",
       "invalid args `other` for command `log_query`: duplicate field `x`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Reply reply = app.call_text(c.command, c.body);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, c.refusal);
  }
  EXPECT_EQ(journal_rows(), before);
  // The same keys in different records are no repetition.
  Reply fine = app.call_text("students_search", R"({"q":"x","extra":{"q":"y"}})");
  EXPECT_TRUE(fine.ok) << fine;
}

TEST_F(BadInputTest, ControlCharactersAreRefusedUnderTheirFieldWhileNotesKeepLineBreaks) {
  struct Case {
    const char* command;
    Json args;
    const char* field;
  };
  const Json student = {{"full_name", "سالم علي"}, {"phone", "0912345678"}};
  auto with = [](Json base, const char* key, std::string value) {
    base[key] = std::move(value);
    return base;
  };
  // The NUL case is built with an explicit length of 7, because a C string literal would end at
  // the \0. Tab, newline, carriage return, escape and 0x01 are all refused in names.
  const Case cases[] = {
      {"student_create", {{"input", with(student, "full_name", std::string("ab\0cdef", 7))}}, "full_name"},
      {"student_create", {{"input", with(student, "full_name", "سالم\tعلي")}}, "full_name"},
      {"student_create", {{"input", with(student, "guardian_name", "ولي\x01")}}, "guardian_name"},
      {"expense_category_save", {{"input", {{"name", "إيجار\x1b[31m"}}}}, "name"},
      {"money_account_save", {{"input", {{"kind", "cash"}, {"name", "خزينة\nثانية"}}}}, "name"},
      {"room_save", {{"input", {{"name", "قا\rعة"}, {"capacity", 5}}}}, "name"},
  };
  const std::int64_t before = journal_rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    Reply reply = app.call(c.command, c.args);
    EXPECT_EQ(reply.code(), "validation") << reply;
    EXPECT_EQ(reply.message(), "النص يحتوي على رموز تحكم غير مسموح بها.");
    EXPECT_EQ(reply.json.value("field", ""), c.field);
  }
  EXPECT_EQ(journal_rows(), before);

  // Line breaks and tabs belong in notes; white space at either end is trimmed before anything is kept.
  Reply kept = app.call("student_create",
                        {{"input", with(with(student, "notes", "سطر أول\nسطر\tثان"), "phone2", "\t0921111111")}});
  ASSERT_TRUE(kept.ok) << kept;
  EXPECT_EQ(app.texts("SELECT notes FROM student"), std::vector<std::string>{"سطر أول\nسطر\tثان"});
}

TEST_F(BadInputTest, ASearchTextOfAnyLengthIsAnsweredNotAnInternalError) {
  // At 60,000 characters, the text is far longer than any ordinary search; both commands must
  // answer with an empty result.
  const std::string long_text(60'000, 'a');
  Reply log = app.call("log_query", {{"query", {{"text", long_text}}}});
  // Only the first 200 characters of a failing reply are printed, so a failure's output stays
  // readable.
  ASSERT_TRUE(log.ok) << log.text.substr(0, 200);
  EXPECT_TRUE(log.json["entries"].empty());
  Reply students = app.call("students_search", {{"q", long_text}});
  ASSERT_TRUE(students.ok) << students.text.substr(0, 200);
  EXPECT_TRUE(students.json.empty());

  // The search still finds words in either ASCII case, and takes % and _ literally.
  app.call("expense_category_save", {{"input", {{"name", "Rent_100%"}}}});
  // The count of 1 depends on the category save above leaving one log entry whose text contains
  // its name. "rent%100" finding nothing shows that % is not treated as a wildcard.
  auto found = [&](std::string text) {
    return app.call("log_query", {{"query", {{"text", text}}}}).json["entries"].size();
  };
  EXPECT_EQ(found("rent_100%"), 1u);
  EXPECT_EQ(found("rent%100"), 0u);
}

}  // namespace
}  // namespace zuvo::app
