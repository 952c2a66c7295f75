// The steps of the start-up hook, in order; the first failure ends the start.
#include "app/startup.h"

#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/app_state.h"
#include "app/dispatch/command_error.h"
#include "app/hourly.h"
#include "app/safety.h"
#include "app/shell.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/system.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/store.h"
#include "store/wal_checkpoints.h"

namespace zuvo::app {
namespace {

// The description of a clock that reads before 1970, as the fatal message shows it.
constexpr std::string_view kClockBefore1970 = "second time provided was later than self";

std::expected<void, StartupFailure> store_failure(store::StoreError error) { return std::unexpected(std::move(error)); }

bool is_there(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool has_content(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && size > 0;
}

// What a first start makes, noted before it begins, so that a first start that fails (a full
// disk, say) can take it all away again: the next start then begins afresh, and no empty
// database is left to look like a centre whose data cannot be opened.
struct FirstStart {
  bool folder_made = false;
  bool key_made = false;
};

std::optional<FirstStart> note_first_start(const std::filesystem::path& data_dir) {
  const std::filesystem::path database = data_dir / store::kDatabaseFileName;
  std::filesystem::path wal = database;
  wal += "-wal";
  if (has_content(database) || has_content(wal)) return std::nullopt;
  return FirstStart{!is_there(data_dir), !is_there(data_dir / store::kKeyFileName)};
}

void remove_first_start(const std::filesystem::path& data_dir, const FirstStart& first) {
  std::error_code ignored;
  for (std::string_view suffix : {"", "-wal", "-shm", "-journal"}) {
    std::filesystem::path file = data_dir / store::kDatabaseFileName;
    file += suffix;
    std::filesystem::remove(file, ignored);
  }
  if (first.key_made) std::filesystem::remove(data_dir / store::kKeyFileName, ignored);
  if (first.folder_made) std::filesystem::remove(data_dir, ignored);  // only while empty
}

std::expected<void, StartupFailure> run_start(Shell& shell, const StartupOptions& options,
                                              const std::filesystem::path& data_dir) {
  // 1. The data folder, with every missing parent.
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return std::unexpected(system_failure(ec));

  // 2. The keyed, checked and configured connection.
  auto conn = store::open_database(data_dir);
  if (!conn) return store_failure(conn.error());

  // 3. One timestamp names the safety copy and stamps the migrations and the device row.
  const std::int64_t clock = core::system().clock_ms();
  if (clock < 0) return std::unexpected(SystemFailure{std::string(kClockBefore1970)});
  const std::string started_at = core::format_timestamp(clock);

  // 4. A safety copy before an older schema is upgraded.
  auto copy = take_safety_copy(*conn, data_dir, started_at);
  if (!copy) return std::unexpected(copy.error());
  if (*copy) log_line("safety copy before upgrade: " + (*copy)->string());

  // 5. A newer schema than this program's is left untouched.
  auto found = store::current_schema_version(*conn);
  if (!found) return store_failure(found.error());
  if (*found > store::kSchemaVersion) {
    return store_failure(store::StoreError::newer_schema(*found, store::kSchemaVersion));
  }

  // 6. The pending migrations.
  auto schema_version = store::run_pending_migrations(*conn, *found, started_at);
  if (!schema_version) return store_failure(schema_version.error());

  // 7. This device, once per installation.
  if (auto device = store::register_device(*conn, started_at); !device) return store_failure(device.error());

  // 8. The Store; from here on the jobs use it exactly as commands do.
  store::Store store{std::string(store::kDeviceSeries), std::move(*conn), 0, 0};
  // The WAL's checkpoints leave the path of the jobs and the calls from here on. The Store owns
  // the checkpointer: a start that fails below closes it with the connection, before the folder
  // of a first start is taken away.
  if (auto checkpointer = store::WalCheckpointer::attach(data_dir, store.conn, log_line); checkpointer) {
    store.checkpointer = std::move(*checkpointer);
  } else {
    log_line("the WAL checkpointer did not start (" + checkpointer.error().display() +
             "); the engine's automatic checkpoint inside commits stays on");
  }

  // 9 to 11. The catch-up jobs, each with the business date read just before it.
  if (auto ran = run_startup_jobs(store, options.jobs); !ran) return store_failure(ran.error());

  // 12. The application state; 13. the hourly task.
  shell.manage(std::make_unique<AppState>(data_dir, std::move(store), *schema_version));
  spawn_hourly_accrual(shell);
  return {};
}

}  // namespace

std::expected<void, StartupFailure> start_store(Shell& shell, const StartupOptions& options) {
  const std::filesystem::path data_dir = store::default_data_dir();
  const std::optional<FirstStart> first = note_first_start(data_dir);
  auto started = run_start(shell, options, data_dir);  // the connection is closed when it returns
  if (!started && first) remove_first_start(data_dir, *first);
  return started;
}

void open_store(Shell& shell) {
  auto started = start_store(shell);
  if (!started) fatal_startup_exit(startup_failure_text(started.error(), store::default_data_dir()));
}

}  // namespace zuvo::app
