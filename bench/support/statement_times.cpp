// Statement timings through the engine's trace hook.
#include "bench/support/statement_times.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zuvo::bench {

StatementTimes::StatementTimes(sqlite3* db) : db_(db) {
  sqlite3_trace_v2(db_, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &StatementTimes::on_trace, this);
}

StatementTimes::~StatementTimes() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }

// The engine's own profile time has a resolution of a millisecond: the steady clock is read at
// the statement's first step and when it ends instead.
int StatementTimes::on_trace(unsigned type, void* self, void* stmt, void* text) {
  auto* times = static_cast<StatementTimes*>(self);
  if (type == SQLITE_TRACE_STMT) {
    const char* what = static_cast<const char*>(text);
    if (what != nullptr && what[0] == '-' && what[1] == '-') return 0;  // a trigger inside its statement
    times->started_.try_emplace(stmt, std::chrono::steady_clock::now());
    return 0;
  }
  auto started = times->started_.find(stmt);
  if (started == times->started_.end()) return 0;
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
  Total& total = times->by_sql_[sql ? sql : "?"];
  ++total.runs;
  total.ns +=
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started->second).count();
  times->started_.erase(started);
  return 0;
}

void StatementTimes::print(const char* title, int top) const {
  std::vector<std::pair<std::string, Total>> rows(by_sql_.begin(), by_sql_.end());
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.ns > b.second.ns; });
  std::int64_t all = 0;
  for (const auto& row : rows) all += row.second.ns;
  std::printf("\n%s: %zu statements, %.3f ms in the engine\n", title, rows.size(), static_cast<double>(all) / 1e6);
  for (int i = 0; i < top && i < static_cast<int>(rows.size()); ++i) {
    std::string sql = rows[i].first.substr(0, 110);
    std::replace(sql.begin(), sql.end(), '\n', ' ');
    std::printf("  %8.3f ms %4dx  %s\n", static_cast<double>(rows[i].second.ns) / 1e6, rows[i].second.runs,
                sql.c_str());
  }
}

}  // namespace zuvo::bench
