// report_export and open_path: the workbook read back by an independent reader (openpyxl) holds
// exactly the cells, formats and widths that report_run gives, right to left with the header
// frozen; files are named by title and local time, numbered when taken, and land in Documents or
// else in the data folder; open_path opens only what lies in an export folder, judged on
// canonical paths, and hands the file manager the resolved path.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/commands/reports/workbook.h"
#include "app/dispatch/json.h"
#include "core/export_names.h"
#include "tests/app/report_center.h"
#include "tests/support/test_system.h"

namespace zuvo::test {
namespace {

namespace fs = std::filesystem;

// The machine seam with the file manager replaced by a record of what it was asked to show.
class RecordingMachine : public PlatformSystem {
 public:
  std::int64_t clock_ms() override { return machine().clock_ms(); }
  std::expected<void, std::string> show_in_file_manager(const fs::path& target) override {
    shown.push_back(target);
    if (fail) return std::unexpected(std::string("no file manager"));
    return {};
  }
  std::vector<fs::path> shown;
  bool fail = false;
};

class ReportExport : public testing::Test {
 protected:
  void SetUp() override {
    profile = c.app.program_data() / "profile";
    ::setenv("USERPROFILE", profile.c_str(), 1);
    core::install_system(recorder);
  }
  void TearDown() override { core::install_system(machine()); }

  Reply export_report(std::string_view kind, const Json& params = Json::object()) {
    return c.call("report_export", {{"kind", kind}, {"params", params}});
  }
  fs::path exported(std::string_view kind, const Json& params = Json::object()) {
    Reply reply = export_report(kind, params);
    EXPECT_TRUE(reply.ok) << reply;
    return reply.json.value("path", "");
  }
  fs::path data_exports() { return c.app.data_dir() / "exports"; }
  fs::path documents_exports() { return profile / "Documents" / "Zuvo Exports"; }

  ReportCenter c{"2025-03-15"};
  fs::path profile;
  RecordingMachine recorder;
};

// openpyxl's view of the workbooks, one JSON object per file.
Json read_back(const std::vector<fs::path>& files) {
  std::string command = "/usr/bin/python3 " ZUVO_SOURCE_DIR "/tests/support/read_workbook.py";
  for (const fs::path& file : files) command += " '" + file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return Json();
  std::string out;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, got);
  Json parsed = Json::parse(out, nullptr, false);
  if (parsed.is_discarded()) ADD_FAILURE() << "the workbook reader failed (is python3-openpyxl installed?): " << out;
  return parsed;
}

struct ExpectedCell {
  Json value;  // null: the cell holds no value
  std::string format = "General";
  bool bold = false, italic = false;
  std::optional<std::string> top, bottom;
};

// What the sheet must hold for a table as report_run gives it, cell by cell.
std::map<std::pair<int, int>, ExpectedCell> expected_cells(const Json& table) {
  std::map<std::pair<int, int>, ExpectedCell> cells;
  cells[{0, 0}] = {table["title"], "General", true};
  int row = 1;
  if (table.contains("subtitle")) cells[{row++, 0}] = {table["subtitle"]};
  cells[{row, 0}] = {Json(core::created_at_line(table["generated_at"].get<std::string>())), "General", false, true};
  const int header = row + 2;
  const Json& columns = table["columns"];
  for (std::size_t i = 0; i < columns.size(); ++i) {
    cells[{header, static_cast<int>(i)}] = {columns[i]["label"], "General", true, false, std::nullopt, "thin"};
  }
  row = header + 1;
  for (const Json& values : table["rows"]) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Json& value = values[columns[i]["key"].get<std::string>()];
      if (value.is_null()) continue;
      const std::string kind = columns[i]["kind"];
      if (value.is_string()) {
        cells[{row, static_cast<int>(i)}] = {value};
      } else {
        const std::string format = kind == "money" ? "#,##0.000" : kind == "percent" ? "0.00%" : "#,##0";
        cells[{row, static_cast<int>(i)}] = {value, format};
      }
    }
    ++row;
  }
  if (table.contains("totals")) {
    cells[{row, 0}] = {Json("المجموع"), "General", true, false, "thin"};
    for (std::size_t i = 1; i < columns.size(); ++i) {
      const std::string key = columns[i]["key"];
      if (!table["totals"].contains(key)) {
        cells[{row, static_cast<int>(i)}] = {Json(), "General", true, false, "thin"};
      } else {
        const std::string format = columns[i]["kind"] == "money" ? "#,##0.000" : "#,##0";
        cells[{row, static_cast<int>(i)}] = {table["totals"][key], format, true, false, "thin"};
      }
    }
    ++row;
  }
  ++row;
  for (const Json& note : table["notes"]) cells[{row++, 0}] = {note, "General", false, true};
  return cells;
}

// A number as written is the report's whole number scaled by its format.
bool same_value(const Json& written, const Json& wanted, const std::string& format) {
  if (wanted.is_null()) return written.is_null();
  if (wanted.is_string()) return written == wanted;
  if (!written.is_number()) return false;
  const double scale = format == "#,##0.000" ? 1000.0 : format == "0.00%" ? 10000.0 : 1.0;
  return std::llround(written.get<double>() * scale) == wanted.get<std::int64_t>();
}

void expect_workbook_matches(const Json& book, const Json& table) {
  SCOPED_TRACE(table["kind"].get<std::string>());
  EXPECT_EQ(book["sheets"], Json::array({"التقرير"}));
  EXPECT_TRUE(book["right_to_left"].get<bool>());
  EXPECT_EQ(book["frozen"], table.contains("subtitle") ? "A6" : "A5");
  const Json& columns = table["columns"];
  ASSERT_EQ(book["widths"].size(), columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    core::ColumnKind kind{};
    ASSERT_TRUE(core::parse_enum(columns[i]["kind"].get<std::string>(), kind));
    const std::string letter(1, static_cast<char>('A' + i));
    EXPECT_EQ(std::floor(book["widths"][letter].get<double>()), app::column_width(kind)) << letter;
  }
  auto wanted = expected_cells(table);
  std::set<std::pair<int, int>> seen;
  for (const Json& cell : book["cells"]) {
    const std::pair<int, int> at{cell["row"].get<int>(), cell["col"].get<int>()};
    seen.insert(at);
    auto expected = wanted.find(at);
    if (expected == wanted.end()) {
      ADD_FAILURE() << "unexpected cell " << cell;
      continue;
    }
    const ExpectedCell& e = expected->second;
    EXPECT_TRUE(same_value(cell["value"], e.value, e.format)) << cell << " wanted " << e.value;
    EXPECT_EQ(cell["format"], e.format) << cell;
    EXPECT_EQ(cell["bold"], e.bold) << cell;
    EXPECT_EQ(cell["italic"], e.italic) << cell;
    EXPECT_EQ(cell["top"].is_null() ? std::optional<std::string>() : std::optional(cell["top"].get<std::string>()),
              e.top)
        << cell;
    EXPECT_EQ(
        cell["bottom"].is_null() ? std::optional<std::string>() : std::optional(cell["bottom"].get<std::string>()),
        e.bottom)
        << cell;
    if (at == std::pair{0, 0}) {
      EXPECT_EQ(cell["size"], 14);
    }
  }
  EXPECT_EQ(seen.size(), wanted.size());
}

TEST_F(ReportExport, EveryKindReadsBackAsTheSameCellsFormatsAndWidths) {
  // Some business, so the sheets hold rows of every column kind.
  c.opening("cash-main", 500000, "2025-03-01");
  c.expense(1500, "2025-03-10");
  c.expense(123456, "2025-03-12", "ec-utilities");
  const std::string course = c.course("إنجليزي");
  const std::string teacher = c.instructor("سالم المدرّب", "0911111111", 2550);
  const std::string group = c.group(course, "الصباحية", "fixed", 200000, teacher, {{1, "10:00", "11:00", c.room("ق")}});
  // A name with the characters XML escapes, so they are seen to come back whole.
  const std::string pupil = c.student("أحمد & <علي> \"الصغير\"", "0912345678");
  store::EnrollIn in = c.enrollment(pupil, group);
  in.first_payment = store::FirstPaymentIn{core::Dirhams(150000), "cash", std::nullopt};
  c.enroll(in);

  std::vector<fs::path> files;
  std::vector<Json> tables;
  for (const auto& info : core::report_kinds()) {
    tables.push_back(c.report(info.name));
    files.push_back(exported(info.name));
  }
  Json books = read_back(files);
  ASSERT_TRUE(books.is_array());
  ASSERT_EQ(books.size(), tables.size());
  // The clock is pinned, so each export computed the very table report_run gave.
  for (std::size_t i = 0; i < tables.size(); ++i) expect_workbook_matches(books[i], tables[i]);
}

// A table as report_run writes it, made into the table the workbook writer takes.
core::ReportTable table_from(const Json& json) {
  core::ReportTable table;
  table.title = json["title"];
  table.generated_at = json["generated_at"];
  for (const Json& column : json["columns"]) {
    core::ColumnKind kind{};
    EXPECT_TRUE(core::parse_enum(column["kind"].get<std::string>(), kind));
    table.columns.push_back({column["key"], column["label"], kind});
  }
  for (const Json& values : json["rows"]) {
    core::ReportRow& row = table.rows.emplace_back();
    for (const auto& [key, value] : values.items()) {
      if (value.is_string()) row.set(key, value.get<std::string>());
      if (value.is_number()) row.set(key, value.get<std::int64_t>());
      if (value.is_null()) row.set(key, std::monostate{});
    }
  }
  for (const Json& note : json["notes"]) table.notes.push_back(note);
  return table;
}

// Rows need not hold the same keys: a missing key, an extra one that moves the others along, a
// null, an empty row; each cell still lands under its own column.
TEST_F(ReportExport, RowsOfDifferentKeysKeepEachCellUnderItsColumn) {
  const Json table = {
      {"kind", "rows"},
      {"title", "صفوف"},
      {"generated_at", "2025-03-15T10:00:00.000Z"},
      {"columns",
       {{{"key", "b"}, {"label", "ب"}, {"kind", "text"}},
        {{"key", "amount"}, {"label", "المبلغ"}, {"kind", "money"}},
        {{"key", "count"}, {"label", "العدد"}, {"kind", "number"}}}},
      {"rows",
       {{{"amount", 1500}, {"b", "أ"}, {"count", 7}},
        {{"amount", 2}, {"count", 3}},
        {{"a", "قبل"}, {"amount", 4}, {"b", "ج"}, {"bb", "بعد"}, {"count", 5}},
        {{"count", 6}},
        Json::object(),
        {{"amount", nullptr}, {"b", "د"}, {"count", 8}},
        {{"amount", 9}, {"b", 10}, {"count", "نص"}}}},
      {"notes", Json::array()},
  };
  const fs::path file = c.app.data_dir() / "rows.xlsx";
  ASSERT_TRUE(app::export_report_xlsx(table_from(table), file).has_value());
  Json books = read_back({file});
  ASSERT_TRUE(books.is_array());
  ASSERT_EQ(books.size(), 1u);
  Json every_key = table;  // as report_run writes a row: a null under each column it lacks
  for (Json& values : every_key["rows"]) {
    for (const Json& column : table["columns"]) {
      if (!values.contains(column["key"])) values[column["key"].get<std::string>()] = nullptr;
    }
  }
  expect_workbook_matches(books[0], every_key);
}

// A text as a spreadsheet program shows it: each `_xHHHH_` of the sheet's XML as the character it
// stands for (how the workbook keeps control characters, which XML cannot hold).
std::string as_shown(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned code = 0;
    if (text.compare(i, 2, "_x") == 0 && i + 7 <= text.size() && text[i + 6] == '_' &&
        std::sscanf(text.substr(i + 2, 4).c_str(), "%4x", &code) == 1) {
      out += static_cast<char>(code);
      i += 7;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Texts that hold what XML gives a meaning to, control characters, tabs and line feeds come back
// whole wherever the sheet holds them: the title, a cell, a note.
TEST_F(ReportExport, TextsWithMarkupAndControlCharactersComeBackWhole) {
  const std::vector<std::string> texts = {
      "أحمد & <علي> \"الصغير\" 'ب'",
      "&amp; &lt;x&gt; ]]> <![CDATA[",
      "سطر\nسطر\tعمود",
      std::string("a\x01") + "b\x02" + "c\x1f" + "d\x0b\x0c\x0d" + "e",
      std::string("نص\x7f") + "بعده",
      "",
  };
  Json table = {{"kind", "texts"},
                {"title", texts[0]},
                {"generated_at", "2025-03-15T10:00:00.000Z"},
                {"columns", {{{"key", "text"}, {"label", texts[1]}, {"kind", "text"}}}},
                {"rows", Json::array()},
                {"notes", {texts[3]}}};
  for (const std::string& text : texts) table["rows"].push_back({{"text", text}});
  const fs::path file = c.app.data_dir() / "texts.xlsx";
  ASSERT_TRUE(app::export_report_xlsx(table_from(table), file).has_value());
  Json books = read_back({file});
  ASSERT_TRUE(books.is_array());
  ASSERT_EQ(books.size(), 1u);
  std::map<std::pair<int, int>, std::string> shown;
  for (const Json& cell : books[0]["cells"]) {
    if (cell["value"].is_string()) shown[{cell["row"].get<int>(), cell["col"].get<int>()}] = as_shown(cell["value"]);
  }
  EXPECT_EQ(shown[(std::pair{0, 0})], texts[0]);
  EXPECT_EQ(shown[(std::pair{3, 0})], texts[1]);  // the header
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;  // an empty text writes no cell
    EXPECT_EQ(shown[(std::pair{4 + static_cast<int>(i), 0})], texts[i]) << i;
  }
  EXPECT_EQ(shown[(std::pair{4 + static_cast<int>(texts.size()) + 1, 0})], texts[3]);  // the note
}

TEST_F(ReportExport, FilesAreNamedByTitleAndLocalTimeAndNeverOverwritten) {
  c.set_today("2025-03-15", 12, 7);  // 14:07 at the centre
  const std::string stem = "تقرير-تقرير-الخزينة-اليومي-2025-03-15-1407";
  // No profile folder: the data folder's exports is the only folder.
  EXPECT_EQ(exported("daily_cash"), data_exports() / (stem + ".xlsx"));
  EXPECT_EQ(exported("daily_cash"), data_exports() / (stem + "-2.xlsx"));
  EXPECT_EQ(exported("daily_cash"), data_exports() / (stem + "-3.xlsx"));

  fs::create_directories(profile);
  EXPECT_EQ(exported("daily_cash"), documents_exports() / (stem + ".xlsx"));
  fs::create_directories(documents_exports() / (stem + "-2.xlsx"));  // a folder takes a name too
  EXPECT_EQ(exported("daily_cash"), documents_exports() / (stem + "-3.xlsx"));
}

TEST_F(ReportExport, AFolderThatCannotBeMadeIsPassedOver) {
  fs::create_directories(profile);
  std::ofstream(profile / "Documents") << "a file where the folder would be";
  const fs::path path = exported("balances");
  EXPECT_EQ(path.parent_path(), data_exports());
  EXPECT_TRUE(fs::is_regular_file(path));

  // With no folder that takes the file, the export fails as internal and writes nothing.
  fs::remove_all(data_exports());
  std::ofstream(data_exports()) << "a file where the folder would be";
  Reply failed = export_report("balances");
  ASSERT_FALSE(failed.ok);
  EXPECT_EQ(failed.code(), "internal");
}

TEST_F(ReportExport, OpenPathShowsOnlyWhatLiesInAnExportFolder) {
  fs::create_directories(profile);
  const fs::path in_documents = exported("daily_cash");
  fs::create_directories(data_exports());
  const fs::path in_data = data_exports() / "old.xlsx";
  std::ofstream(in_data) << "x";
  const fs::path sibling = c.app.data_dir() / "exports-old";
  fs::create_directories(sibling);
  std::ofstream(sibling / "a.xlsx") << "x";
  fs::create_symlink(in_documents, c.app.program_data() / "link.xlsx");
  fs::create_symlink(c.app.data_dir(), c.app.program_data() / "data-link");
  fs::create_symlink(c.app.data_dir() / "zuvo.db", data_exports() / "way-out.xlsx");

  struct Case {
    fs::path path;
    std::optional<fs::path> shown;  // none: refused
  };
  const Case cases[] = {
      {in_documents, fs::canonical(in_documents)},
      {in_data, fs::canonical(in_data)},
      {data_exports(), fs::canonical(data_exports())},
      {c.app.program_data() / "link.xlsx", fs::canonical(in_documents)},
      {c.app.program_data() / "data-link" / "exports" / "old.xlsx", fs::canonical(in_data)},
      {data_exports() / ".." / "exports" / "old.xlsx", fs::canonical(in_data)},
      {sibling / "a.xlsx", std::nullopt},
      {sibling, std::nullopt},
      {data_exports() / "missing.xlsx", std::nullopt},
      {data_exports() / ".." / "zuvo.db", std::nullopt},
      {data_exports() / "way-out.xlsx", std::nullopt},  // a link inside that leads out
      {"", std::nullopt},
      {"/etc/passwd", std::nullopt},
  };
  for (const Case& test : cases) {
    recorder.shown.clear();
    Reply reply = c.call("open_path", {{"path", test.path.string()}});
    if (test.shown) {
      EXPECT_TRUE(reply.ok) << test.path << " " << reply;
      EXPECT_TRUE(reply.json.is_null()) << reply;
      EXPECT_EQ(recorder.shown, std::vector<fs::path>{*test.shown}) << test.path;
    } else {
      EXPECT_EQ(reply.code(), "forbidden") << test.path << " " << reply;
      EXPECT_EQ(reply.message(), "يمكن فتح ملفات التصدير فقط.") << test.path;
      EXPECT_TRUE(recorder.shown.empty()) << test.path;
    }
  }

  // A path holding a NUL (or any control character) is refused as every other text is: nothing
  // after the NUL is ever resolved.
  for (std::string path : {in_data.string() + std::string(1, '\0') + "/../../zuvo.db", in_data.string() + "\x01"}) {
    recorder.shown.clear();
    expect_refusal(c.call("open_path", {{"path", path}}), "validation", "النص يحتوي على رموز تحكم غير مسموح بها.",
                   "path");
    EXPECT_TRUE(recorder.shown.empty());
  }

  recorder.fail = true;
  EXPECT_EQ(c.call("open_path", {{"path", in_data.string()}}).code(), "internal");

  const std::string desk = add_staff(c.app, "desk", core::Role::receptionist);
  sign_in_as(c.app, desk);
  recorder.shown.clear();
  Reply refused = c.call("open_path", {{"path", in_data.string()}});
  EXPECT_EQ(refused.code(), "forbidden");
  EXPECT_EQ(refused.message(), "ليست لديك صلاحية: التصدير إلى Excel.");
  EXPECT_TRUE(recorder.shown.empty());
}

}  // namespace
}  // namespace zuvo::test
