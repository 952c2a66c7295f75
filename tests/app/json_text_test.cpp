// Answers are written as text; it must be byte for byte what the JSON library's tree of the same
// values gives: the page parses it, and a difference in escaping, key order or a dropped member
// would go unseen there.
#include "app/dispatch/json_text.h"
#include "app/dispatch/json.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/reports/records.h"
#include "app/commands/students/views.h"
#include "app/frame/record.h"
#include "tests/support/record_tree.h"

namespace zuvo::app {
namespace {

// Described with the default form, whose keys come out sorted as the tree sorts them.
struct Inner {
  std::string label;
  std::int64_t count = 0;
};

// Holds one member of each kind the writer handles: text, an optional written as null, an optional
// left out when empty, money, an enumeration, nested records, numbers, an unsigned 32-bit value, a
// flag and a raw Json value.
struct Sample {
  std::string zeta;
  std::optional<std::string> absent_null;
  std::optional<std::string> absent_omitted;
  std::optional<std::string> present;
  core::Dirhams amount;
  core::ReportKind kind = core::ReportKind::balances;
  std::vector<Inner> inners;
  std::vector<std::int64_t> numbers;
  std::uint32_t small = 0;
  bool flag = false;
  Json loose;
};

// The same fields written in their declared order.
struct DeclaredSample : Sample {};
struct DeclaredInner : Inner {};

// A choice that is only ever written.
enum class Shade { light, dark };
// Only words for writing are given.
std::string_view enum_text(Shade shade) { return shade == Shade::light ? "light" : "dark"; }

// A sorted record holding a declared one, another record's members inline, and a flag as words.
struct Outer {
  DeclaredInner nested;
  Inner flat;
  bool late = false;
  Shade shade = Shade::light;
  std::string b_key;
};

}  // namespace

template <>
struct RecordOf<Inner> {
  // No key order is named, so this record's keys are written sorted, with "count" before "label".
  static constexpr auto description =
      record<Inner>({"Inner"}, field("label", &Inner::label), field("count", &Inner::count));
};

template <>
struct RecordOf<DeclaredInner> {
  // Declared order keeps "label" ahead of "count", as the expected text in the last test shows.
  static constexpr auto description =
      record<DeclaredInner>({"DeclaredInner", RecordForm::object, KeyOrder::declared}, field("label", &Inner::label),
                            field("count", &Inner::count));
};

template <>
struct RecordOf<Outer> {
  using R = Outer;
  // The members of "flat" are written directly among Outer's keys. "state" writes the flag as
  // "overdue" when true and "due" when false. Outer's own keys come out sorted.
  static constexpr auto description =
      record<R>({"Outer"}, field("nested", &R::nested), field("flat", &R::flat).members_inline(),
                field("state", &R::late).words("overdue", "due"), field("shade", &R::shade), field("b_key", &R::b_key));
};

template <>
struct RecordOf<Sample> {
  using R = Sample;
  // "Zed" writes zeta a second time under another key. In byte order the capital Z puts it before
  // every lowercase key.
  static constexpr auto description = record<R>(
      {"Sample"}, field("zeta", &R::zeta), field("absent_null", &R::absent_null),
      field("absent_omitted", &R::absent_omitted).omit_none(), field("present", &R::present),
      field("amount", &R::amount), field("kind", &R::kind), field("inners", &R::inners), field("numbers", &R::numbers),
      field("small", &R::small), field("flag", &R::flag), field("loose", &R::loose), field("Zed", &R::zeta));
};

template <>
struct RecordOf<DeclaredSample> {
  using R = Sample;
  // The member pointers are Sample's, which DeclaredSample inherits, so the same fields serve both
  // descriptions.
  static constexpr auto description = record<DeclaredSample>(
      {"DeclaredSample", RecordForm::object, KeyOrder::declared}, field("zeta", &R::zeta),
      field("absent_null", &R::absent_null), field("absent_omitted", &R::absent_omitted).omit_none(),
      field("present", &R::present), field("amount", &R::amount), field("kind", &R::kind), field("inners", &R::inners),
      field("numbers", &R::numbers), field("small", &R::small), field("flag", &R::flag), field("loose", &R::loose),
      field("Zed", &R::zeta));
};

namespace {

// Writes a single JSON string through the text writer and returns the text taken from it.
std::string text_of(std::string_view value) {
  JsonTextWriter out;
  out.string(value);
  return out.take().text;
}

TEST(JsonText, TextsAreEscapedAndRepairedAsTheTreeWritesThem) {
  // Each case's expected text is whatever the Json library writes for it, broken UTF-8 included.
  const std::string cases[] = {
      "",
      "plain ascii",
      "أحمد علي",
      "quote \" and backslash \\",
      "line\nbreak\ttab\rreturn\bback\fform",
      std::string("nul \0 inside", 12),
      "\x01\x1f control",
      "del \x7f kept",
      "emoji \xF0\x9F\x98\x80 and U+10FFFF \xF4\x8F\xBF\xBF",
      "lone continuation \x80 here",
      "overlong \xC0\xAF slash",
      "surrogate \xED\xA0\x80 half",
      "past the range \xF4\x90\x80\x80",
      "cut short \xE2\x82",
      "cut at the end \xD8",
      "\xF5\x80\x80\x80 never a lead",
      "\xE0\x80\x80 overlong three",
  };
  for (const std::string& value : cases) {
    EXPECT_EQ(text_of(value), to_json_text(Json(value))) << value;
  }
}

// Every text of up to four bytes drawn from the bytes that decide UTF-8 and escaping: each lead
// kind, the edges of each continuation range, escaped and plain ASCII. A broken sequence must be
// replaced exactly where and as often as the library replaces it.
TEST(JsonText, EveryShortByteMixIsWrittenAsTheTreeWritesIt) {
  // The twenty-two bytes are NUL and 0x1f, which need escapes, quote and backslash, the plain 'A'
  // and DEL, then the bytes from 0x80 up that mark continuation-range edges and each kind of lead
  // byte.
  const std::string alphabet = {'\0',   '\x1f', '"',    '\\',   'A',    '\x7f', '\x80', '\x8f', '\x90', '\x9f', '\xa0',
                                '\xbf', '\xc0', '\xc2', '\xdf', '\xe0', '\xed', '\xef', '\xf0', '\xf4', '\xf5', '\xff'};
  std::size_t differing = 0;
  std::string first_difference;
  std::string value;
  // The lambda passes itself in to recurse. Each text is checked before it is extended, so every
  // length from 0 to 4 is visited: 1 + 22 + 484 + 10648 + 234256 = 245411 texts.
  auto check = [&](auto&& self, std::size_t length) -> void {
    // Every difference is counted, but only the first is kept for the message.
    if (text_of(value) != to_json_text(Json(value)) && differing++ == 0) first_difference = value;
    if (length == 4) return;
    for (char byte : alphabet) {
      // Push, recurse and pop leave value equal to the current prefix on return.
      value.push_back(byte);
      self(self, length + 1);
      value.pop_back();
    }
  };
  check(check, 0);
  EXPECT_EQ(differing, 0u) << "first: " << testing::PrintToString(first_difference);
}

TEST(JsonText, RecordsKeepTheTreesKeyOrderMembersAndNesting) {
  Sample sample;
  sample.zeta = "z \"q\"";
  sample.present = "هنا";
  // This is the lowest int64, written as -9223372036854775807 - 1 because 9223372036854775808
  // alone does not fit in an int64.
  sample.amount = core::Dirhams(-9'223'372'036'854'775'807 - 1);
  // The second inner's label holds a lone continuation byte, so nested text goes through the same
  // repair.
  sample.inners = {{"a", 1}, {"b\x80", -2}};
  sample.numbers = {};
  sample.small = 4'000'000'000u;
  sample.flag = true;
  sample.loose = Json{{"b", 1}, {"a", {nullptr, "x"}}};

  JsonTextWriter sorted;
  write_record_text(sample, sorted);
  // The sorted record must equal the default Json tree, whose object keys are kept sorted.
  EXPECT_EQ(sorted.take().text, to_json_text(test::tree_of<Json>(sample)));

  const DeclaredSample in_order{sample};
  JsonTextWriter declared;
  write_record_text(in_order, declared);
  // The declared record is checked against an order-keeping tree written as text.
  EXPECT_EQ(declared.take().text, test::ordered_json_text(test::tree_of<OrderedJson>(in_order)));
}

TEST(JsonText, ExtraMembersJoinTheRecordAsIfSetAfterIt) {
  Inner inner{"x", 7};
  const DeclaredInner declared_inner{inner};
  for (ExtraMembers extras :
       {ExtraMembers{{"aaa", 1}, {"zzz", 2}}, ExtraMembers{{"count", 9}, {"m", 3}}, ExtraMembers{{"label", 5}}}) {
    Json tree = test::tree_of<Json>(inner);
    OrderedJson ordered = test::tree_of<OrderedJson>(declared_inner);
    // In the sorted tree, assignment places a new key in order and overwrites an existing one. In
    // the ordered tree an existing key keeps its place with the new value, and a new key goes to
    // the end. For example, count 9 and m 3 over DeclaredInner{"x",7} give label "x", count 9, m
    // 3.
    for (const auto& [key, value] : extras) {
      tree[std::string(key)] = value;
      ordered[std::string(key)] = value;
    }
    JsonTextWriter sorted;
    // The writer gets the same extras and must match both trees.
    write_record_text(inner, sorted, extras);
    EXPECT_EQ(sorted.take().text, to_json_text(tree));
    JsonTextWriter in_order;
    write_record_text(declared_inner, in_order, extras);
    EXPECT_EQ(in_order.take().text, test::ordered_json_text(ordered));
  }
}

TEST(JsonText, StudentRowsAreTheStudentWithBalanceAndActiveEnrollments) {
  store::StudentSummary full{{"s-1", 1001, "سارة \"الصغيرة\"", "0912345678", "0923456789", "ولي", "0934567890",
                              "female", "active", "2025-01-02T03:04:05.000Z"},
                             core::Dirhams(50'000),
                             core::Dirhams(10'000),
                             core::Dirhams(2'000),
                             2};
  store::StudentSummary bare{{"s-2", 1002, "Omar", "0911111111", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              "inactive", "2025-01-03T00:00:00.000Z"},
                             core::kZeroDirhams,
                             core::kZeroDirhams,
                             core::Dirhams(7'500),
                             0};
  const std::vector<store::StudentSummary> rows = {full, bare};
  Json tree = Json::array();
  for (const store::StudentSummary& row : rows) {
    Json& json = tree.emplace_back(test::tree_of<Json>(row.student));
    // The balance the text carries is due_now minus credit.
    json["balance"] = row.due_now.value() - row.credit.value();
    json["active_enrollments"] = row.active_enrollments;
  }
  auto text = student_rows_text(rows);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, to_json_text(tree));

  auto empty = student_rows_text({});
  ASSERT_TRUE(empty);
  // No rows give an empty array.
  EXPECT_EQ(empty->text, "[]");

  store::StudentSummary overflowing = bare;
  // The lowest int64 minus one overflows the balance, and the whole call is refused rather than
  // writing part of the rows.
  overflowing.due_now = core::Dirhams(-9'223'372'036'854'775'807 - 1);
  overflowing.credit = core::Dirhams(1);
  auto refused = student_rows_text({full, overflowing});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message_ar, "money overflow");
}

TEST(JsonText, ReportTablesAreWrittenInTheirDeclaredOrder) {
  core::ReportTable table;
  table.kind = core::ReportKind::unpaid_months;
  table.title = "الأشهر غير المدفوعة";
  table.columns = {{"month", "الشهر", core::ColumnKind::text}, {"amount", "الرسوم", core::ColumnKind::money}};
  table.rows.push_back(core::ReportRow{{"month", std::string("يناير 2025")}, {"amount", std::int64_t{12'000}}});
  // Adds an empty cell and a negative amount, written in the row's own order.
  table.rows.push_back(core::ReportRow{{"month", core::ReportCell{}}, {"amount", std::int64_t{-1}}});
  table.notes = {"ملاحظة"};
  table.generated_at = "2025-02-01T00:00:00.000Z";
  for (bool with_optional : {false, true}) {
    // The first pass has subtitle and totals unset. The second sets them, and they stay set.
    if (with_optional) {
      table.subtitle = "حتى 2025-01-31";
      table.totals = core::ReportTotals{{"amount", 11'999}};
    }
    JsonTextWriter out;
    write_record_text(table, out);
    EXPECT_EQ(out.take().text, test::ordered_json_text(test::tree_of<OrderedJson>(table)));
  }
}

TEST(JsonText, EachRecordKeepsItsOwnOrderWithInlineMembersAndWords) {
  struct Case {
    bool late;
    std::string_view text;
  };
  for (const Case& c : {Case{false, R"({"b_key":"b","count":2,"label":"flat","nested":{"label":"in","count":1},)"
                                    R"("shade":"dark","state":"due"})"},
                        Case{true, R"({"b_key":"b","count":2,"label":"flat","nested":{"label":"in","count":1},)"
                                   R"("shade":"dark","state":"overdue"})"}}) {
    // nested keeps its declared label-then-count order, while Outer's keys, flat's inline ones
    // included, are sorted: b_key, count, label, nested, shade, state.
    Outer outer{DeclaredInner{{"in", 1}}, Inner{"flat", 2}, c.late, Shade::dark, "b"};
    JsonTextWriter out;
    write_record_text(outer, out);
    EXPECT_EQ(out.take().text, c.text);
    // The order-keeping tree of the same record gives the same text.
    EXPECT_EQ(test::ordered_json_text(test::tree_of<OrderedJson>(outer)), c.text);
  }
  static_assert(!readable<Outer>(), "a flag written as words and a written-only choice are not read");
}

}  // namespace
}  // namespace zuvo::app
