// Display and debug texts of StoreError.
#include "store/store_error.h"

#include <sqlite3.h>

#include "core/money.h"

namespace zuvo::store {

// Every factory starts from a default StoreError and sets only its kind and that kind's own data,
// so the other fields keep their defaults: text() of a Sqlite error is empty, and engine() of any
// other kind is a zeroed SqliteError.
StoreError StoreError::sqlite(SqliteError error) {
  StoreError e;
  e.kind_ = Kind::Sqlite;
  e.engine_ = std::move(error);
  return e;
}

StoreError StoreError::key(std::string text) {
  StoreError e;
  e.kind_ = Kind::Key;
  e.text_ = std::move(text);
  return e;
}

StoreError StoreError::disk_full(std::string text) {
  StoreError e;
  e.kind_ = Kind::DiskFull;
  e.text_ = std::move(text);
  return e;
}

bool StoreError::is_disk_full() const {
  if (kind_ == Kind::DiskFull) return true;
  if (kind_ != Kind::Sqlite) return false;
  // The primary code is compared, so any extended I/O code counts here once its system error is
  // ENOSPC or EDQUOT. The other kinds besides DiskFull never count, whatever their text says.
  return engine_.primary == SQLITE_FULL || (engine_.primary == SQLITE_IOERR && is_no_space_errno(engine_.system_errno));
}

// Matched on the engine's exact message text, so an overflow reported in other words is not
// recognised.
bool StoreError::is_engine_overflow() const { return kind_ == Kind::Sqlite && engine_.message == "integer overflow"; }

StoreError money_overflow_or(StoreError error) {
  // The overflow becomes a Domain refusal of kind rule with no field, so its text reaches staff;
  // every other error passes through unchanged.
  if (error.is_engine_overflow()) return StoreError::domain(std::string(core::kMoneyOverflowText));
  return error;
}

StoreError StoreError::wrong_key_or_corrupt() {
  StoreError e;
  e.kind_ = Kind::WrongKeyOrCorrupt;
  return e;
}

StoreError StoreError::migration(std::string text) {
  StoreError e;
  e.kind_ = Kind::Migration;
  e.text_ = std::move(text);
  return e;
}

StoreError StoreError::newer_schema(std::uint32_t found, std::uint32_t supported) {
  StoreError e;
  e.kind_ = Kind::NewerSchema;
  e.found_ = found;
  e.supported_ = supported;
  return e;
}

StoreError StoreError::domain(std::string text, std::optional<std::string> field, RefusalKind refusal) {
  StoreError e;
  e.kind_ = Kind::Domain;
  e.text_ = std::move(text);
  e.field_ = std::move(field);
  e.refusal_ = refusal;
  return e;
}

// Domain gives its text bare because it is already meant for staff; every internal kind gets a
// prefix naming the failure.
std::string StoreError::display() const {
  switch (kind_) {
    case Kind::Sqlite: return "database error: " + engine_.message;
    case Kind::Key: return "key error: " + text_;
    case Kind::WrongKeyOrCorrupt: return "the database key is wrong or the file is damaged";
    case Kind::Migration: return "migration failed: " + text_;
    case Kind::NewerSchema:
      return "the database (schema " + std::to_string(found_) + ") is newer than this version of Zuvo (schema " +
             std::to_string(supported_) + ")";
    case Kind::Domain: return text_;
    case Kind::DiskFull: return "disk full: " + text_;
  }
  // Reached only with a kind value outside the enum, since the switch covers all seven.
  return {};
}

std::string StoreError::debug() const {
  switch (kind_) {
    // Shows the extended result code, not the primary one, so the exact engine failure appears in
    // the debug text.
    case Kind::Sqlite: return "Sqlite(" + std::to_string(engine_.extended) + ", " + engine_.message + ")";
    case Kind::Key: return "Key(" + text_ + ")";
    case Kind::WrongKeyOrCorrupt: return "WrongKeyOrCorrupt";
    case Kind::Migration: return "Migration(" + text_ + ")";
    case Kind::NewerSchema: return "NewerSchema(" + std::to_string(found_) + ", " + std::to_string(supported_) + ")";
    case Kind::Domain: return "Domain(" + text_ + ")";
    case Kind::DiskFull: return "DiskFull(" + text_ + ")";
  }
  return {};
}

}  // namespace zuvo::store
