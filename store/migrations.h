// The schema's migration steps, compiled into the program, and their runner: the schema
// version of a database is the highest step recorded in `schema_migrations`; each pending step
// runs in its own transaction, in order, and is recorded with the start's timestamp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct MigrationStep {
  std::string_view name;
  std::string_view sql;
  std::uint32_t version = 0;
  bool foreign_keys_off = false;  // enforcement off around the step; the step must keep every key
};

// The highest step version: the schema this program writes.
inline constexpr std::uint32_t kSchemaVersion = 18;

// foundation, academic_billing, catalog, prefs, instructor_pay, staff_salaries, finance, credit, users,
// ledger_lookups, day_lookups, open_dues, student_credit, billed_through, student_search, report_lookups,
// open_dues_charges, student_search_guard.
std::span<const MigrationStep> migration_steps();

// The embedded scripts of store/migrations/*.sql in file-name order (generated at build time).
std::span<const std::string_view> migration_scripts();

// Creates `schema_migrations` when missing and gives the highest recorded version (0 when none).
StoreResult<std::uint32_t> current_schema_version(Connection& conn);

// Applies one step in its own transaction and records it; rolled back whole on failure. A failing
// script or foreign-key check is a `Migration` error naming the step.
StoreResult<void> apply_migration(Connection& conn, const MigrationStep& step, std::string_view applied_at);

// Applies every step above `found`, in order. Gives the version of the last step applied, or
// `found` when none was pending. Steps applied before a failing one stay applied.
StoreResult<std::uint32_t> run_pending_migrations(Connection& conn, std::uint32_t found, std::string_view applied_at,
                                                  std::span<const MigrationStep> steps = migration_steps());

}  // namespace zuvo::store
