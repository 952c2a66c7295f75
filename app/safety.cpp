// Taking and pruning safety copies. The copies are synced to disk before the upgrade may touch
// the database.
#include "app/safety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "store/database.h"
#include "store/migrations.h"

namespace zuvo::app {
namespace {

std::string copy_folder_name(std::uint32_t found, std::string_view start_timestamp) {
  std::string digits;
  for (char c : start_timestamp) {
    if (digits.size() == 14) break;
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return std::string(kSafetyCopyPrefix) + std::to_string(store::kSchemaVersion) + "-from-v" + std::to_string(found) +
         "-" + digits;
}

// Copies `from` over `to` and flushes the copy to disk.
std::expected<void, SystemFailure> copy_and_sync(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected(system_failure(ec));
  int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    // Some file systems find out that space ran short only when the copy is flushed.
    if (!synced && store::is_no_space_errno(error)) {
      return std::unexpected(system_failure(std::error_code(error, std::generic_category())));
    }
  }
  return {};
}

// Copies the database and its key into `folder`.
std::expected<void, SystemFailure> copy_files(const std::filesystem::path& data_dir,
                                              const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(system_failure(ec));
  if (auto copied = copy_and_sync(data_dir / store::kDatabaseFileName, folder / store::kDatabaseFileName); !copied) {
    return copied;
  }
  struct stat info {};
  const std::filesystem::path key = data_dir / store::kKeyFileName;
  if (::stat(key.c_str(), &info) == 0) return copy_and_sync(key, folder / store::kKeyFileName);
  return {};
}

struct Entry {
  std::filesystem::path path;
  bool has_time = false;
  timespec modified{};
};

bool older(const Entry& a, const Entry& b) {
  if (a.has_time != b.has_time) return !a.has_time;  // unreadable attributes count as oldest
  if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec < b.modified.tv_sec;
  return a.modified.tv_nsec < b.modified.tv_nsec;
}

// A folder goes with everything in it; a link goes as a link. A plain file is not a copy folder
// and stays.
void remove_copy(const std::filesystem::path& path) {
  std::error_code ec;
  auto status = std::filesystem::symlink_status(path, ec);
  if (ec) return;
  if (std::filesystem::is_symlink(status)) {
    std::filesystem::remove(path, ec);
  } else if (std::filesystem::is_directory(status)) {
    std::filesystem::remove_all(path, ec);  // does not follow links inside
  }
}

}  // namespace

std::expected<std::optional<std::filesystem::path>, StartupFailure> take_safety_copy(
    store::Connection& conn, const std::filesystem::path& data_dir, std::string_view start_timestamp) {
  auto found = store::current_schema_version(conn);
  if (!found) return std::unexpected(found.error());
  if (*found == 0 || *found >= store::kSchemaVersion) return std::optional<std::filesystem::path>{};

  if (auto checkpoint = store::checkpoint_wal(conn); !checkpoint) {
    return std::unexpected(SystemFailure{checkpoint.error().engine().message, checkpoint.error().is_disk_full()});
  }
  const std::filesystem::path safety_dir = data_dir / kSafetyFolderName;
  const std::filesystem::path folder = safety_dir / copy_folder_name(*found, start_timestamp);
  if (auto copied = copy_files(data_dir, folder); !copied) {
    // A copy that could not be finished is no copy: it must never be mistaken for one.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return std::unexpected(copied.error());
  }
  prune_safety_copies(safety_dir, folder);
  return std::optional<std::filesystem::path>(folder);
}

void prune_safety_copies(const std::filesystem::path& safety_dir, const std::filesystem::path& keep) {
  std::error_code ec;
  std::filesystem::directory_iterator it(safety_dir, ec);
  if (ec) return;
  std::vector<Entry> entries;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::filesystem::path& path = it->path();
    if (!path.filename().string().starts_with(kSafetyCopyPrefix)) continue;
    Entry entry{path};
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
      entry.has_time = true;
      entry.modified = info.st_mtim;
    }
    entries.push_back(std::move(entry));
  }
  std::stable_sort(entries.begin(), entries.end(), older);
  // The copy just made always stays, even when a clock set back makes it look oldest.
  size_t kept = std::erase_if(entries, [&](const Entry& e) { return e.path.filename() == keep.filename(); });
  size_t counted = entries.size() + kept;
  for (const Entry& entry : entries) {
    if (counted <= kSafetyCopiesKept) break;
    remove_copy(entry.path);
    --counted;  // removed or not, it no longer counts
  }
}

}  // namespace zuvo::app
