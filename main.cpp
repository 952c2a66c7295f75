// Zuvo's entry: installs the machine seam, then hands the shell the start-up hook and the command
// handler that leads to the dispatcher, in the window or (with --serve) over loopback HTTP.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "app/commands/registry.h"
#include "app/dispatch/call.h"
#include "app/dispatch/dispatcher.h"
#include "app/shell.h"
#include "app/startup.h"
#include "core/system.h"
#include "platform/platform.h"
#include "wiring/platform_system.h"

namespace zuvo {
// The files this returns become config.files below, the set of page files the shell is given.
std::span<const platform::EmbeddedFile> embedded_web_files();  // generated from ui/dist
}

namespace {

// Without arguments the program opens the window, and the port stays 0 unless --port gives one.
struct Options {
  bool serve = false;
  long port = 0;
};

// Returns false on any argument other than the two options, so the caller prints the usage and
// exits.
bool parse_options(int argc, char** argv, Options& out) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--serve") {
      out.serve = true;
    } else if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      out.port = std::strtol(argv[++i], &end, 10);
      // The whole value must parse, so "80x" stops at 'x' and is refused; "-1" or "70000" fails
      // the range check.
      if (*end != '\0' || out.port < 0 || out.port > 65535) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fputs("usage: zuvo [--serve [--port N]]\n", stderr);
    return 2;
  }
  // Static storage keeps the installed object alive until the program exits.
  static zuvo::PlatformSystem machine;
  zuvo::core::install_system(machine);

  // Static, so the lambdas below can name the shell without capturing it.
  static zuvo::app::Shell shell;
  zuvo::platform::ShellConfig config;
  config.files = zuvo::embedded_web_files();
  config.startup_hook = [] { zuvo::app::open_store(shell); };
  config.command_handler = [](zuvo::platform::BridgeCall&& call) {
    zuvo::app::CallRecord record(std::move(call.name), call.args_json, call.bytes_payload, std::move(call.respond));
    return zuvo::app::dispatch_command(zuvo::app::command_table(), shell, std::move(record));
  };
  // The port was checked to lie in 0..65535, so this cast keeps its value exactly.
  if (options.serve) return zuvo::platform::run_serve(std::move(config), static_cast<std::uint16_t>(options.port));
  return zuvo::platform::run_window(std::move(config));
}
