// The thin binding over the database engine that every store module uses: one connection with a
// cache of prepared statements, numbered parameters, and rows read by position into typed values
// with no conversion between types (a NULL where text is required is an error, not an empty text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zuvo::store {

// One bound parameter value (?1, ?2, ...).
class Param {
 public:
  Param(std::nullptr_t) : value_(nullptr) {}
  Param(std::int64_t v) : value_(v) {}
  Param(int v) : value_(static_cast<std::int64_t>(v)) {}
  Param(unsigned v) : value_(static_cast<std::int64_t>(v)) {}
  Param(bool v) : value_(static_cast<std::int64_t>(v ? 1 : 0)) {}
  Param(double v) : value_(v) {}
  Param(core::Dirhams v) : value_(v.value()) {}
  Param(core::BasisPoints v) : value_(v.value()) {}
  Param(std::string_view v) : value_(v) {}
  Param(const std::string& v) : value_(std::string_view(v)) {}
  Param(const char* v) : value_(std::string_view(v)) {}
  template <class T>
  Param(const std::optional<T>& v) : value_(nullptr) {
    if (v) value_ = Param(*v).value_;
  }
  // Binary data.
  struct Blob {
    std::string_view bytes;
  };
  Param(Blob v) : value_(v) {}

  using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string_view, Blob>;
  const Value& value() const { return value_; }

 private:
  Value value_;
};

// A value exactly as the engine stores it at one position of a row, for readers that judge the
// stored type themselves. The texts point into the statement and live until it steps again.
struct StoredCell {
  enum class Type { null, integer, real, text, blob };
  Type type = Type::null;
  std::string_view column_name;
  std::int64_t integer = 0;  // for integer
  std::string_view text;     // the bytes of a text
};
std::string_view stored_type_name(StoredCell::Type type);

// Reads the current row of a statement by position. The first column that cannot be read as the
// asked type is remembered as an error; the reading code returns it once the row is done.
class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}

  std::string text(int col);
  // The same text without a copy; valid until the row moves on.
  std::string_view text_view(int col);
  std::optional<std::string> opt_text(int col);
  std::int64_t i64(int col);
  std::optional<std::int64_t> opt_i64(int col);
  core::Dirhams dirhams(int col) { return core::Dirhams(i64(col)); }
  std::optional<core::Dirhams> opt_dirhams(int col) {
    auto value = opt_i64(col);
    return value ? std::optional<core::Dirhams>(core::Dirhams(*value)) : std::nullopt;
  }
  core::BasisPoints basis_points(int col) { return core::BasisPoints(i64(col)); }
  double f64(int col);  // REAL, or INTEGER widened
  bool flag(int col);   // INTEGER 0 or 1
  std::string blob(int col);
  bool is_null(int col);
  int column_count() const;
  // The stored value at `col`; none when the row has no such column.
  std::optional<StoredCell> stored(int col) const;
  // Ends the reading of the rows after this one with `error`, as a type error does.
  void stop(SqliteError error);

  const std::optional<SqliteError>& error() const { return error_; }

 private:
  bool expect(int col, int type, const char* wanted);
  sqlite3_stmt* stmt_;
  std::optional<SqliteError> error_;
};

class Connection {
 public:
  // Opens (creating when missing) read-write, with URI names, no connection mutex and extended
  // result codes.
  static StoreResult<Connection> open(const std::filesystem::path& file);

  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();

  sqlite3* raw() const { return db_; }

  // Runs a batch of statements without parameters.
  StoreResult<void> exec(std::string_view sql);
  // Runs one statement; returns the number of rows it changed.
  StoreResult<std::int64_t> execute(std::string_view sql, Params params = {});

  // Runs a query and hands each row to `read`, collecting what it returns.
  template <class F>
  auto query(std::string_view sql, Params params, F&& read) -> StoreResult<std::vector<std::invoke_result_t<F, Row&>>> {
    std::vector<std::invoke_result_t<F, Row&>> out;
    auto done = each_row(sql, params, [&](Row& row) { out.push_back(read(row)); });
    if (!done) return std::unexpected(done.error());
    return out;
  }

  // The first row only (none when the query gives no row).
  template <class F>
  auto query_one(std::string_view sql, Params params, F&& read)
      -> StoreResult<std::optional<std::invoke_result_t<F, Row&>>> {
    std::optional<std::invoke_result_t<F, Row&>> out;
    auto done = each_row(sql, params, [&](Row& row) {
      if (!out) out.emplace(read(row));
    });
    if (!done) return std::unexpected(done.error());
    return out;
  }

  // One required integer (count(*), max(...) with coalesce and the like).
  StoreResult<std::int64_t> query_int(std::string_view sql, Params params = {});
  // Column 0 of every row as text, in row order.
  StoreResult<std::vector<std::string>> query_text_list(std::string_view sql, Params params = {});

  // Calls `visit` for every row; stops at the first engine or type error.
  StoreResult<void> each_row(std::string_view sql, Params params, const std::function<void(Row&)>& visit);
  // The same, also stopping (without reading further) once `visit` answers false.
  StoreResult<void> each_row_while(std::string_view sql, Params params, const std::function<bool(Row&)>& visit);

  bool in_transaction() const;
  std::int64_t changes() const;
  // The engine error of the last failed call on this connection.
  SqliteError last_error(int rc) const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  StoreResult<sqlite3_stmt*> prepared(std::string_view sql);
  StoreResult<void> bind(sqlite3_stmt* stmt, Params params);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// An error the binding reports itself (no row where one was required, a type mismatch, ...).
SqliteError binding_error(std::string message);

}  // namespace zuvo::store
