// The machine services of the platform layer on Linux: clock, random source, disk space, file
// systems, the documents folder, printers through CUPS, and showing a file in the file manager.
#include <cups/cups.h>
#include <gio/gio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zuvo::platform {

// Wall-clock time in milliseconds since 1970, so it moves when the system clock is set; for
// example tv_sec 1 and tv_nsec 999999999 give 1000 + 999 = 1999.
std::int64_t clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Floor division keeps instants before 1970 negative.
  std::int64_t ms = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
  return ms;
}

void random_bytes(std::span<std::uint8_t> out) {
  size_t filled = 0;
  // getrandom can return fewer bytes than asked, so the loop keeps filling from where the last
  // call stopped; an empty span makes no call at all.
  while (filled < out.size()) {
    ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::abort();  // no kernel random source: nothing safe can be made
    }
    filled += static_cast<size_t>(got);
  }
}

std::optional<std::uint64_t> free_bytes(const std::filesystem::path& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // Counts only blocks open to unprivileged users, times the fragment size: 1000 blocks of 4096
  // give 4096000 bytes.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::optional<std::uint64_t> filesystem_id(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  // The device number of the mounted file system, so two paths giving the same value are on the
  // same file system.
  return static_cast<std::uint64_t>(info.st_dev);
}

namespace {

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and one set to nothing both come back empty, and callers treat the two
  // alike.
  return value == nullptr ? std::string() : std::string(value);
}

// XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs ("$HOME/Documents" style values).
std::optional<std::filesystem::path> xdg_documents_dir(const std::string& home) {
  std::string config = env_or_empty("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  // A missing file fails the stream, so the loop reads nothing and the result is nullopt.
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
    // The line must start with the prefix and end with a quote; a line that matched the prefix is
    // never empty, so back() is defined.
    if (line.rfind(prefix, 0) != 0 || line.back() != '"') continue;
    // Strips the prefix and the closing quote: XDG_DOCUMENTS_DIR="$HOME/Docs" leaves $HOME/Docs.
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    // With home /home/u, $HOME/Docs becomes /home/u/Docs; $HOME is replaced only at the start.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // Only absolute values are taken; other matching lines are skipped, so a later line can still
    // match.
    if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> documents_dir() {
  auto is_directory = [](const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
  };
  // When USERPROFILE is set it alone decides: HOME is not consulted, even when USERPROFILE is not
  // a folder.
  std::string profile = env_or_empty("USERPROFILE");
  if (!profile.empty()) {
    if (!is_directory(profile)) return std::nullopt;
    return std::filesystem::path(profile) / "Documents";
  }
  std::string home = env_or_empty("HOME");
  if (!is_directory(home)) return std::nullopt;
  // The configured folder is returned without checking that it exists.
  if (auto xdg = xdg_documents_dir(home)) return *xdg;
  return std::filesystem::path(home) / "Documents";
}

std::vector<std::string> printer_names() {
  std::vector<std::string> names;
  cups_dest_t* dests = nullptr;
  // On failure the count is zero, so the loop does nothing and the free is harmless.
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; ++i) {
    // Named instances of a queue are skipped, so each queue is listed once.
    if (dests[i].instance == nullptr) names.emplace_back(dests[i].name);
  }
  cupsFreeDests(count, dests);
  return names;
}

std::optional<std::string> default_printer() {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::optional<std::string> found;
  // A null name asks for the default destination; its name is copied before the list it points
  // into is freed.
  if (cups_dest_t* dest = cupsGetDest(nullptr, nullptr, count, dests); dest != nullptr) found = dest->name;
  cupsFreeDests(count, dests);
  return found;
}

namespace {

// How long the file manager may take to answer ShowItems (it may have to be started first).
constexpr int kShowItemsTimeoutMs = 5000;

// Whether a session bus can be reached without GLib starting one of its own ("autolaunch").
bool session_bus_known() {
  if (!env_or_empty("DBUS_SESSION_BUS_ADDRESS").empty()) return true;
  std::string runtime = env_or_empty("XDG_RUNTIME_DIR");
  struct stat info {};
  // The per-user bus socket in the runtime folder, which must exist and be a socket.
  return !runtime.empty() && stat((runtime + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string take_message(GError* error) {
  // Takes ownership of the error and frees it; a missing error or message gives "unknown error".
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

// org.freedesktop.FileManager1.ShowItems([uri], "") on the session bus.
std::expected<void, std::string> show_items(const std::filesystem::path& target) {
  // Failing early here lets show_in_file_manager fall back to opening the folder.
  if (!session_bus_known()) return std::unexpected("no session bus");
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, &error);
  if (uri == nullptr) return std::unexpected(take_message(error));
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_free(uri);
    return std::unexpected(take_message(error));
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri);
  // Blocks until the file manager answers or the timeout runs out.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &error);
  g_free(uri);
  g_object_unref(bus);
  if (reply == nullptr) return std::unexpected(take_message(error));
  g_variant_unref(reply);
  return {};
}

// xdg-open on the folder, started with an argument list and not waited for (GLib reaps it).
std::expected<void, std::string> open_folder(const std::filesystem::path& target) {
  std::error_code ec;
  // A file, or a path that does not exist, opens its parent: /a/b.txt opens /a.
  const std::filesystem::path folder = std::filesystem::is_directory(target, ec) ? target : target.parent_path();
  std::string program = "xdg-open";
  std::string argument = folder.string();
  // The argument list points into the two strings, which outlive the spawn call.
  gchar* argv[] = {program.data(), argument.data(), nullptr};
  GError* error = nullptr;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, &error)) {
    return std::unexpected(take_message(error));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> show_in_file_manager(const std::filesystem::path& target) {
  // ShowItems comes first and xdg-open is the fallback; when both fail, both reasons are joined,
  // as in "ShowItems: no session bus; xdg-open: ...".
  auto shown = show_items(target);
  if (shown) return shown;
  auto opened = open_folder(target);
  if (opened) return opened;
  return std::unexpected("ShowItems: " + shown.error() + "; xdg-open: " + opened.error());
}

}  // namespace zuvo::platform
