// Working copies of the cached fixture: copied, settled at the fixture's last day and synced.
#include "bench/support/fixture_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include "bench/support/bench_app.h"

namespace fs = std::filesystem;

namespace zuvo::bench {

// Each regular file and each folder is opened read-only and fsynced, then the root folder; any
// failure ends the benchmark. Other kinds of entry are skipped.
void sync_tree(const fs::path& folder) {
  auto sync_one = [](const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) fail("cannot open " + path.string() + " to sync it");
    if (::fsync(fd) != 0) fail("cannot sync " + path.string());
    ::close(fd);
  };
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) sync_one(entry.path(), O_RDONLY);
    if (entry.is_directory()) sync_one(entry.path(), O_RDONLY | O_DIRECTORY);
  }
  sync_one(folder, O_RDONLY | O_DIRECTORY);
}

fs::path fresh_copy(const fs::path& fixture, const fs::path& cache_root, const FixturePlan& plan,
                    std::string_view build, const std::string& slot) {
  const fs::path work = cache_root / (slot + plan.key(build));
  // Wipes whatever an earlier copy left in this slot.
  fs::remove_all(work);
  fs::copy(fixture, work, fs::copy_options::recursive);
  // The clock is set before the app opens the copy, so its start-up runs for the last day; the
  // block then closes it at once.
  bench_system().set_day(plan.last_day);
  { BenchApp settle(work); }
  sync_tree(work);
  return work;
}

}  // namespace zuvo::bench
