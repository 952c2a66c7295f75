// A start-up that cannot complete ends here: the failure becomes one Arabic text naming the data
// folder (cannot open, update failed, newer version, or the general text with the failure's own
// description), which goes to standard error and to a message box before the process exits 1.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "store/store_error.h"

namespace zuvo::app {

// The product's Arabic name: the caption of the message box.
inline constexpr std::string_view kProductName = "زُوفُو";

// A failure outside the store: a file-system error, the clock, the engine during a checkpoint.
struct SystemFailure {
  std::string text;
  bool disk_full = false;  // the file system had no space left for a write
};

// A file-system error as a failure, marked when it was the lack of space.
SystemFailure system_failure(const std::error_code& error);

using StartupFailure = std::variant<store::StoreError, SystemFailure>;

std::string startup_failure_text(const StartupFailure& failure, const std::filesystem::path& data_dir);

// "[zuvo] fatal: {text}" on standard error, the message box (skipped without a display), exit 1.
[[noreturn]] void fatal_startup_exit(std::string_view text);

}  // namespace zuvo::app
