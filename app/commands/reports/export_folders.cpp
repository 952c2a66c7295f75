// The export folders and the containment test of open_path.
#include "app/commands/reports/export_folders.h"

#include <algorithm>

#include "core/system.h"

namespace zuvo::app {

std::vector<std::filesystem::path> export_folders(const std::filesystem::path& data_dir) {
  const std::filesystem::path in_data = data_dir / "exports";
  std::vector<std::filesystem::path> folders;
  if (auto documents = core::system().documents_dir()) folders.push_back(*documents / "Zuvo Exports");
  if (folders.empty() || folders.front() != in_data) folders.push_back(in_data);
  return folders;
}

bool lies_within(const std::filesystem::path& inner, const std::filesystem::path& folder) {
  auto inner_part = inner.begin();
  for (auto folder_part = folder.begin(); folder_part != folder.end(); ++folder_part, ++inner_part) {
    // A trailing separator shows as one empty last component; it adds nothing to the folder.
    if (folder_part->empty() && std::next(folder_part) == folder.end()) return true;
    if (inner_part == inner.end() || *inner_part != *folder_part) return false;
  }
  return true;
}

}  // namespace zuvo::app
