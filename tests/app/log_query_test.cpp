// The activity-log page's commands through the dispatcher: filters by business day, user,
// category, words and approval; the rows' JSON; the date refusal; page sizes and paging; and the
// user list.
#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/store.h"
#include "tests/support/staff_accounts.h"
#include "tests/support/test_app.h"

namespace zuvo::app {
namespace {

// A log with known rows, ids in time order, read by the signed-in manager.
struct Log {
  test::TestApp app;
  // The manager reads the log; the receptionist's rows and refusals are what the tests check.
  std::string boss = test::add_staff(app, "boss", core::Role::manager, {.full_name = "Boss Man"});
  std::string desk = test::add_staff(app, "desk", core::Role::receptionist, {.full_name = "Desk Clerk"});

  // Signs in as the manager. Then writes one approval, a receipt void requested by desk and
  // approved by boss, and eight log rows whose ids sort in time order.
  Log() {
    test::sign_in_as(app, boss);
    auto store = app.store();
    store->conn
        .execute(
            "INSERT INTO approval(id, action_key, requested_by, approved_by, reason, at) "
            "VALUES ('ap1', 'receipt.void', ?1, ?2, 'خطأ في الإيصال', '2024-05-01T10:00:00.000Z')",
            {desk, boss})
        .value();
    struct Row {
      const char* id;
      const char* at;
      std::optional<std::string> user;
      const char* action;
      const char* summary;
      std::optional<std::string> approval;
    };
    // The timestamps sit on business-day edges: l01 and l04 end at 21:59:59.999 UTC, and l02 and
    // l05 start at 22:00 UTC, the centre's midnight. l01 has no user, and only l03 carries the
    // approval.
    const Row rows[] = {
        {"l01", "2024-04-30T21:59:59.999Z", std::nullopt, "instructor_pay.daily",
         "احتساب الحصص المنعقدة (3) وأجور المدرّبين (2)", std::nullopt},
        {"l02", "2024-04-30T22:00:00.000Z", boss, "expense", "مصروف 50% د.ل — قرطاسية", std::nullopt},
        {"l03", "2024-05-01T10:00:00.000Z", desk, "payment.void", "إلغاء الإيصال R-7 (12.500 د.ل) للطالب علي — خطأ",
         "ap1"},
        {"l04", "2024-05-01T21:59:59.999Z", desk, "staff.update", "تعديل المستخدم a_b: دون تغيير", std::nullopt},
        {"l05", "2024-05-01T22:00:00.000Z", boss, "center.update", "تعديل ملف المركز: الاسم", std::nullopt},
        {"l06", "2024-05-02T08:00:00.000Z", boss, "auth.login", "تسجيل دخول Boss Man", std::nullopt},
        {"l07", "2024-05-02T09:00:00.000Z", desk, "mystery", "مصروف 500 axb", std::nullopt},
        {"l08", "2024-05-02T10:00:00.000Z", desk, "session.cancel", "حصة ملغاة", std::nullopt},
    };
    for (const Row& row : rows) {
      store->conn
          .execute(
              "INSERT INTO activity_log(id, at, user_id, action, entity, entity_id, summary_ar, approval_id) "
              "VALUES (?1, ?2, ?3, ?4, 'thing', 'thing-1', ?5, ?6)",
              {row.id, row.at, row.user, row.action, row.summary, row.approval})
          .value();
    }
  }

  // The filter travels under "query" in the command's arguments.
  test::Reply query(Json query) { return app.call("log_query", {{"query", std::move(query)}}); }
  std::vector<std::string> ids(Json filter) {
    auto reply = query(std::move(filter));
    EXPECT_TRUE(reply.ok) << reply;
    std::vector<std::string> out;
    for (const Json& entry : reply.json["entries"]) out.push_back(entry["id"]);
    return out;
  }
};

using Ids = std::vector<std::string>;

TEST(LogQuery, FiltersByBusinessDayUserCategoryWordsAndApproval) {
  Log log;
  struct Case {
    Json filter;
    Ids want;
  };
  // With no filter every row comes back newest first. Blank strings and spaces-only text count as
  // no filter. A well-formed but impossible date such as 2024-13-45 matches nothing instead of
  // being refused.
  const Case cases[] = {
      {Json::object(), {"l08", "l07", "l06", "l05", "l04", "l03", "l02", "l01"}},
      {{{"from", "2024-05-01"}, {"to", "2024-05-01"}}, {"l04", "l03", "l02"}},  // 22:00 UTC the day before to 22:00
      {{{"from", ""}, {"to", ""}, {"user_id", ""}, {"category", ""}, {"before_id", ""}, {"text", "   "}},
       {"l08", "l07", "l06", "l05", "l04", "l03", "l02", "l01"}},
      {{{"from", "2024-13-45"}}, {}},
      {{{"user_id", "system"}}, {"l01"}},
      {{{"user_id", log.desk}, {"to", "2024-05-01"}}, {"l04", "l03"}},
      {{{"category", "users"}}, {"l06", "l04"}},
      {{{"category", "money"}}, {"l03", "l02"}},
      {{{"category", "pay"}}, {"l01"}},
      {{{"category", "catalog"}}, {"l08"}},
      {{{"category", "settings"}}, {"l07", "l05"}},
      {{{"category", "Money"}}, {}},
      {{{"category", "other"}}, {}},
      {{{"approved_only", true}}, {"l03"}},
      {{{"approved_only", false}, {"category", "money"}}, {"l03", "l02"}},
      {{{"text", "مصروف 50%"}}, {"l02"}},                   // both words, "%" matched literally
      {{{"text", "a_b"}}, {"l04"}},                         // "_" matched literally
      {{{"text", " boss\u00a0 "}}, {"l06", "l05", "l02"}},  // the acting user's name, ASCII case ignored
      {{{"text", "دخول Man"}}, {"l06"}},
      {{{"before_id", "l03"}}, {"l02", "l01"}},
  };
  // Categories are matched exactly, so "Money" finds nothing, and l07's action "mystery" falls
  // under settings. Every word of text must match, with "%" and "_" as plain characters. A word
  // may also match the acting user's full name ignoring ASCII case; with the no-break space
  // trimmed, "boss" finds boss's three rows.
  for (const Case& c : cases) EXPECT_EQ(log.ids(c.filter), c.want) << c.filter;
}

TEST(LogQuery, WritesEachEntryWithItsNullsAndApproval) {
  Log log;
  auto reply = log.query({{"category", "money"}});
  ASSERT_TRUE(reply.ok) << reply;
  // Covers the first entry's text up to its closing brace: the keys in this order, with the
  // approver's full name and the reason taken from the approval row.
  EXPECT_EQ(
      reply.text.substr(0, reply.text.find("},{") + 1),
      R"({"entries":[{"id":"l03","at":"2024-05-01T10:00:00.000Z","user_id":")" + log.desk +
          R"(","user_name":"Desk Clerk","action":"payment.void","category":"money",)"
          R"("summary_ar":"إلغاء الإيصال R-7 (12.500 د.ل) للطالب علي — خطأ","entity":"thing","entity_id":"thing-1",)"
          R"("approved_by":"Boss Man","approval_reason":"خطأ في الإيصال"})");
  // l02 has no approval, so both approval members are null, and the page ends with has_more false.
  EXPECT_TRUE(reply.text.ends_with(R"("approved_by":null,"approval_reason":null}],"has_more":false})")) << reply.text;

  auto system = log.query({{"user_id", "system"}});
  // A system row has a null user id and a null user name.
  EXPECT_EQ(system.json["entries"][0]["user_id"], nullptr);
  EXPECT_EQ(system.json["entries"][0]["user_name"], nullptr);
  EXPECT_EQ(system.json["entries"][0]["category"], "pay");
}

TEST(LogQuery, RefusesDatesThatAreNotOfTheFormYearMonthDay) {
  Log log;
  for (std::string_view key : {"from", "to"}) {
    // A single-digit month, slashes, a hex digit, Arabic-Indic digits and a three-digit day all
    // draw the same invalid record.
    for (std::string_view bad : {"2024-5-1", "2024/05/01", "2024-05-0x", "٢٠٢٤-٠٥-٠١", "2024-05-011"}) {
      auto reply = log.query({{key, bad}});
      EXPECT_EQ(reply.text, R"({"code":"invalid","message_ar":"تاريخ غير صالح."})") << key << " " << bad;
    }
  }
  // The permission check comes first.
  test::sign_in_as(log.app, log.desk);
  // The receptionist lacks the log permission, so even a bad date draws "forbidden", and log_users
  // is refused the same way.
  auto refused = log.query({{"from", "bad"}});
  EXPECT_EQ(refused.code(), "forbidden");
  EXPECT_EQ(refused.message(), "ليست لديك صلاحية: عرض سجل النشاط.");
  EXPECT_EQ(log.app.call("log_users").message(), "ليست لديك صلاحية: عرض سجل النشاط.");
}

TEST(LogQuery, PagesBackwardsThroughTheLog) {
  test::TestApp app;
  const std::string boss = test::add_staff(app, "boss", core::Role::manager);
  test::sign_in_as(app, boss);
  // Inserts 601 rows, r0001 to r0601, all at the same instant, so only their ids tell them apart.
  app.store()
      ->conn
      .exec(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 601) "
          "INSERT INTO activity_log(id, at, action, summary_ar) "
          "SELECT printf('r%04d', i), '2024-05-01T10:00:00.000Z', 'expense', 'x' FROM n;")
      .value();

  auto page = [&](Json args) {
    auto reply = app.call("log_query", args);
    EXPECT_TRUE(reply.ok) << reply;
    return std::pair{reply.json["entries"].size(), reply.json["has_more"].get<bool>()};
  };
  using Page = std::pair<std::size_t, bool>;
  // Without a limit a page holds 100 rows, and a null query counts as none.
  EXPECT_EQ(page(Json::object()), (Page{100, true}));
  EXPECT_EQ(page({{"query", nullptr}}), (Page{100, true}));
  // A limit is raised to at least 1 and cut to at most 500.
  EXPECT_EQ(page({{"query", {{"limit", 0}}}}), (Page{1, true}));
  EXPECT_EQ(page({{"query", {{"limit", 1000}}}}), (Page{500, true}));
  EXPECT_EQ(page({{"query", {{"limit", 300}}}}), (Page{300, true}));
  // Before r0301 exactly 300 rows remain, so has_more is false. Before r0302 there are 301, so one
  // is left over.
  EXPECT_EQ(page({{"query", {{"limit", 300}, {"before_id", "r0301"}}}}), (Page{300, false}));
  EXPECT_EQ(page({{"query", {{"limit", 300}, {"before_id", "r0302"}}}}), (Page{300, true}));  // 301 rows match

  std::vector<std::string> seen;
  Json query = {{"limit", 250}};
  // Pages of 250, 250 and 101, each starting before the last id seen, cover all 601 rows newest
  // first with none seen twice.
  for (bool more = true; more;) {
    auto reply = app.call("log_query", {{"query", query}});
    ASSERT_TRUE(reply.ok) << reply;
    for (const Json& entry : reply.json["entries"]) seen.push_back(entry["id"]);
    more = reply.json["has_more"];
    query["before_id"] = seen.back();
  }
  ASSERT_EQ(seen.size(), 601u);
  EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());

  // A negative or fractional limit, a limit given as text, a null approved_only or a numeric date
  // is refused by the bridge itself.
  for (Json bad : {Json{{"limit", -1}}, Json{{"limit", 1.5}}, Json{{"limit", "5"}}, Json{{"approved_only", nullptr}},
                   Json{{"from", 20240501}}}) {
    auto reply = app.call("log_query", {{"query", bad}});
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.json.is_string()) << reply;  // the bridge's own refusal, not an error record
  }
}

TEST(LogUsers, ListsEveryAccountByFullName) {
  Log log;
  // A disabled account is listed too.
  test::add_staff(log.app, "old", core::Role::accountant, {.status = "disabled", .full_name = "Adel"});
  auto reply = log.app.call("log_users");
  ASSERT_TRUE(reply.ok) << reply;
  std::vector<std::string> names;
  for (const Json& user : reply.json) names.push_back(user["full_name"]);
  // The names come back sorted by full name.
  EXPECT_EQ(names, (std::vector<std::string>{"Adel", "Boss Man", "Desk Clerk"}));
  // Each user is written with id and full_name alone, in that order.
  EXPECT_TRUE(reply.text.find(R"({"id":")" + log.boss + R"(","full_name":"Boss Man"})") != std::string::npos);
}

}  // namespace
}  // namespace zuvo::app
