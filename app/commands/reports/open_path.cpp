// `open_path`: shows an exported workbook (or an export folder) in the file manager, for a path
// that exists and, once resolved to its canonical form, is one of the export folders or lies
// inside one. The path is resolved once and that resolved path is what the file manager gets.
#include <system_error>

#include "app/app_state.h"
#include "app/commands/reports/export_folders.h"
#include "app/commands/reports/registry.h"
#include "core/system.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

constexpr std::string_view kExportsOnlyText = "يمكن فتح ملفات التصدير فقط.";

bool inside_an_export_folder(const std::filesystem::path& target, const std::filesystem::path& data_dir) {
  for (const std::filesystem::path& folder : export_folders(data_dir)) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(folder, ec);
    if (ec) continue;
    if (lies_within(target, resolved)) return true;
  }
  return false;
}

Result<std::nullptr_t> open_path(Work& work, const std::string& path) {
  // Nothing below reads the database.
  work.release_store();
  std::error_code ec;
  const std::filesystem::path target = path.empty() ? std::filesystem::path() : std::filesystem::canonical(path, ec);
  if (path.empty() || ec || !inside_an_export_folder(target, work.state().data_dir)) {
    return std::unexpected(forbidden_error(std::string(kExportsOnlyText)));
  }
  auto shown = core::system().show_in_file_manager(target);
  if (!shown) return std::unexpected(internal_error_from_text(shown.error()));
  return nullptr;
}

}  // namespace

std::vector<CommandEntry> open_path_commands() {
  return {declare({.name = "open_path", .check = Check::read(perm::reports_export)}, open_path, arg::text("path"))};
}

}  // namespace zuvo::app
