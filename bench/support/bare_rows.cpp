// Catching a command's inserted rows and inserting them again bare.
#include "bench/support/bare_rows.h"

#include <string_view>

#include "bench/support/bench_app.h"

namespace zuvo::bench {
namespace {

// The rows that exist only because the write is journaled: they are the cost being compared.
bool journal_table(std::string_view table) {
  return table == "change_journal" || table == "activity_log" || table.starts_with("bench_bare_") ||
         table.starts_with("sqlite_");
}

std::string twin_of(const std::string& table) { return "bench_bare_" + table; }

}  // namespace

BareRows::~BareRows() {
  sqlite3_update_hook(db_, nullptr, nullptr);
  clear_rows();
}

void BareRows::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "?";
    sqlite3_free(message);
    fail("bare rows: " + text + " in " + sql);
  }
}

void BareRows::clear_rows() {
  for (RowValues& row : rows_) {
    for (sqlite3_value* value : row.values) sqlite3_value_free(value);
  }
  rows_.clear();
}

void BareRows::on_change(void* self, int op, const char* /*db*/, const char* table, sqlite3_int64 rowid) {
  if (op != SQLITE_INSERT || journal_table(table)) return;
  static_cast<BareRows*>(self)->caught_.push_back(Caught{table, rowid});
}

void BareRows::start() {
  caught_.clear();
  clear_rows();
  sqlite3_update_hook(db_, &BareRows::on_change, this);
}

void BareRows::stop() {
  sqlite3_update_hook(db_, nullptr, nullptr);
  for (const Caught& caught : caught_) {
    make_twin(caught.table);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT * FROM \"" + caught.table + "\" WHERE rowid = ?1";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail("bare rows: " + sql);
    sqlite3_bind_int64(stmt, 1, caught.rowid);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      RowValues row{caught.table, {}};
      for (int i = 0; i < sqlite3_column_count(stmt); ++i)
        row.values.push_back(sqlite3_value_dup(sqlite3_column_value(stmt, i)));
      rows_.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
  }
}

// Same columns and the same indexes (unique ones made plain, the primary key as an index), so
// that the bare insert maintains as many b-trees as the real one.
void BareRows::make_twin(const std::string& table) {
  if (!twins_.insert(table).second) return;
  const std::string twin = twin_of(table);
  exec("CREATE TABLE IF NOT EXISTS \"" + twin + "\" AS SELECT * FROM \"" + table + "\" WHERE 0");
  sqlite3_stmt* stmt = nullptr;
  const std::string list =
      "SELECT il.name, il.\"unique\", il.origin, il.partial, m.sql FROM pragma_index_list(?1) il "
      "LEFT JOIN sqlite_master m ON m.name = il.name";
  if (sqlite3_prepare_v2(db_, list.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail("bare rows: index list");
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> creates;
  int n = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // The indexed columns in order; a partial index keeps its WHERE clause from its own text.
    std::string columns;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db_, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", -1, &info, nullptr);
    sqlite3_bind_text(info, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(info) == SQLITE_ROW) {
      if (!columns.empty()) columns += ", ";
      columns += "\"" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(info, 0))) + "\"";
    }
    sqlite3_finalize(info);
    if (columns.empty()) continue;
    std::string where;
    if (sqlite3_column_int(stmt, 3) == 1 && sqlite3_column_type(stmt, 4) == SQLITE_TEXT) {
      std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 4));
      if (auto at = sql.rfind(" WHERE "); at != std::string::npos) where = sql.substr(at);
    }
    creates.push_back("CREATE INDEX IF NOT EXISTS \"" + twin + "_" + std::to_string(n++) + "\" ON \"" + twin + "\"(" +
                      columns + ")" + where);
  }
  sqlite3_finalize(stmt);
  for (const std::string& create : creates) exec(create);
}

double BareRows::insert_bare() {
  std::vector<sqlite3_stmt*> statements;
  for (const RowValues& row : rows_) {
    std::string sql = "INSERT INTO \"" + twin_of(row.table) + "\" VALUES (";
    for (std::size_t i = 0; i < row.values.size(); ++i) sql += i == 0 ? "?" : ", ?";
    sql += ")";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail("bare rows: " + sql);
    for (std::size_t i = 0; i < row.values.size(); ++i)
      sqlite3_bind_value(stmt, static_cast<int>(i + 1), row.values[i]);
    statements.push_back(stmt);
  }
  auto start = Clock::now();
  exec("BEGIN IMMEDIATE");
  for (sqlite3_stmt* stmt : statements) {
    if (sqlite3_step(stmt) != SQLITE_DONE) fail("bare rows: insert failed");
  }
  exec("COMMIT");
  const double took = ms_since(start);
  for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
  return took;
}

}  // namespace zuvo::bench
