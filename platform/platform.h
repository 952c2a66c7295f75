// What the program needs from the operating system: the window with its web view, the loopback
// bridge server, the clock and random source, key sealing, the fatal message box, printers, disk
// space and the file manager. platform/linux/ implements it; nothing outside platform/ includes
// GTK, WebKit, CUPS, OpenSSL or HTTP headers.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::platform {

// One file of the built page, as one Brotli stream, keyed by its path ("/index.html").
struct EmbeddedFile {
  std::string_view path;
  std::span<const unsigned char> brotli;
};

// Answers one bridge call exactly once, from any thread: ok = true resolves the page's call with
// `json`, ok = false rejects it with `json` (an error record, or a JSON string for the bridge's
// own refusals).
using Responder = std::function<void(bool ok, std::string json)>;

// One call from the page, after the shell checked its bridge key.
struct BridgeCall {
  std::string name;            // command name, bytes exactly as sent
  std::string args_json;       // the argument object as JSON text
  bool bytes_payload = false;  // the page sent raw bytes instead of a JSON object
  Responder respond;
};

struct ShellConfig {
  std::span<const EmbeddedFile> files;
  // Runs once on the command thread before any call is delivered; a failure inside it ends the
  // process itself (it never returns to the shell with an error).
  std::function<void()> startup_hook;
  // Takes a call; false means the name is unknown and the shell answers "Command {name} not found".
  std::function<bool(BridgeCall&&)> command_handler;
};

// The window: GTK + WebKitGTK, the page served on the zuvo://app/ scheme, the bridge as a script
// message handler. Makes the bridge key, builds the context on its own thread with an 8 MiB stack,
// builds the window, then runs the loop: the start-up hook first, then the page and its calls,
// all on the loop's thread. Returns the process exit code: 0 when the window closes (or on
// SIGINT/SIGTERM), 101 when the context or the window cannot be built.
int run_window(ShellConfig config);

// `--serve [--port N]`: the same page and bridge over HTTP on 127.0.0.1 only (port 0: any free
// one). Runs the start-up hook on the one dispatcher thread, then prints
// "zuvo: serving http://127.0.0.1:PORT/#key=KEY" once listening, the key percent-encoded: the page
// takes it from that address, and nothing served without it holds it. Returns the process exit code:
// 0 after SIGINT/SIGTERM, 101 when the port cannot be had.
int run_serve(ShellConfig config, std::uint16_t port);

// True when a graphical display can be opened.
bool display_available();

// --- services the core reaches through core::System ---

// Wall clock in Unix milliseconds (CLOCK_REALTIME); negative before 1970.
std::int64_t clock_ms();
// Fills `out` from the kernel's cryptographic random source.
void random_bytes(std::span<std::uint8_t> out);

// Seals a secret to this machine (AES-256-GCM under a key derived from /etc/machine-id), and
// opens such a sealed blob again. Errors carry the system's text.
std::expected<std::string, std::string> seal_to_machine(std::string_view secret);
std::expected<std::string, std::string> unseal_on_machine(std::string_view sealed);

// An error message box, right to left, when a display is present; waits until it is closed.
void show_error_box(std::string_view text, std::string_view caption);

// Printer names known to CUPS (local and connected), and the default one.
std::vector<std::string> printer_names();
std::optional<std::string> default_printer();

// Free bytes for an unprivileged user on the file system holding `path`.
std::optional<std::uint64_t> free_bytes(const std::filesystem::path& path);
// Identifier of the file system holding `path` (to tell whether two folders share a drive).
std::optional<std::uint64_t> filesystem_id(const std::filesystem::path& path);

// Shows a file or folder in the desktop's file manager, selected: the file manager's D-Bus call
// org.freedesktop.FileManager1.ShowItems on the session bus, else `xdg-open` on the folder (the
// folder itself, or a file's folder), started without a shell and without waiting. The error is
// the system's text when neither could be started.
std::expected<void, std::string> show_in_file_manager(const std::filesystem::path& target);

// The user's documents folder: $USERPROFILE/Documents when USERPROFILE is set, else the XDG
// documents folder or ~/Documents; none when that profile folder ($USERPROFILE, else $HOME) is
// not an existing directory.
std::optional<std::filesystem::path> documents_dir();

}  // namespace zuvo::platform
