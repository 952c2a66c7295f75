// Catching a command's inserted rows and inserting them again bare.
#include "bench/support/bare_rows.h"

#include <map>
#include <string_view>

#include "bench/support/bench_app.h"

namespace zuvo::bench {
namespace {

// These prefixes name the two twins of a table. For example, a table "student" has the twins
// "bench_bare_student" and "bench_full_student".
constexpr std::string_view kEmptyTwinPrefix = "bench_bare_";
constexpr std::string_view kSameSizeTwinPrefix = "bench_full_";

// The rows that exist only because the write is journaled: they are the cost being compared.
bool journal_table(std::string_view table) {
  // Rows going into the twins themselves or into the engine's own sqlite_ tables are never caught
  // either, so only the command's own data rows are replayed.
  return table == "change_journal" || table == "activity_log" || table.starts_with(kEmptyTwinPrefix) ||
         table.starts_with(kSameSizeTwinPrefix) || table.starts_with("sqlite_");
}

// Builds a twin's name from a table name. For example, Twins::empty with "charge" gives
// "bench_bare_charge".
std::string twin_of(Twins twins, const std::string& table) {
  return std::string(twins == Twins::empty ? kEmptyTwinPrefix : kSameSizeTwinPrefix) + table;
}

// Wraps a name in double quotes so that it is used as an SQL identifier.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// The hook is removed before anything else, so the engine can no longer call on_change with this
// object after it is gone. Then the duplicated values are freed.
BareRows::~BareRows() {
  sqlite3_update_hook(db_, nullptr, nullptr);
  clear_rows();
}

// On any error, the engine's message, which must be released with sqlite3_free, is copied first;
// then fail ends the process.
void BareRows::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "?";
    sqlite3_free(message);
    fail("bare rows: " + text + " in " + sql);
  }
}

// Each value was made by sqlite3_value_dup in stop and is owned here, so it is freed with
// sqlite3_value_free.
void BareRows::clear_rows() {
  for (RowValues& row : rows_) {
    for (sqlite3_value* value : row.values) sqlite3_value_free(value);
  }
  rows_.clear();
}

// A static function so it can be registered as a C callback; self is the BareRows passed to
// sqlite3_update_hook. Only the table and rowid are kept, and the values are read later in stop,
// once the hook is off.
void BareRows::on_change(void* self, int op, const char* /*db*/, const char* table, sqlite3_int64 rowid) {
  // The hook also fires for updates and deletes; only inserts are kept.
  if (op != SQLITE_INSERT || journal_table(table)) return;
  static_cast<BareRows*>(self)->caught_.push_back(Caught{table, rowid});
}

// Clears the previous catch and its values, so one BareRows can catch more than once.
void BareRows::start() {
  caught_.clear();
  clear_rows();
  sqlite3_update_hook(db_, &BareRows::on_change, this);
}

void BareRows::stop() {
  // The hook is removed before make_twins runs, so the twins' own copies and index builds are not
  // caught as rows.
  sqlite3_update_hook(db_, nullptr, nullptr);
  std::map<std::string, std::vector<sqlite3_int64>> by_table;
  // Groups the rowids by table. The std::map makes the twins in table-name order, and each table
  // gets all of its caught rowids at once.
  for (const Caught& caught : caught_) by_table[caught.table].push_back(caught.rowid);
  for (const auto& [table, rowids] : by_table) make_twins(table, rowids);
  // Reads the rows in the order they were caught, so insert_bare replays them in the order the
  // command inserted them.
  for (const Caught& caught : caught_) {
    sqlite3_stmt* stmt = nullptr;
    // SELECT * gives the same column order as the twins, which were made with CREATE TABLE AS
    // SELECT * from the same table.
    const std::string sql = "SELECT * FROM " + quoted(caught.table) + " WHERE rowid = ?1";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail("bare rows: " + sql);
    sqlite3_bind_int64(stmt, 1, caught.rowid);
    // A caught row that no longer exists, for example one deleted later by the same command, finds
    // no row and is skipped.
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      RowValues row{caught.table, {}};
      // A column value is only valid until the statement moves on, so each value is duplicated to
      // outlive the finalize below.
      for (int i = 0; i < sqlite3_column_count(stmt); ++i)
        row.values.push_back(sqlite3_value_dup(sqlite3_column_value(stmt, i)));
      rows_.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
  }
}

// Looks for a table with exactly this name in sqlite_master; used to find twins left in the
// database by an earlier BareRows.
bool BareRows::table_exists(const std::string& name) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &stmt, nullptr) !=
      SQLITE_OK)
    fail("bare rows: table lookup");
  sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(stmt) == SQLITE_ROW;
  sqlite3_finalize(stmt);
  return found;
}

// Both twins of a table, made once per database (a BareRows lives for one call, the twins for the
// run). The same-size twin holds the table's rows as they were before this write: the rows just
// caught are left out, since they are inserted bare next. Its indexes are built after the copy.
void BareRows::make_twins(const std::string& table, const std::vector<sqlite3_int64>& caught_rowids) {
  // twins_ remembers tables already handled by this object; table_exists then covers twins made
  // earlier on the same database.
  if (!twins_.insert(table).second) return;
  const std::string empty = twin_of(Twins::empty, table);
  if (!table_exists(empty)) {
    // WHERE 0 copies the column names without copying any rows, and CREATE TABLE AS carries over
    // no constraints.
    exec("CREATE TABLE " + quoted(empty) + " AS SELECT * FROM " + quoted(table) + " WHERE 0");
    copy_indexes(table, empty);
  }
  const std::string same_size = twin_of(Twins::same_size, table);
  // An existing same-size twin is kept as it is and not refilled.
  if (table_exists(same_size)) return;
  exec("CREATE TABLE " + quoted(same_size) + " AS SELECT * FROM " + quoted(table) + " WHERE 0");
  // Builds a JSON array of the rowids to leave out. For example, rowids 7 and 9 give "[7,9]", and
  // no rowids give "[]", which leaves nothing out.
  std::string leave_out = "[";
  for (sqlite3_int64 rowid : caught_rowids) leave_out += (leave_out.size() > 1 ? "," : "") + std::to_string(rowid);
  leave_out += "]";
  // json_each turns the bound array into rows whose value column holds each rowid, so the whole
  // list can be passed as a single parameter.
  const std::string copy = "INSERT INTO " + quoted(same_size) + " SELECT * FROM " + quoted(table) +
                           " WHERE rowid NOT IN (SELECT value FROM json_each(?1))";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, copy.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail("bare rows: " + copy);
  sqlite3_bind_text(stmt, 1, leave_out.c_str(), -1, SQLITE_TRANSIENT);
  const int copied = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  // The copy must run to SQLITE_DONE, or the run stops here.
  if (copied != SQLITE_DONE) fail("bare rows: copy of " + table + " failed");
  copy_indexes(table, same_size);
}

// Same indexes (unique ones made plain, the primary key as an index), so that the bare insert
// maintains as many b-trees as the real one.
void BareRows::copy_indexes(const std::string& table, const std::string& twin) {
  sqlite3_stmt* stmt = nullptr;
  // Lists each index's name, unique flag, origin and partial flag. The LEFT JOIN keeps indexes
  // that have no entry text in sqlite_master, such as the ones a primary key or a unique
  // constraint makes.
  const std::string list =
      "SELECT il.name, il.\"unique\", il.origin, il.partial, m.sql FROM pragma_index_list(?1) il "
      "LEFT JOIN sqlite_master m ON m.name = il.name";
  if (sqlite3_prepare_v2(db_, list.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail("bare rows: index list");
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> creates;
  // Numbers the twin's indexes in list order. For example, "bench_bare_student" gets
  // "bench_bare_student_0", "bench_bare_student_1" and so on.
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
      columns += quoted(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
    }
    sqlite3_finalize(info);
    // An index with no named columns is left out.
    if (columns.empty()) continue;
    std::string where;
    // Column 3 is the partial flag and column 4 is the index's own SQL text; only a partial index
    // that has text gets a WHERE clause.
    if (sqlite3_column_int(stmt, 3) == 1 && sqlite3_column_type(stmt, 4) == SQLITE_TEXT) {
      std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 4));
      // Takes the text from the last " WHERE ". For example, "CREATE INDEX x ON t(a) WHERE paid =
      // 0" gives " WHERE paid = 0".
      if (auto at = sql.rfind(" WHERE "); at != std::string::npos) where = sql.substr(at);
    }
    // The index is always created as plain CREATE INDEX, whatever the unique flag says. IF NOT
    // EXISTS lets a second call on the same twin pass.
    creates.push_back("CREATE INDEX IF NOT EXISTS " + quoted(twin + "_" + std::to_string(n++)) + " ON " + quoted(twin) +
                      "(" + columns + ")" + where);
  }
  sqlite3_finalize(stmt);
  for (const std::string& create : creates) exec(create);
}

// rows_ is kept after the call, so the same caught rows can be inserted into the empty twins and
// then into the same-size ones.
BareRows::Inserted BareRows::insert_bare(Twins twins, const ThreadWorkMeter& meter) {
  // All statements are prepared and bound before the clock starts, so only the engine's own work
  // from BEGIN to COMMIT is timed.
  std::vector<sqlite3_stmt*> statements;
  for (const RowValues& row : rows_) {
    std::string sql = "INSERT INTO " + quoted(twin_of(twins, row.table)) + " VALUES (";
    for (std::size_t i = 0; i < row.values.size(); ++i) sql += i == 0 ? "?" : ", ?";
    sql += ")";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail("bare rows: " + sql);
    for (std::size_t i = 0; i < row.values.size(); ++i)
      sqlite3_bind_value(stmt, static_cast<int>(i + 1), row.values[i]);
    statements.push_back(stmt);
  }
  // The thread's work is read before the wall clock starts and again after it stops, so both
  // measures cover the same span.
  const ThreadWork before = meter.now();
  auto start = Clock::now();
  exec("BEGIN IMMEDIATE");
  for (sqlite3_stmt* stmt : statements) {
    if (sqlite3_step(stmt) != SQLITE_DONE) fail("bare rows: insert failed");
  }
  exec("COMMIT");
  const double took = ms_since(start);
  const ThreadWork work = meter.now() - before;
  // The statements are finalized after the timing ends, so their cleanup is not counted.
  for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
  return {took, work};
}

}  // namespace zuvo::bench
