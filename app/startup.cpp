// The steps of the start-up hook, in order; the first failure ends the start.
#include "app/startup.h"

#include <memory>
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
#include "store/database.h"
#include "store/migrations.h"
#include "store/wal_checkpoints.h"

namespace zuvo::app {
namespace {

// The description of a clock that reads before 1970, as the fatal message shows it.
constexpr std::string_view kClockBefore1970 = "second time provided was later than self";

std::expected<void, StartupFailure> store_failure(store::StoreError error) { return std::unexpected(std::move(error)); }

}  // namespace

std::expected<void, StartupFailure> start_store(Shell& shell, const StartupOptions& options) {
  // 1. The data folder, with every missing parent.
  const std::filesystem::path data_dir = store::default_data_dir();
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return std::unexpected(SystemFailure{ec.message()});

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
  // The WAL's checkpoints leave the path of the jobs and the calls from here on. Without a second
  // connection the engine's automatic checkpoint simply stays.
  if (auto checkpointer = store::WalCheckpointer::attach(data_dir, store.conn); checkpointer) {
    shell.spawn([&shell, checkpointer = std::move(*checkpointer)] {
      checkpointer->run([&shell](std::chrono::milliseconds wait) { return shell.wait_for_ms(wait.count()); });
    });
  }

  // 9 to 11. The catch-up jobs, each with the business date read just before it.
  for (const StartupJob& job : options.jobs) {
    if (auto ran = job.run(store, core::business_today()); !ran) return store_failure(ran.error());
  }

  // 12. The application state; 13. the hourly task.
  shell.manage(std::make_unique<AppState>(data_dir, std::move(store), *schema_version));
  spawn_hourly_accrual(shell);
  return {};
}

void open_store(Shell& shell) {
  auto started = start_store(shell);
  if (!started) fatal_startup_exit(startup_failure_text(started.error(), store::default_data_dir()));
}

}  // namespace zuvo::app
