// The machine services of the platform layer on Linux: clock, random source, disk space, file
// systems, the documents folder, printers through CUPS, and showing a file in the file manager.
#include <cups/cups.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace zuvo::platform {

std::int64_t clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Floor division keeps instants before 1970 negative.
  std::int64_t ms = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
  return ms;
}

void random_bytes(std::span<std::uint8_t> out) {
  size_t filled = 0;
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
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::optional<std::uint64_t> filesystem_id(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_dev);
}

namespace {

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs ("$HOME/Documents" style values).
std::optional<std::filesystem::path> xdg_documents_dir(const std::string& home) {
  std::string config = env_or_empty("XDG_CONFIG_HOME");
  if (config.empty()) config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
    if (line.rfind(prefix, 0) != 0 || line.back() != '"') continue;
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path documents_dir() {
  std::string profile = env_or_empty("USERPROFILE");
  if (!profile.empty()) return std::filesystem::path(profile) / "Documents";
  std::string home = env_or_empty("HOME");
  if (auto xdg = xdg_documents_dir(home)) return *xdg;
  return std::filesystem::path(home) / "Documents";
}

std::vector<std::string> printer_names() {
  std::vector<std::string> names;
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance == nullptr) names.emplace_back(dests[i].name);
  }
  cupsFreeDests(count, dests);
  return names;
}

std::optional<std::string> default_printer() {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::optional<std::string> found;
  if (cups_dest_t* dest = cupsGetDest(nullptr, nullptr, count, dests); dest != nullptr) found = dest->name;
  cupsFreeDests(count, dests);
  return found;
}

namespace {

// Starts a program without a shell and without waiting; the child is reaped by a detached waiter
// thread-free double fork so no zombie stays behind.
bool start_detached(const std::vector<std::string>& argv) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string file_uri(const std::filesystem::path& file) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : file.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(hex[c >> 4]);
      uri.push_back(hex[c & 15]);
    }
  }
  return uri;
}

bool on_path(const char* program) {
  std::string path = env_or_empty("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool show_in_file_manager(const std::filesystem::path& file) {
  // The desktop's file manager interface selects the file; without it, open its folder.
  if (on_path("dbus-send") && !env_or_empty("DBUS_SESSION_BUS_ADDRESS").empty()) {
    if (start_detached({"dbus-send", "--session", "--dest=org.freedesktop.FileManager1", "--type=method_call",
                        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                        "array:string:" + file_uri(file), "string:"})) {
      return true;
    }
  }
  if (!on_path("xdg-open")) return false;
  return start_detached({"xdg-open", file.parent_path().string()});
}

}  // namespace zuvo::platform
