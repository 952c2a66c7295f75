// Which pages a write transaction wrote: read from the WAL file's frame headers (page numbers are
// not encrypted there), and named by table or index through the engine's dbstat virtual table,
// which only the benchmarks' own engine carries (bench/CMakeLists.txt).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::bench {

// The first committed transaction in a WAL file: its frames and the distinct pages they hold.
struct WalTransaction {
  int frames = 0;
  std::set<std::uint32_t> pages;
};

// The first transaction of the WAL at `wal` (frames up to its first commit frame that carry the
// header's salt); empty when the file holds none.
WalTransaction first_wal_transaction(const std::filesystem::path& wal);

// For each named transaction, its frames, distinct pages and pages per table or index, largest
// first. Reads every page of the database once (dbstat), so it takes a few seconds on a large one.
void print_pages_by_btree(sqlite3* db, const std::vector<std::pair<std::string, WalTransaction>>& written);

}  // namespace zuvo::bench
