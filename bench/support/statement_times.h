// Where a call's time goes inside the engine: every statement it ran (triggers included in their
// statement) with the engine's own timing, summed by statement text.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace zuvo::bench {

class StatementTimes {
 public:
  explicit StatementTimes(sqlite3* db);
  ~StatementTimes();
  StatementTimes(const StatementTimes&) = delete;
  StatementTimes& operator=(const StatementTimes&) = delete;

  // Prints the statements, slowest total first, with their count and total ms.
  void print(const char* title, int top) const;

 private:
  static int on_trace(unsigned type, void* self, void* stmt, void* ns);

  struct Total {
    int runs = 0;
    std::int64_t ns = 0;
  };
  sqlite3* db_;
  std::map<std::string, Total> by_sql_;
  std::map<void*, std::chrono::steady_clock::time_point> started_;
};

}  // namespace zuvo::bench
