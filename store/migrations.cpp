// The step list over the embedded scripts, the version read and the runner.
#include "store/migrations.h"
#include "store/connection.h"

#include <array>
#include <limits>
#include <string>

namespace zuvo::store {
namespace {

struct StepName {
  std::string_view name;
  std::uint32_t version;
  bool foreign_keys_off;
};

// The versions run 1 to 18 in ascending order, which run_pending_migrations relies on; only
// "users" runs with foreign-key enforcement off.
constexpr std::array<StepName, kSchemaVersion> kSteps = {{
    {"foundation", 1, false},
    {"academic_billing", 2, false},
    {"catalog", 3, false},
    {"prefs", 4, false},
    {"instructor_pay", 5, false},
    {"staff_salaries", 6, false},
    {"finance", 7, false},
    {"credit", 8, false},
    {"users", 9, true},
    {"ledger_lookups", 10, false},
    {"day_lookups", 11, false},
    {"open_dues", 12, false},
    {"student_credit", 13, false},
    {"billed_through", 14, false},
    {"student_search", 15, false},
    {"report_lookups", 16, false},
    {"open_dues_charges", 17, false},
    {"student_search_guard", 18, false},
}};

// For example "9 (users): ", the prefix of every Migration error message.
std::string step_label(const MigrationStep& step) {
  return std::to_string(step.version) + " (" + std::string(step.name) + "): ";
}

// Rolls back only while a transaction is still open; the rollback's own result is ignored.
void roll_back_if_open(Connection& conn) {
  if (conn.in_transaction()) (void)conn.exec("ROLLBACK");
}

// The caller must already have begun a transaction; on success it ends with the COMMIT.
StoreResult<void> apply_in_open_transaction(Connection& conn, const MigrationStep& step, std::string_view applied_at) {
  if (step.sql.empty()) return std::unexpected(StoreError::migration(step_label(step) + "the step has no script"));
  if (auto ran = conn.exec(step.sql); !ran) {
    return std::unexpected(StoreError::migration(step_label(step) + ran.error().engine().message));
  }
  if (step.foreign_keys_off) {
    auto lost = conn.query_int("SELECT count(*) FROM pragma_foreign_key_check");
    if (!lost) return std::unexpected(lost.error());
    if (*lost > 0) {
      return std::unexpected(
          StoreError::migration(step_label(step) + std::to_string(*lost) + " rows lost their foreign key"));
    }
  }
  // The record is written inside the step's transaction, so a step and its record commit or roll
  // back together.
  auto recorded = conn.execute("INSERT INTO schema_migrations(version, name, applied_at) VALUES (?1, ?2, ?3)",
                               {step.version, step.name, applied_at});
  if (!recorded) return std::unexpected(recorded.error());
  return conn.exec("COMMIT");
}

StoreResult<void> ensure_migrations_table(Connection& conn) {
  return conn.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT "
      "NOT NULL);");
}

}  // namespace

std::span<const MigrationStep> migration_steps() {
  // Built once; script i pairs with step i, which holds because the scripts come in file-name
  // order.
  static const std::array<MigrationStep, kSchemaVersion> steps = [] {
    std::array<MigrationStep, kSchemaVersion> out{};
    std::span<const std::string_view> scripts = migration_scripts();
    for (size_t i = 0; i < kSteps.size(); ++i) {
      // A missing script leaves the step empty, and applying it fails.
      out[i] = MigrationStep{kSteps[i].name, i < scripts.size() ? scripts[i] : std::string_view{}, kSteps[i].version,
                             kSteps[i].foreign_keys_off};
    }
    return out;
  }();
  return steps;
}

StoreResult<std::uint32_t> current_schema_version(Connection& conn) {
  if (auto made = ensure_migrations_table(conn); !made) return std::unexpected(made.error());
  // coalesce gives 0 on an empty table.
  auto version = conn.query_int("SELECT coalesce(max(version), 0) FROM schema_migrations");
  if (!version) return std::unexpected(version.error());
  // The range is checked before the cast, so a negative or oversized version cannot wrap.
  if (*version < 0 || *version > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(StoreError::sqlite(
        binding_error("schema version " + std::to_string(*version) + " does not fit an unsigned 32-bit number")));
  }
  return static_cast<std::uint32_t>(*version);
}

StoreResult<void> apply_migration(Connection& conn, const MigrationStep& step, std::string_view applied_at) {
  if (auto begun = conn.exec("BEGIN DEFERRED"); !begun) return begun;
  auto applied = apply_in_open_transaction(conn, step, applied_at);
  // A failure may leave the transaction open, and rolling it back undoes the script and its record
  // together.
  if (!applied) roll_back_if_open(conn);
  return applied;
}

StoreResult<std::uint32_t> run_pending_migrations(Connection& conn, std::uint32_t found, std::string_view applied_at,
                                                  std::span<const MigrationStep> steps) {
  if (auto made = ensure_migrations_table(conn); !made) return std::unexpected(made.error());
  std::uint32_t version = found;
  for (const MigrationStep& step : steps) {
    // Steps at or below the found version are skipped; version then tracks the last step applied.
    if (step.version <= found) continue;
    // Enforcement is read again before each step, so a step only switches it when it is on.
    auto enforcing = conn.query_int("PRAGMA foreign_keys");
    if (!enforcing) return std::unexpected(enforcing.error());
    // SQLite ignores a foreign_keys change inside a transaction, so it is switched here, outside
    // apply_migration's BEGIN.
    if (step.foreign_keys_off && *enforcing == 1) {
      if (auto off = conn.exec("PRAGMA foreign_keys = OFF;"); !off) return std::unexpected(off.error());
      auto applied = apply_migration(conn, step, applied_at);
      // Enforcement is restored even when the step failed; if restoring fails, that error is
      // returned instead of the step's.
      if (auto on = conn.exec("PRAGMA foreign_keys = ON;"); !on) return std::unexpected(on.error());
      if (!applied) return std::unexpected(applied.error());
    } else if (auto applied = apply_migration(conn, step, applied_at); !applied) {
      return std::unexpected(applied.error());
    }
    version = step.version;
  }
  return version;
}

}  // namespace zuvo::store
