// The start-up hook of the data layer, run once before any command: data folder, keyed database,
// safety copy, schema check and migrations, this device's row, the catch-up jobs, then the
// application state registered with the shell and the hourly task started. Any failure ends the
// process through the fatal start-up exit; `start_store` gives the failure instead, for tests.
#pragma once

#include <expected>
#include <span>

#include "app/fatal.h"
#include "app/startup_jobs.h"

namespace zuvo::app {

class Shell;

struct StartupOptions {
  std::span<const StartupJob> jobs = startup_jobs();
};

// Every step of the start; on success AppState is registered in `shell` and the hourly task runs.
std::expected<void, StartupFailure> start_store(Shell& shell, const StartupOptions& options = {});

// The hook the program installs: start_store, or the fatal start-up exit (exit code 1).
void open_store(Shell& shell);

}  // namespace zuvo::app
