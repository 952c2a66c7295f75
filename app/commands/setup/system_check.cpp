// The system check: `setup_system_check`, run on the background pool, inspects the
// computer for the first-run wizard: printers and the default printer (CUPS), free space on the
// data folder's file system, and the backup folder named in install.ini (can it be written, does it
// share the data folder's file system). Every failed check is folded into the record; the command
// never answers with an error.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "app/app_state.h"
#include "app/commands/setup/registry.h"
#include "app/commands/setup/system_check.h"
#include "core/system.h"
#include "core/text.h"

namespace zuvo::app {
namespace {

constexpr std::string_view kInstallIni = "install.ini";
constexpr std::string_view kProbeFile = ".zuvo-write-test";

bool is_backup_section(std::string_view line) {
  if (line.size() != 8 || line.front() != '[' || line.back() != ']') return false;
  constexpr std::string_view kName = "backup";
  for (size_t i = 0; i < kName.size(); ++i) {
    char c = line[i + 1];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

// The file system of the nearest existing folder on the path: where the folder lives or would live.
std::optional<std::uint64_t> filesystem_of(std::filesystem::path path) {
  while (true) {
    if (auto id = core::system().filesystem_id(path)) return id;
    if (!path.has_relative_path()) return std::nullopt;
    path = path.parent_path();
  }
}

// Works without the database: a slow disk or printer query never holds up the commands.
Result<SystemCheckView> check_system(Work& work) { return system_check_view(run_system_check(work.state().data_dir)); }

}  // namespace

std::optional<std::string> backup_dir_from_install_ini(std::string_view bytes) {
  std::string text;
  if (bytes.starts_with("\xff\xfe")) {
    text = core::utf16le_to_utf8(bytes.substr(2));
  } else {
    // A byte-order mark, as editors save "UTF-8 with BOM", is not part of the first line.
    if (bytes.starts_with("\xef\xbb\xbf")) bytes.remove_prefix(3);
    text = core::valid_utf8(bytes);
  }
  bool in_backup = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = core::trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.empty()) continue;
    if (line.front() == '[') {
      in_backup = is_backup_section(line);
      continue;
    }
    if (!in_backup || !(line.starts_with("dir=") || line.starts_with("Dir="))) continue;
    std::string_view value = core::trim(line.substr(4));
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

bool probe_backup_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  const std::filesystem::path probe = folder / kProbeFile;
  bool written = false;
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    written = out && out.write("ok", 2) && out.flush();
  }
  std::filesystem::remove(probe, ec);
  return written;
}

bool same_file_system(const std::filesystem::path& data_dir, const std::filesystem::path& backup_dir) {
  if (!data_dir.is_absolute() || !backup_dir.is_absolute()) return false;
  auto data_fs = filesystem_of(data_dir);
  auto backup_fs = filesystem_of(backup_dir);
  return data_fs && backup_fs && *data_fs == *backup_fs;
}

SystemCheck run_system_check(const std::filesystem::path& data_dir) {
  core::System& machine = core::system();
  SystemCheck check;
  check.printers = machine.printer_names();
  check.default_printer = machine.default_printer();
  if (check.default_printer && check.default_printer->empty()) check.default_printer.reset();
  check.data_dir = data_dir;
  if (auto free = machine.free_bytes(data_dir)) check.disk_free_mb = *free >> 20;

  std::ifstream ini(data_dir / kInstallIni, std::ios::binary);
  if (ini) {
    std::string bytes{std::istreambuf_iterator<char>(ini), std::istreambuf_iterator<char>()};
    if (!ini.bad()) check.backup_dir = backup_dir_from_install_ini(bytes);
  }
  if (check.backup_dir) {
    const std::filesystem::path backup(*check.backup_dir);
    check.backup_dir_ok = probe_backup_folder(backup);
    check.backup_same_drive = same_file_system(data_dir, backup);
  }
  return check;
}

SystemCheckView system_check_view(const SystemCheck& check) {
  SystemCheckView out{{},
                      check.default_printer,
                      check.data_dir.string(),
                      check.disk_free_mb,
                      check.backup_dir,
                      check.backup_dir_ok,
                      check.backup_same_drive};
  for (const std::string& name : check.printers) {
    if (!name.empty()) out.printers.push_back(name);
  }
  return out;
}

std::vector<CommandEntry> system_check_commands() {
  return {declare({.name = "setup_system_check", .runs = Runs::task, .holds_store = false}, check_system)};
}

}  // namespace zuvo::app
