// The calls center_bench makes on the large centre: what they are made with (the picks), each kind
// of call with its arguments, the mix of a busy hour at the front desk, and the references timed
// beside the calls (the cheapest call, a fixed piece of arithmetic, a commit's worth of syncs).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_app.h"
#include "core/calendar.h"

namespace zuvo::bench {

// What the calls are made with: students spread over the whole table, search texts of the kinds
// the front desk types, and a group with room for every enrolment the benchmark makes.
struct Picks {
  std::vector<std::string> students;
  std::vector<std::string> queries;
  std::vector<std::string> misses;  // texts that find no student: names, phones and numbers not on file
  std::string group;
  core::CalendarDate today;
  std::size_t next_student = 0;
  std::size_t next_query = 0;
  int next_phone = 0;

  const std::string& student() { return students[next_student++ % students.size()]; }
  const std::string& query() { return queries[next_query++ % queries.size()]; }
  const std::string& miss() { return misses[next_miss++ % misses.size()]; }
  std::size_t next_miss = 0;
};

// The picks of the centre open in `app`, and the benchmark's own group (opened `today`).
Picks make_picks(BenchApp& app, const core::CalendarDate& today);

// `count` more students, registered one by one as the front desk does, each with the name of a
// student already on file (so names repeat as they do in a real centre) and a phone of its own.
void register_more_students(BenchApp& app, int count);

// One call of each kind the benchmark makes; each gives its arguments from the picks.
struct CallKind {
  std::string label;
  std::string command;
  std::function<Json(Picks&)> args;
  bool write = false;
};

std::vector<CallKind> read_kinds();    // the quick reads, the search first
std::vector<CallKind> report_kinds();  // the home dashboard, then every report
std::vector<CallKind> export_kinds();  // every report exported
std::vector<CallKind> list_kinds();    // the students list, all and owing
std::vector<CallKind> write_kinds();   // the front desk's common writes
std::vector<CallKind> mix_kinds();     // what a front desk does in a busy hour, in a fixed order

// The call's answered time; a refusal ends the benchmark. An exported workbook is removed.
double call_ms(BenchApp& app, const CallKind& kind, Picks& picks);

// The references timed beside the program's calls at the same moment: the cheapest call through
// the same path (two one-row reads under the store's lock), the machine's share of a quick read's
// tail; a commit's worth of pages synced to a scratch file, the disk's share of a write's; and a
// fixed piece of arithmetic (arithmetic_ms).
const CallKind& reference_call();
inline constexpr const char* kSyncReference = "40 pages synced (reference)";
inline constexpr const char* kWorkReference = "1.5 ms of arithmetic (reference)";
inline constexpr int kReferencePages = 40;

// A fixed piece of arithmetic, about as long as a search on a quiet machine: how much longer the
// machine makes a task of that length at this moment, whatever the program does.
double arithmetic_ms();

}  // namespace zuvo::bench
