// The WAL's frame headers read directly (a 32-byte file header, then per frame 24 bytes of header
// and one page): big-endian page number, the database size after a commit (0 inside a
// transaction) and the two salts, which must equal the file header's for a frame to count.
#include "bench/support/wal_pages.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "bench/support/bench_app.h"
#include "store/write_tx.h"

namespace zuvo::bench {
namespace {

std::uint32_t big_endian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

}  // namespace

WalTransaction first_wal_transaction(const std::filesystem::path& wal) {
  WalTransaction found;
  std::ifstream file(wal, std::ios::binary);
  unsigned char header[32];
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return found;
  const std::uint32_t page_size = big_endian(header + 8);
  std::vector<char> page(page_size);
  WalTransaction pending;
  unsigned char frame[24];
  while (file.read(reinterpret_cast<char*>(frame), sizeof frame) && file.read(page.data(), page_size)) {
    if (!std::equal(frame + 8, frame + 16, header + 16)) break;  // a frame of an earlier use of the file
    ++pending.frames;
    pending.pages.insert(big_endian(frame));
    if (big_endian(frame + 4) != 0) return pending;  // the commit frame
  }
  return found;
}

void print_pages_by_btree(sqlite3* db, const std::vector<std::pair<std::string, WalTransaction>>& written) {
  std::set<std::uint32_t> wanted;
  for (const auto& [label, tx] : written) wanted.insert(tx.pages.begin(), tx.pages.end());
  std::map<std::uint32_t, std::string> owner;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, pageno FROM dbstat", -1, &stmt, nullptr) != SQLITE_OK) {
    fail(std::string("dbstat: ") + sqlite3_errmsg(db));
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto page = static_cast<std::uint32_t>(sqlite3_column_int64(stmt, 1));
    if (wanted.contains(page)) owner[page] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  std::printf("\npages written to the WAL by one transaction, by table and index:\n");
  for (const auto& [label, tx] : written) {
    std::map<std::string, int> by_name;
    for (std::uint32_t page : tx.pages) {
      auto at = owner.find(page);
      ++by_name[at == owner.end() ? (page == 1 ? "(database header)" : "(free list)") : at->second];
    }
    std::vector<std::pair<int, std::string>> ordered;
    for (const auto& [name, count] : by_name) ordered.emplace_back(-count, name);
    std::sort(ordered.begin(), ordered.end());
    std::printf("%s: %d frames, %zu pages\n", label.c_str(), tx.frames, tx.pages.size());
    for (const auto& [count, name] : ordered) std::printf("    %4d  %s\n", -count, name.c_str());
  }
}

}  // namespace zuvo::bench
