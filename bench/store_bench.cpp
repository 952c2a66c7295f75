// The store's costs in one run: a journaled write transaction of N rows (exec_journaled, the
// activity row and the commit checks) beside the same N inserts done bare on the same SQLCipher
// connection, and the time of a first start (every migration) and of a second start. The same
// comparison for every write command on a large centre is center_bench's.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/shell.h"
#include "app/startup.h"
#include "bench/support/bench_app.h"
#include "bench/support/stats.h"
#include "core/clock.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/migrations.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "wiring/platform_system.h"

namespace {

using zuvo::bench::Clock;
using zuvo::bench::median;
using zuvo::bench::ms_since;

// Prints the failed step to stderr and ends the whole run with exit code 1, so no timing is
// printed from a half-built store.
void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "store_bench: %s failed\n", what);
    std::exit(1);
  }
}

// Shared by both transactions and never reset, so every inserted pref key is new across all
// warm-up and timed rounds. The "j" and "b" prefixes keep the journaled and bare keys apart.
int next_key = 0;

// The time covers everything from begin_write to the end of commit_write, so the journaling, the
// activity row and the commit's checks are all counted.
double journaled_tx(zuvo::store::Store& store, int rows) {
  using namespace zuvo::store;
  auto start = Clock::now();
  auto tx = begin_write(store, std::string("bench-user"));
  must(tx.has_value(), "begin_write");
  for (int i = 0; i < rows; ++i) {
    std::string key = "j" + std::to_string(next_key++);
    // The same INSERT as bare_tx, sent through exec_journaled with the table name, key, operation
    // and changed field, so the two timings differ only by what journaling adds.
    must(exec_journaled(*tx, "INSERT INTO pref(key, value, updated_at) VALUES (?1, ?2, ?3)",
                        {key, "\"value\"", tx->now_text()}, "pref", key, JournalOp::Insert, {{"value", "\"value\""}})
             .has_value(),
         "exec_journaled");
  }
  // A single activity row for the whole transaction, not one per row, so its share of the cost
  // shrinks as N grows.
  must(
      append_activity_log(*tx, activity::kPrefsUpdate, "pref", std::nullopt, activity::kSummaryPrefsUpdate).has_value(),
      "append_activity_log");
  must(commit_write(std::move(*tx)).has_value(), "commit_write");
  return ms_since(start);
}

// Uses the same connection and the same statement, with BEGIN IMMEDIATE and COMMIT written by
// hand, so no journal or activity row is written.
double bare_tx(zuvo::store::Store& store, int rows) {
  auto start = Clock::now();
  must(store.conn.exec("BEGIN IMMEDIATE").has_value(), "BEGIN");
  // A single timestamp for every row, taken inside the timed span; the journaled side asks the
  // transaction for its own timestamp on each row.
  std::string now = zuvo::core::format_timestamp(zuvo::core::now_ms());
  for (int i = 0; i < rows; ++i) {
    std::string key = "b" + std::to_string(next_key++);
    must(store.conn.execute("INSERT INTO pref(key, value, updated_at) VALUES (?1, ?2, ?3)", {key, "\"value\"", now})
             .has_value(),
         "insert");
  }
  must(store.conn.exec("COMMIT").has_value(), "COMMIT");
  return ms_since(start);
}

}  // namespace

// Measures two things: the first and second starts of the store, then journaled against bare write
// transactions on one open store.
int main() {
  // The real platform system, not a pinned clock, so timestamps and start-up see the actual
  // machine.
  static zuvo::PlatformSystem machine;
  zuvo::core::install_system(machine);
  // mkdtemp replaces the XXXXXX in place, which is why the buffer of a std::string is passed; the
  // resulting folder becomes ProgramData for start_store.
  std::string root = (std::filesystem::temp_directory_path() / "zuvo-bench-XXXXXX").string();
  must(::mkdtemp(root.data()) != nullptr, "mkdtemp");
  ::setenv("ProgramData", root.c_str(), 1);

  constexpr int kStarts = 5;
  std::vector<double> first, second;
  for (int i = 0; i < kStarts; ++i) {
    // Removing the Zuvo folder means each first start finds no database and runs every migration.
    std::filesystem::remove_all(std::filesystem::path(root) / "Zuvo");
    {
      // This inner scope destroys the first Shell before the second one starts, so the second
      // start opens the store the first one has just created.
      zuvo::app::Shell shell;
      auto start = Clock::now();
      must(zuvo::app::start_store(shell).has_value(), "first start");
      first.push_back(ms_since(start));
    }
    zuvo::app::Shell shell;
    auto start = Clock::now();
    must(zuvo::app::start_store(shell).has_value(), "second start");
    second.push_back(ms_since(start));
  }
  // kSchemaVersion is printed as the number of migrations a first start runs.
  std::printf("first start (%u migrations):   %8.2f ms (median of %d)\n", zuvo::store::kSchemaVersion, median(first),
              kStarts);
  std::printf("second start:                  %8.2f ms (median of %d)\n", median(second), kStarts);

  zuvo::app::Shell shell;
  must(zuvo::app::start_store(shell).has_value(), "start");
  // The db guard is held for the rest of main, so the transactions below use the Store directly
  // and no command runs in between.
  auto guard = shell.state()->db.lock();
  must(guard.has_value(), "db lock");
  zuvo::store::Store& store = **guard;

  std::printf("\nwrite transaction of N rows (median of 200, synchronous = FULL, WAL):\n");
  std::printf("%6s %14s %14s %8s\n", "N", "journaled ms", "bare ms", "ratio");
  for (int rows : {1, 10, 100}) {
    std::vector<double> journaled, bare;
    // Twenty untimed rounds of each kind go first. Journaled and bare are interleaved here and in
    // the timed loop, so any drift in the disk or the cache falls on both alike.
    for (int i = 0; i < 20; ++i) journaled_tx(store, rows), bare_tx(store, rows);  // warm up
    for (int i = 0; i < 200; ++i) {
      journaled.push_back(journaled_tx(store, rows));
      bare.push_back(bare_tx(store, rows));
    }
    // Medians of 200 each. The ratio is journaled over bare; for example, 0.6 ms against 0.4 ms
    // prints 1.50.
    double j = median(journaled), b = median(bare);
    std::printf("%6d %14.3f %14.3f %8.2f\n", rows, j, b, j / b);
  }
  // The lock is released before the temporary folder and its database are removed.
  guard->release();
  std::filesystem::remove_all(root);
  return 0;
}
