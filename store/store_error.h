// StoreError: the one error type of the database layer and of every store operation. Only
// `Domain` carries text meant for the centre's staff; the other kinds are internal failures
// whose display text goes to the standard error stream.
#pragma once

#include <cerrno>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::store {

// An engine error as the binding reports it: result codes and the engine's (or binding's) text.
struct SqliteError {
  int primary = 0;   // primary result code (extended & 0xff)
  int extended = 0;  // extended result code
  std::string message;
  int system_errno = 0;  // the operating system's error behind an I/O failure, when the engine knows it
};

// What a `Domain` refusal says about the request: a broken rule, a record that does not exist,
// a clash with the schedule, an act the signed-in user's role may not do, or a day whose books are
// locked (or a cash box already closed for it). The command edge turns each into its error code.
enum class RefusalKind { rule, not_found, schedule_conflict, forbidden, period_locked };

class StoreError {
 public:
  enum class Kind { Sqlite, Key, WrongKeyOrCorrupt, Migration, NewerSchema, Domain, DiskFull };

  static StoreError sqlite(SqliteError error);
  static StoreError key(std::string text);
  // A file the store writes itself (the key file) found no space; `text` is the system's.
  static StoreError disk_full(std::string text);
  static StoreError wrong_key_or_corrupt();
  static StoreError migration(std::string text);
  static StoreError newer_schema(std::uint32_t found, std::uint32_t supported);
  // A refusal meant for the centre's staff; `field` names the input it is about, when one is.
  static StoreError domain(std::string text, std::optional<std::string> field = std::nullopt,
                           RefusalKind refusal = RefusalKind::rule);

  Kind kind() const { return kind_; }
  bool is_domain() const { return kind_ == Kind::Domain; }
  // No space was left for a write: the engine's "database or disk is full", an I/O failure the
  // system gave as no space or no quota, or a file of the store's own.
  bool is_disk_full() const;
  // The engine's own "integer overflow": a SUM, or a kept total's trigger, left 64 bits.
  bool is_engine_overflow() const;
  // The engine error of a `Sqlite` error (empty otherwise).
  const SqliteError& engine() const { return engine_; }
  // The text of `Key`, `Migration`, `Domain` and `DiskFull` errors.
  const std::string& text() const { return text_; }
  // The input a `Domain` refusal is about (none when no single input is at fault).
  const std::optional<std::string>& field() const { return field_; }
  RefusalKind refusal() const { return refusal_; }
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
  std::optional<std::string> field_;
  RefusalKind refusal_ = RefusalKind::rule;
  std::uint32_t found_ = 0;
  std::uint32_t supported_ = 0;
};

template <class T>
using StoreResult = std::expected<T, StoreError>;

// An engine "integer overflow" as the money overflow refusal of a sum; any other error unchanged.
StoreError money_overflow_or(StoreError error);

// True for the system's errors of a file system out of space (or of the user's quota).
constexpr bool is_no_space_errno(int error) { return error == ENOSPC || error == EDQUOT; }

// A business-rule refusal holding a copy of `message`.
inline StoreError domain_error(std::string_view message) { return StoreError::domain(std::string(message)); }
// A rule refusal about one input field.
inline StoreError field_error(std::string_view message, std::string_view field) {
  return StoreError::domain(std::string(message), std::string(field));
}
// The record a request names does not exist.
inline StoreError missing_record_error(std::string_view message) {
  return StoreError::domain(std::string(message), std::nullopt, RefusalKind::not_found);
}
// The day a write falls on is locked, or its cash box is already closed.
inline StoreError locked_day_error(std::string_view message) {
  return StoreError::domain(std::string(message), std::nullopt, RefusalKind::period_locked);
}

}  // namespace zuvo::store
