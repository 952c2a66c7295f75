// The engine binding: opening, prepared-statement cache, parameter binding and typed row reads.
#include "store/connection.h"

#include <sqlite3.h>

#include <utility>

namespace zuvo::store {
namespace {

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "integer";
    case SQLITE_FLOAT: return "real";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "blob";
    default: return "null";
  }
}

// A statement in use: a cached one is reset when released, a one-off one finalized.
class StatementUse {
 public:
  // Owned is true for a one-off statement, which is finalized when released; a cached statement is
  // instead reset and has its bindings cleared, so its next use starts from the first row with
  // every parameter NULL. Copying is deleted so each statement is released exactly once.
  StatementUse(sqlite3_stmt* stmt, bool owned) : stmt_(stmt), owned_(owned) {}
  StatementUse(const StatementUse&) = delete;
  ~StatementUse() {
    if (owned_) {
      sqlite3_finalize(stmt_);
    } else {
      // Resetting ends the statement's run, so it no longer reports busy and prepared() can hand
      // it out again.
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
  bool owned_;
};

}  // namespace

// Both the primary and the extended code are SQLITE_ERROR, so callers see the binding's own
// failures as a generic engine error carrying the given message.
SqliteError binding_error(std::string message) { return SqliteError{SQLITE_ERROR, SQLITE_ERROR, std::move(message)}; }

// ---------------------------------------------------------------- Row

bool Row::expect(int col, int type, const char* wanted) {
  // Once an error is recorded, every later read fails without replacing it, so the first bad
  // column is the one reported.
  if (error_) return false;
  if (col < 0 || col >= sqlite3_column_count(stmt_)) {
    error_ = binding_error("column index " + std::to_string(col) + " out of range");
    return false;
  }
  int found = sqlite3_column_type(stmt_, col);
  // No conversion between types: a NULL or INTEGER where text is asked records an error instead of
  // reading an empty or converted value.
  if (found == type) return true;
  error_ = binding_error("invalid column type " + std::string(type_name(found)) + " at index " + std::to_string(col) +
                         ", expected " + wanted);
  return false;
}

std::string Row::text(int col) { return std::string(text_view(col)); }

std::string_view Row::text_view(int col) {
  if (!expect(col, SQLITE_TEXT, "text")) return {};
  auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  // The text is fetched before its byte count, and the length comes from that count, so embedded
  // NUL bytes are kept.
  return std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Row::opt_text(int col) {
  // After an earlier error, is_null answers false and text() then returns empty, leaving the first
  // error in place.
  if (is_null(col)) return std::nullopt;
  return text(col);
}

std::int64_t Row::i64(int col) {
  if (!expect(col, SQLITE_INTEGER, "integer")) return 0;
  return sqlite3_column_int64(stmt_, col);
}

std::optional<std::int64_t> Row::opt_i64(int col) {
  if (is_null(col)) return std::nullopt;
  return i64(col);
}

double Row::f64(int col) {
  // An INTEGER is widened instead of rejected, e.g. a stored 5 reads as 5.0; any other case goes
  // through expect, which records a range or type error.
  if (!error_ && col >= 0 && col < sqlite3_column_count(stmt_) && sqlite3_column_type(stmt_, col) == SQLITE_INTEGER) {
    return static_cast<double>(sqlite3_column_int64(stmt_, col));
  }
  if (!expect(col, SQLITE_FLOAT, "real")) return 0;
  return sqlite3_column_double(stmt_, col);
}

bool Row::flag(int col) {
  std::int64_t v = i64(col);
  // A stored 2 records an error and reads as false. After an earlier error, i64 returns 0, so no
  // second error is recorded.
  if (!error_ && v != 0 && v != 1) {
    error_ = binding_error("invalid boolean value " + std::to_string(v) + " at index " + std::to_string(col));
  }
  return v == 1;
}

std::string Row::blob(int col) {
  if (!expect(col, SQLITE_BLOB, "blob")) return {};
  auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
  // A zero-length blob may come back as a null pointer, which is read as the empty string.
  return std::string(data == nullptr ? "" : data, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

bool Row::is_null(int col) {
  // Any stored type is acceptable here, so only the column index is checked, not the type.
  if (error_) return false;
  if (col < 0 || col >= sqlite3_column_count(stmt_)) {
    error_ = binding_error("column index " + std::to_string(col) + " out of range");
    return false;
  }
  return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

int Row::column_count() const { return sqlite3_column_count(stmt_); }

std::optional<StoredCell> Row::stored(int col) const {
  // Const and error-free: a missing column gives none instead of recording an error.
  if (col < 0 || col >= sqlite3_column_count(stmt_)) return std::nullopt;
  StoredCell cell;
  const char* name = sqlite3_column_name(stmt_, col);
  cell.column_name = name == nullptr ? std::string_view() : std::string_view(name);
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER:
      cell.type = StoredCell::Type::integer;
      cell.integer = sqlite3_column_int64(stmt_, col);
      break;
    // For real and blob, only the type is reported; their values are not placed in the cell.
    case SQLITE_FLOAT: cell.type = StoredCell::Type::real; break;
    case SQLITE_TEXT: {
      cell.type = StoredCell::Type::text;
      auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
      cell.text = std::string_view(data == nullptr ? "" : data, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
      break;
    }
    case SQLITE_BLOB: cell.type = StoredCell::Type::blob; break;
    default: cell.type = StoredCell::Type::null; break;
  }
  return cell;
}

void Row::stop(SqliteError error) {
  if (!error_) error_ = std::move(error);
}

std::string_view stored_type_name(StoredCell::Type type) {
  switch (type) {
    case StoredCell::Type::integer: return "integer";
    case StoredCell::Type::real: return "real";
    case StoredCell::Type::text: return "text";
    case StoredCell::Type::blob: return "blob";
    // The null case breaks to the shared return, so every enumerator, and any other value, ends in
    // a name.
    case StoredCell::Type::null: break;
  }
  return "null";
}

// ---------------------------------------------------------------- Connection

StoreResult<Connection> Connection::open(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The primary code is the low byte of the extended one. The open may still allocate a handle
    // on failure, so its message is used and the handle is closed.
    SqliteError error{rc & 0xff, rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
    sqlite3_close(db);
    return std::unexpected(StoreError::sqlite(std::move(error)));
  }
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The destructor finalizes this connection's statements and closes its handle, leaving db_
    // null and the cache empty, before the other's are taken.
    this->~Connection();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() {
  // Statements are finalized before the handle closes, so the close does not wait on statements
  // that are still open.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  cache_.clear();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

SqliteError Connection::last_error(int rc) const {
  const char* message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  int extended = db_ != nullptr ? sqlite3_extended_errcode(db_) : rc;
  // When the connection's recorded extended code has a different low byte from rc, it belongs to
  // some other failure, so rc itself is used as the extended code.
  if ((extended & 0xff) != (rc & 0xff)) extended = rc;
  return SqliteError{rc & 0xff, extended, message, db_ != nullptr ? sqlite3_system_errno(db_) : 0};
}

StoreResult<void> Connection::exec(std::string_view sql) {
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    SqliteError error = last_error(rc);
    // The message sqlite3_exec gives for the failing statement replaces the connection's, then is
    // freed.
    if (message != nullptr) error.message = message;
    sqlite3_free(message);
    return std::unexpected(StoreError::sqlite(std::move(error)));
  }
  return {};
}

StoreResult<sqlite3_stmt*> Connection::prepared(std::string_view sql) {
  std::string key(sql);
  // A cached statement is reused only when it is not mid-run; running the same SQL inside a visit
  // of that SQL prepares a fresh statement.
  if (auto it = cache_.find(key); it != cache_.end() && !sqlite3_stmt_busy(it->second)) {
    return it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(StoreError::sqlite(last_error(rc)));
  if (stmt == nullptr) return std::unexpected(StoreError::sqlite(binding_error("empty statement")));
  // The fresh statement is cached only if the SQL has no entry yet; otherwise it stays uncached
  // and its user finalizes it.
  if (!cache_.contains(key)) cache_.emplace(std::move(key), stmt);
  return stmt;
}

StoreResult<void> Connection::bind(sqlite3_stmt* stmt, Params params) {
  // Parameters are numbered from 1 in list order: {a, b} binds ?1 = a and ?2 = b.
  int index = 1;
  for (const Param& param : params) {
    int rc = std::visit(
        [&](const auto& v) -> int {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::nullptr_t>) {
            return sqlite3_bind_null(stmt, index);
          } else if constexpr (std::is_same_v<V, std::int64_t>) {
            return sqlite3_bind_int64(stmt, index, v);
          } else if constexpr (std::is_same_v<V, double>) {
            return sqlite3_bind_double(stmt, index, v);
          } else if constexpr (std::is_same_v<V, std::string_view>) {
            // SQLITE_TRANSIENT makes the engine copy the bytes, so the viewed text only has to
            // live through this call.
            return sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
          } else {
            return sqlite3_bind_blob64(stmt, index, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
          }
        },
        param.value());
    if (rc != SQLITE_OK) return std::unexpected(StoreError::sqlite(last_error(rc)));
    ++index;
  }
  return {};
}

StoreResult<void> Connection::each_row(std::string_view sql, Params params, const std::function<void(Row&)>& visit) {
  return each_row_while(sql, params, [&visit](Row& row) {
    visit(row);
    return true;
  });
}

StoreResult<void> Connection::each_row_while(std::string_view sql, Params params,
                                             const std::function<bool(Row&)>& visit) {
  auto stmt = prepared(sql);
  if (!stmt) return std::unexpected(stmt.error());
  // The statement counts as cached exactly when the cache entry for this SQL is this same pointer;
  // that decides whether it is reset or finalized on release.
  bool cached = cache_.contains(std::string(sql)) && cache_.at(std::string(sql)) == *stmt;
  StatementUse use(*stmt, !cached);
  if (auto bound = bind(use.get(), params); !bound) return bound;
  while (true) {
    int rc = sqlite3_step(use.get());
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return std::unexpected(StoreError::sqlite(last_error(rc)));
    Row row(use.get());
    const bool more = visit(row);
    // The row's error is checked after visit returns, so a type error or stop() ends reading even
    // when visit answered true.
    if (row.error()) return std::unexpected(StoreError::sqlite(*row.error()));
    if (!more) return {};
  }
}

StoreResult<std::int64_t> Connection::execute(std::string_view sql, Params params) {
  auto done = each_row(sql, params, [](Row&) {});
  if (!done) return std::unexpected(done.error());
  // This is the engine's count of rows changed by the most recent finished insert, update or
  // delete on this connection.
  return sqlite3_changes64(db_);
}

StoreResult<std::int64_t> Connection::query_int(std::string_view sql, Params params) {
  auto value = query_one(sql, params, [](Row& row) { return row.i64(0); });
  if (!value) return std::unexpected(value.error());
  // No row is an error. Extra rows are read but ignored, and a NULL in column 0 fails as a type
  // error.
  if (!*value) return std::unexpected(StoreError::sqlite(binding_error("query returned no rows")));
  return **value;
}

StoreResult<std::vector<std::string>> Connection::query_text_list(std::string_view sql, Params params) {
  // A NULL in column 0 of any row fails the whole list as a type error.
  return query(sql, params, [](Row& row) { return row.text(0); });
}

// A moved-from connection has no handle and reports false.
bool Connection::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

}  // namespace zuvo::store
