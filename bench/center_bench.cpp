// center_bench: every command measured on a large centre, as its users meet it. This file owns the
// measuring modes, their options and main; the calls it makes are in center_calls.*, the working
// copies of the fixture in bench/support/fixture_copy.*.
//
// The modes: the warm start with its start-up jobs and a month of charges due, on a copy of the
// fixture synced to disk first; each quick read alone; the lists, the dashboard, every report and
// every export interleaved with each other and with the front desk's writes and searches; the
// common writes, each beside the same rows inserted bare on the same connection (into empty tables
// and into tables of the real ones' size); a mixed load, where a call also waits for whatever the
// call before it left to do after answering; and the whole mix under SQLCipher beside the same mix
// on a plain SQLite build of the same amalgamation (the program center_bench_plain). Each section
// prints the machine's load average, since the machine is shared, and times references beside the
// calls at the same moment: the cheapest call (app_info), a fixed piece of arithmetic and a
// commit's worth of pages synced to a scratch file, so a tail can be told apart into the machine's,
// the disk's and the program's.
//
//   center_bench [--students N] [--seed S] [--cache DIR] [--reps R] [--cache-kib K] [--statements]
//                [--warm-only] [--more-students M] [--pages] [--quick-only] [--writes-only]
//
// --cache-kib sets the engine's page cache of the measured connection (to choose the program's);
// --statements prints, for one call of each kind, the statements it ran and their engine time.
// --warm-only measures the warm start alone; with --statements it also runs the start-up jobs on a
// fresh copy already open and prints each job's time and statements.
// --more-students registers M more students through student_create before anything is timed (the
// search at twice the fixture's size without generating a second fixture).
// --pages prints, for one call of each write kind and one month of the charges job, the pages it
// wrote to the WAL by table and index. --quick-only stops after the quick reads. --writes-only
// measures the writes beside their bare rows right after the start (with --pages, their pages too;
// with --statements, their statements).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup_jobs.h"
#include "bench/center_calls.h"
#include "bench/support/bare_rows.h"
#include "bench/support/bench_app.h"
#include "bench/support/center_fixture.h"
#include "bench/support/fixture_copy.h"
#include "bench/support/statement_times.h"
#include "bench/support/stats.h"
#include "bench/support/sync_probe.h"
#include "bench/support/thread_work.h"
#include "bench/support/wal_pages.h"
#include "core/calendar.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/enroll/monthly_charges.h"
#include "store/store.h"

#ifndef ZUVO_BENCH_BUILD
#define ZUVO_BENCH_BUILD "sqlcipher"
#endif

namespace fs = std::filesystem;
using namespace zuvo::bench;
using zuvo::core::CalendarDate;

namespace {

struct Options {
  int students = 10'000;
  std::uint64_t seed = 1;
  fs::path cache = fs::temp_directory_path() / "zuvo-bench-cache";
  int reps = 100;
  bool mix_only = false;     // the plain build's part: print the mix total only
  int cache_kib = 0;         // the engine's page cache for the measured connection; 0: the program's own
  bool statements = false;   // print where each command's time goes, statement by statement
  bool warm_only = false;    // measure the warm start only (with --statements: the start-up jobs' statements)
  int more_students = 0;     // students registered before anything is timed
  bool pages = false;        // print the pages each write kind wrote, by table and index
  bool quick_only = false;   // stop after the quick reads (the search at another size)
  bool writes_only = false;  // after the start, measure the writes alone (and their pages with --pages)
  std::string self;
};

Options parse_options(int argc, char** argv) {
  Options options;
  options.self = argv[0];
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--students")
      options.students = std::stoi(value());
    else if (arg == "--seed")
      options.seed = std::stoull(value());
    else if (arg == "--cache")
      options.cache = value();
    else if (arg == "--reps")
      options.reps = std::stoi(value());
    else if (arg == "--mix-only")
      options.mix_only = true;
    else if (arg == "--cache-kib")
      options.cache_kib = std::stoi(value());
    else if (arg == "--statements")
      options.statements = true;
    else if (arg == "--warm-only")
      options.warm_only = true;
    else if (arg == "--more-students")
      options.more_students = std::stoi(value());
    else if (arg == "--pages")
      options.pages = true;
    else if (arg == "--quick-only")
      options.quick_only = true;
    else if (arg == "--writes-only")
      options.writes_only = true;
    else
      fail("unknown option " + arg +
           " (options: --students N --seed S --cache DIR --reps R --cache-kib K --statements --warm-only"
           " --more-students M --pages --quick-only --writes-only)");
  }
  return options;
}

// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
std::string load_average() {
  FILE* file = std::fopen("/proc/loadavg", "r");
  if (file == nullptr) return "?";
  double one = 0, five = 0, fifteen = 0;
  const int read = std::fscanf(file, "%lf %lf %lf", &one, &five, &fifteen);
  std::fclose(file);
  if (read != 3) return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

void print_load(const char* when) { std::printf("load average %s: %s\n", when, load_average().c_str()); }

// The pages the store's connection has written (each encrypted and appended to the WAL at a
// commit) since the last call; the counter starts again at each call.
int pages_written(BenchApp& app) {
  int written = 0, high = 0;
  sqlite3_db_status(app.store()->conn.raw(), SQLITE_DBSTATUS_CACHE_WRITE, &written, &high, 1);
  return written;
}

// The pages the connection read from the file or the WAL, each one decrypted and checked.
int pages_read(BenchApp& app) {
  int missed = 0, high = 0;
  sqlite3_db_status(app.store()->conn.raw(), SQLITE_DBSTATUS_CACHE_MISS, &missed, &high, 1);
  return missed;
}

// The lists, the dashboard, every report and every export taken in turns (a new order each round),
// each followed by one of the front desk's writes and a search, as a day at a centre mixes them:
// no report is timed right after itself with all its pages and answers still warm.
void run_interleaved(BenchApp& app, Picks& picks, int rounds, Samples& heavy, Samples& between, SyncProbe& disk) {
  std::vector<CallKind> kinds = list_kinds();
  for (auto more : {report_kinds(), export_kinds()}) kinds.insert(kinds.end(), more.begin(), more.end());
  const std::vector<CallKind> writes = write_kinds();
  const CallKind search = read_kinds().front();
  std::vector<std::size_t> order(kinds.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::mt19937 shuffler(7);
  std::size_t next_write = 0;
  for (int round = 0; round < rounds; ++round) {
    std::shuffle(order.begin(), order.end(), shuffler);
    for (std::size_t at : order) {
      heavy.add(kinds[at].label, call_ms(app, kinds[at], picks));
      const CallKind& write = writes[next_write++ % writes.size()];
      between.add(write.label, call_ms(app, write, picks));
      between.add(kSyncReference, disk.commit(kReferencePages));
      between.add(search.label, call_ms(app, search, picks));
      between.add(reference_call().label, call_ms(app, reference_call(), picks));
      between.add(kWorkReference, arithmetic_ms());
    }
  }
}

// The mix run `rounds` times; every call's latency as a caller that sends the next call once the
// previous answer arrives sees it: the work the previous call still did after answering, then
// its own.
double run_mix(BenchApp& app, Picks& picks, int rounds, Samples* samples) {
  const std::vector<CallKind> mix = mix_kinds();
  double sum = 0, left_over = 0;
  for (int r = 0; r < rounds; ++r) {
    for (const CallKind& kind : mix) {
      Answer answer = app.call(kind.command, kind.args(picks));
      if (!answer.ok) fail(kind.label + " was refused: " + answer.text);
      sum += answer.returned_ms;
      if (samples) samples->add(kind.label, left_over + answer.answered_ms);
      left_over = answer.returned_ms - answer.answered_ms;
    }
  }
  return sum;
}

constexpr int kMixRounds = 3;

// One call of each write kind, and the next day's monthly charges, each with the pages it wrote to
// the WAL by table and index (WAL emptied before each; the charges job's first transaction read).
void print_pages_written(BenchApp& app, Picks& picks, const CalendarDate& today) {
  const fs::path wal = app.state().data_dir / "zuvo.db-wal";
  std::vector<std::pair<std::string, WalTransaction>> written;
  auto empty_wal = [&] {
    if (!app.store()->conn.exec("PRAGMA wal_checkpoint(TRUNCATE)")) fail("checkpoint before counting pages");
  };
  for (const CallKind& kind : write_kinds()) {
    empty_wal();
    call_ms(app, kind, picks);
    written.emplace_back(kind.label, first_wal_transaction(wal));
  }
  empty_wal();
  {
    const CalendarDate next = zuvo::core::add_days(today, 1);
    bench_system().set_day(next);
    auto store = app.store();
    auto charged = zuvo::store::generate_monthly_charges(*store, std::nullopt, next);
    if (!charged) fail("the monthly charges of the next day");
    written.emplace_back("one month of the charges job (of " + std::to_string(*charged) + ")",
                         first_wal_transaction(wal));
    bench_system().set_day(today);
  }
  print_pages_by_btree(app.store()->conn.raw(), written);
}

double plain_mix_ms(const Options& options) {
  const fs::path plain = fs::path(options.self).parent_path() / "center_bench_plain";
  if (!fs::exists(plain)) return -1;
  std::string command = plain.string() + " --mix-only --students " + std::to_string(options.students) + " --seed " +
                        std::to_string(options.seed) + " --cache '" + options.cache.string() + "'";
  if (options.cache_kib > 0) command += " --cache-kib " + std::to_string(options.cache_kib);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  double ms = -1;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) std::sscanf(line, "mix_ms %lf", &ms);
  ::pclose(pipe);
  return ms;
}

// The monthly charges a start wrote after the fixture's last day (one transaction each).
int months_charged(BenchApp& app, const CalendarDate& last_day) {
  auto count = app.store()->conn.query_int("SELECT count(*) FROM charge WHERE kind = 'monthly' AND period_month > ?1",
                                           {zuvo::core::format_date(last_day).substr(0, 7)});
  return static_cast<int>(count.value_or(0));
}

// The least the charges job's commits can cost on this disk now: one sync of a month's pages per
// transaction, nothing else.
void print_sync_floor(const fs::path& folder, int transactions) {
  constexpr int kPagesPerMonth = 43;  // one month of the charges job, as --pages shows it
  SyncProbe disk(folder);
  std::vector<double> syncs;
  for (int i = 0; i < transactions; ++i) syncs.push_back(disk.commit(kPagesPerMonth));
  std::printf("the disk alone: %d syncs of %d pages each, %.0f ms in all (a sync p50 %.2f ms, p99 %.2f ms)\n",
              transactions, kPagesPerMonth, total(syncs), median(syncs), percentile(syncs, 0.99));
}

// With ZUVO_PERF_CONTROL naming the control FIFO of `perf record --control fifo:FIFO --delay -1`,
// the profiler records the writes themselves (or, with --warm-only, the starts) and nothing else of
// the run.
void profiler(bool on) {
  static const int fifo = [] {
    const char* path = std::getenv("ZUVO_PERF_CONTROL");
    return path == nullptr ? -1 : ::open(path, O_WRONLY);
  }();
  const std::string_view command = on ? "enable\n" : "disable\n";
  if (fifo >= 0 && ::write(fifo, command.data(), command.size()) < 0) fail("writing to the profiler's control");
}

// The common writes, each beside the same rows inserted bare on the same connection, in time and
// in the thread's own work (instructions and CPU time, which the machine's load moves little).
// Two baselines: the bare rows into tables made empty (a few always-cached pages) and into tables
// holding a copy of the real rows, where an insert with a random key dirties a leaf of its own in
// each index, as the real write's does. The two go in turn first, so neither always follows the
// other.
void measure_writes(BenchApp& app, Picks& picks, int reps, SyncProbe& disk) {
  print_load("before the writes");
  Samples writes;
  const ThreadWorkMeter meter;
  std::printf("\nwrites beside the same rows inserted bare on the same connection (medians):\n");
  std::printf("%-34s %6s %10s %16s %8s %20s %8s %6s %6s\n", "", "n", "write ms", "bare ms (empty)", "ratio",
              "bare ms (same size)", "ratio", "rows", "pages");
  std::vector<std::string> work_lines;
  for (const CallKind& kind : write_kinds()) {
    std::vector<double> written, bare_empty, bare_same_size, pages;
    std::vector<double> write_instructions, bare_instructions, write_cpu, bare_cpu;
    std::size_t rows = 0;
    for (int i = 0; i < reps; ++i) {
      sqlite3* db = app.store()->conn.raw();
      BareRows caught(db);
      caught.start();
      pages_written(app);
      profiler(true);
      const ThreadWork before = meter.now();
      written.push_back(call_ms(app, kind, picks));
      const ThreadWork work = meter.now() - before;
      profiler(false);
      pages.push_back(pages_written(app));
      auto store = app.store();
      caught.stop();
      rows = caught.rows();
      const auto bare_into = [&](Twins twins) {
        const BareRows::Inserted bare = caught.insert_bare(twins, meter);
        if (twins == Twins::empty) {
          bare_empty.push_back(bare.ms);
          return;
        }
        bare_same_size.push_back(bare.ms);
        bare_cpu.push_back(bare.work.cpu_ms);
        if (bare.work.instructions) bare_instructions.push_back(static_cast<double>(*bare.work.instructions));
      };
      bare_into(i % 2 == 0 ? Twins::empty : Twins::same_size);
      bare_into(i % 2 == 0 ? Twins::same_size : Twins::empty);
      write_cpu.push_back(work.cpu_ms);
      if (work.instructions) write_instructions.push_back(static_cast<double>(*work.instructions));
      writes.add(kind.label, written.back());
      writes.add(kSyncReference, disk.commit(kReferencePages));
    }
    std::printf("%-34s %6d %10.3f %16.3f %8.2f %20.3f %8.2f %6zu %6.1f\n", kind.label.c_str(), reps, median(written),
                median(bare_empty), median(written) / median(bare_empty), median(bare_same_size),
                median(written) / median(bare_same_size), rows, total(pages) / static_cast<double>(pages.size()));
    char line[256];
    char counted[64] = "               -              -        -";
    if (!write_instructions.empty() && !bare_instructions.empty()) {
      const double instructions = median(write_instructions) / 1e3, bare = median(bare_instructions) / 1e3;
      std::snprintf(counted, sizeof counted, "%14.0f %14.0f %8.2f", instructions, bare, instructions / bare);
    }
    std::snprintf(line, sizeof line, "%-34s %s %12.3f %12.3f %8.2f", kind.label.c_str(), counted, median(write_cpu),
                  median(bare_cpu), median(write_cpu) / std::max(median(bare_cpu), 1e-6));
    work_lines.emplace_back(line);
  }
  std::printf(
      "\nthe same writes in the thread's own work, beside the bare rows in same-size tables (medians;\n"
      "instructions in user space, thousands; - where the system offers no counter):\n");
  std::printf("%-34s %14s %14s %8s %12s %12s %8s\n", "", "write instr.", "bare instr.", "ratio", "write CPU ms",
              "bare CPU ms", "ratio");
  for (const std::string& line : work_lines) std::printf("%s\n", line.c_str());
  writes.print("writes (answered):");
}

// One call of each kind with the statements it ran and the engine's time of each.
void print_statements(BenchApp& app, Picks& picks, const std::vector<CallKind>& kinds, int top) {
  for (const CallKind& kind : kinds) {
    StatementTimes times(app.store()->conn.raw());
    const double took = call_ms(app, kind, picks);
    times.print((kind.label + " (" + std::to_string(took) + " ms in all)").c_str(), top);
  }
}

}  // namespace

// The warm start alone, four times on fresh copies; with --statements, the start-up jobs once more
// on a fresh copy opened at the fixture's last day, each job timed with its statements and the
// pages it wrote (each one encrypted and written to the WAL at its commit).
static void measure_warm_start(const fs::path& fixture, const Options& options, const FixturePlan& plan) {
  const CalendarDate today = zuvo::core::add_days(plan.last_day, 31);
  std::vector<double> starts;
  int charged = 0;
  for (int i = 0; i < 4; ++i) {
    const fs::path work = fresh_copy(fixture, options.cache, plan, ZUVO_BENCH_BUILD);
    bench_system().set_day(today);
    profiler(true);
    BenchApp app(work);
    profiler(false);
    starts.push_back(app.start_ms());
    const int read = pages_read(app);
    charged = months_charged(app, plan.last_day);
    std::printf("warm start %d: %d pages written, %d read, %d months charged\n", i + 1, pages_written(app), read,
                charged);
    std::printf("warm start %d: %.1f ms (CPU %.1f ms on its thread, %.1f ms in all threads)\n", i + 1, starts.back(),
                app.start_cpu_ms(), app.start_all_cpu_ms());
  }
  std::printf("warm start, a month of charges due: median %.1f ms, max %.1f ms\n", median(starts),
              percentile(starts, 1.0));
  print_sync_floor(options.cache, charged);
  if (!options.statements) return;
  const fs::path work = fresh_copy(fixture, options.cache, plan, ZUVO_BENCH_BUILD);
  BenchApp app(work);
  bench_system().set_day(today);
  auto store = app.store();
  // As the start-up hook runs them: their commits synced once, at the end.
  auto deferred = zuvo::store::DeferredCommitSyncs::begin(store->conn);
  if (!deferred) fail("deferring the commits' syncs");
  for (const zuvo::app::StartupJob& job : zuvo::app::startup_jobs()) {
    StatementTimes times(store->conn.raw());
    int written = 0, high = 0;
    sqlite3_db_status(store->conn.raw(), SQLITE_DBSTATUS_CACHE_WRITE, &written, &high, 1);
    const auto start = Clock::now();
    if (auto ran = job.run(*store, today); !ran) fail(std::string(job.name) + " failed");
    const double took = ms_since(start);
    sqlite3_db_status(store->conn.raw(), SQLITE_DBSTATUS_CACHE_WRITE, &written, &high, 1);
    times.print((std::string(job.name) + " (" + std::to_string(took) + " ms in all, " + std::to_string(written) +
                 " pages written)")
                    .c_str(),
                15);
  }
  const auto synced = Clock::now();
  if (!deferred->end()) fail("syncing the jobs' commits");
  std::printf("\nback to a full sync, the jobs' commits synced: %.1f ms\n", ms_since(synced));
}

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure is seen as soon as it is printed
  const Options options = parse_options(argc, argv);
  FixturePlan plan;
  plan.seed = options.seed;
  plan.size = FixtureSize::for_students(options.students);
  fs::create_directories(options.cache / "profile" / "Documents");
  // report_export writes its workbooks into the Documents folder of this profile.
  ::setenv("USERPROFILE", (options.cache / "profile").c_str(), 1);
  const fs::path fixture = ensure_fixture(options.cache, plan, ZUVO_BENCH_BUILD);
  print_load("at the start");

  if (options.warm_only) {
    measure_warm_start(fixture, options, plan);
    return 0;
  }

  // The warm start: a month after the fixture's last day, so the start-up jobs charge a month.
  const fs::path work = fresh_copy(fixture, options.cache, plan, ZUVO_BENCH_BUILD);
  const CalendarDate today = zuvo::core::add_days(plan.last_day, 31);
  bench_system().set_day(today);
  BenchApp app(work);
  const int start_pages = pages_written(app);
  std::int64_t cache_kib = 0;
  {
    auto store = app.store();
    if (options.cache_kib > 0 && !store->conn.exec("PRAGMA cache_size = -" + std::to_string(options.cache_kib))) {
      fail("PRAGMA cache_size");
    }
    cache_kib = -store->conn.query_int("PRAGMA cache_size").value_or(0);
  }
  sign_in_manager(app);
  if (options.more_students > 0) register_more_students(app, options.more_students);
  Picks picks = make_picks(app, today);

  // The whole mix, the figure compared between the two builds.
  run_mix(app, picks, 1, nullptr);  // warms the engine's and the system's caches
  if (options.writes_only) {
    print_load("after the start");
    SyncProbe disk(work);
    measure_writes(app, picks, options.reps, disk);
    if (options.pages) print_pages_written(app, picks, today);
    if (options.statements) print_statements(app, picks, write_kinds(), 40);
    return 0;
  }
  std::vector<double> mix_runs;
  for (int i = 0; i < 3 && !options.quick_only; ++i) mix_runs.push_back(run_mix(app, picks, kMixRounds, nullptr));
  const double mix_ms = options.quick_only ? 0 : median(mix_runs);
  if (options.mix_only) {
    std::printf("mix_ms %.3f\n", mix_ms);
    return 0;
  }

  std::printf("centre: %d students, %d groups, %d payments, %d expenses over %s .. %s (seed %llu, %s)\n",
              plan.size.students, plan.size.groups, plan.size.payments, plan.size.expenses,
              zuvo::core::format_date(plan.first_day).c_str(), zuvo::core::format_date(plan.last_day).c_str(),
              static_cast<unsigned long long>(plan.seed), ZUVO_BENCH_BUILD);
  {
    auto store = app.store();
    auto count = [&](const char* sql) { return store->conn.query_int(sql).value_or(-1); };
    std::printf("rows: %lld journal entries, %lld journal lines, %lld change-journal rows, %lld sessions\n",
                static_cast<long long>(count("SELECT count(*) FROM journal_entry")),
                static_cast<long long>(count("SELECT count(*) FROM journal_line")),
                static_cast<long long>(count("SELECT count(*) FROM change_journal")),
                static_cast<long long>(count("SELECT count(*) FROM session")));
  }
  std::printf("\nwarm start with its start-up jobs, a month of charges due: %.1f ms (%d pages written)\n",
              app.start_ms(), start_pages);
  if (!options.quick_only) {
    std::vector<double> starts;
    for (int i = 0; i < 3; ++i) {
      const fs::path again = fresh_copy(fixture, options.cache, plan, ZUVO_BENCH_BUILD, "restart-");
      bench_system().set_day(today);
      BenchApp restarted(again);
      starts.push_back(restarted.start_ms());
    }
    std::printf("warm start, three more fresh copies: median %.1f ms, max %.1f ms\n", median(starts),
                percentile(starts, 1.0));
    print_sync_floor(options.cache, months_charged(app, plan.last_day));
  }

  print_load("before the reads");
  Samples reads;
  SyncProbe disk(work);
  for (const CallKind& kind : read_kinds()) {
    for (int i = 0; i < options.reps; ++i) {
      reads.add(kind.label, call_ms(app, kind, picks));
      reads.add(reference_call().label, call_ms(app, reference_call(), picks));
      reads.add(kWorkReference, arithmetic_ms());
    }
  }
  reads.print("quick reads, each call alone (answered):");
  if (options.quick_only) return 0;

  print_load("before the interleaved calls");
  Samples heavy, between;
  run_interleaved(app, picks, std::max(5, options.reps / 5), heavy, between, disk);
  heavy.print("lists, home, reports and exports, interleaved with each other and with writes (answered):");
  between.print("the writes and searches between them (answered):");

  measure_writes(app, picks, options.reps, disk);
  if (options.pages) print_pages_written(app, picks, today);

  print_load("before the mixed load");
  Samples mixed;
  run_mix(app, picks, 5, &mixed);
  mixed.print("mixed load, each call as its caller waits for it (incl. what the call before left to do):");

  std::printf("\nthe engine's page cache: %lld KiB\n", static_cast<long long>(cache_kib));
  if (options.statements) {
    std::vector<CallKind> kinds = read_kinds();
    for (auto more : {list_kinds(), report_kinds(), export_kinds(), write_kinds()}) {
      kinds.insert(kinds.end(), more.begin(), more.end());
    }
    print_statements(app, picks, kinds, 8);
  }
  const double plain_ms = plain_mix_ms(options);
  print_load("at the end");
  std::printf("\nthe mix (%zu calls x %d): SQLCipher %.1f ms", mix_kinds().size(), kMixRounds, mix_ms);
  if (plain_ms > 0) {
    std::printf(", plain SQLite %.1f ms, ratio %.3f\n", plain_ms, mix_ms / plain_ms);
  } else {
    std::printf(" (the plain build center_bench_plain was not found beside this program)\n");
  }
  return 0;
}
