// Working copies of the cached large-centre fixture: each one copied from the cache, opened once
// at the fixture's last day and written through to the disk, so that a timed run starts on a copy
// with nothing left over from the copying.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "bench/support/center_fixture.h"

namespace zuvo::bench {

// Every file under `folder`, then the folders themselves, written through to the disk: a copy
// left in the system's cache would be written back by the program's first sync, inside whatever
// the benchmark is timing then.
void sync_tree(const std::filesystem::path& folder);

// A fresh copy of the cached `fixture` (written by `build`) to work on, under `cache_root`, opened
// once at the fixture's last day (so that any migration and the day's catch-up are behind us),
// closed again and synced to disk. A copy made while another is still open goes to a folder of its
// own (`slot`), so the open one keeps its files.
std::filesystem::path fresh_copy(const std::filesystem::path& fixture, const std::filesystem::path& cache_root,
                                 const FixturePlan& plan, std::string_view build, const std::string& slot = "work-");

}  // namespace zuvo::bench
