// StoreError: the one error type of the database layer and of every store operation. Only
// `Domain` carries text meant for the centre's staff; the other kinds are internal failures
// whose display text goes to the standard error stream.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zuvo::store {

// An engine error as the binding reports it: result codes and the engine's (or binding's) text.
struct SqliteError {
  int primary = 0;   // primary result code (extended & 0xff)
  int extended = 0;  // extended result code
  std::string message;
};

class StoreError {
 public:
  enum class Kind { Sqlite, Key, WrongKeyOrCorrupt, Migration, NewerSchema, Domain };

  static StoreError sqlite(SqliteError error);
  static StoreError key(std::string text);
  static StoreError wrong_key_or_corrupt();
  static StoreError migration(std::string text);
  static StoreError newer_schema(std::uint32_t found, std::uint32_t supported);
  static StoreError domain(std::string text);

  Kind kind() const { return kind_; }
  bool is_domain() const { return kind_ == Kind::Domain; }
  // The engine error of a `Sqlite` error (empty otherwise).
  const SqliteError& engine() const { return engine_; }
  // The text of `Key`, `Migration` and `Domain` errors.
  const std::string& text() const { return text_; }
  std::uint32_t found() const { return found_; }
  std::uint32_t supported() const { return supported_; }

  // "database error: ...", "key error: ...", the Domain text alone, ...
  std::string display() const;
  // The kind's name with its data: "NewerSchema(12, 9)".
  std::string debug() const;

 private:
  Kind kind_ = Kind::Sqlite;
  SqliteError engine_;
  std::string text_;
  std::uint32_t found_ = 0;
  std::uint32_t supported_ = 0;
};

template <class T>
using StoreResult = std::expected<T, StoreError>;

// A business-rule refusal holding a copy of `message`.
inline StoreError domain_error(std::string_view message) { return StoreError::domain(std::string(message)); }

}  // namespace zuvo::store
