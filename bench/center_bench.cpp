// Every command measured on a large centre, as its users meet it: the warm start with its
// start-up jobs and a month of charges due, on a copy of the fixture synced to disk first; each
// quick read alone; the lists, the dashboard, every report and every export interleaved with each
// other and with the front desk's writes and searches; the common writes, each beside the same
// rows inserted bare on the same connection (into empty tables and into tables of the real ones'
// size); a mixed load, where a call also waits for whatever the call before it left to do after
// answering; and the whole mix under SQLCipher beside the same mix on a plain SQLite build of the
// same amalgamation (the program center_bench_plain). Each section prints the machine's load
// average, since the machine is shared, and times references beside the calls at the same moment:
// the cheapest call (app_info), a fixed piece of arithmetic and a commit's worth of pages synced to
// a scratch file, so a tail can be told apart into the machine's, the disk's and the program's.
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
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup_jobs.h"
#include "bench/support/bare_rows.h"
#include "bench/support/bench_app.h"
#include "bench/support/center_fixture.h"
#include "bench/support/statement_times.h"
#include "bench/support/stats.h"
#include "bench/support/sync_probe.h"
#include "bench/support/thread_work.h"
#include "bench/support/wal_pages.h"
#include "core/calendar.h"
#include "core/report_table.h"
#include "core/text.h"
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

// Every file under `folder`, then the folders themselves, written through to the disk: a copy
// left in the system's cache would be written back by the program's first sync, inside whatever
// the benchmark is timing then.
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

// A fresh copy of the cached fixture to work on, opened once at the fixture's last day (so that
// any migration and the day's catch-up are behind us), closed again and synced to disk. A copy
// made while another is still open goes to a folder of its own (`slot`), so the open one keeps
// its files.
fs::path fresh_copy(const fs::path& fixture, const Options& options, const FixturePlan& plan,
                    const std::string& slot = "work-") {
  const fs::path work = options.cache / (slot + plan.key(ZUVO_BENCH_BUILD));
  fs::remove_all(work);
  fs::copy(fixture, work, fs::copy_options::recursive);
  bench_system().set_day(plan.last_day);
  { BenchApp settle(work); }
  sync_tree(work);
  return work;
}

std::string first_words(const std::string& name, int words) {
  std::size_t at = 0;
  for (int i = 0; i < words && at != std::string::npos; ++i) at = name.find(' ', at + 1);
  return at == std::string::npos ? name : name.substr(0, at);
}

// What the calls are made with: students spread over the whole table, search texts of the kinds
// the front desk types, and a group with room for every enrolment the benchmark makes.
struct Picks {
  std::vector<std::string> students;
  std::vector<std::string> queries;
  std::vector<std::string> misses;  // texts that find no student: names, phones and numbers not on file
  std::string group;
  CalendarDate today;
  std::size_t next_student = 0;
  std::size_t next_query = 0;
  int next_phone = 0;

  const std::string& student() { return students[next_student++ % students.size()]; }
  const std::string& query() { return queries[next_query++ % queries.size()]; }
  const std::string& miss() { return misses[next_miss++ % misses.size()]; }
  std::size_t next_miss = 0;
};

Picks make_picks(BenchApp& app, const CalendarDate& today) {
  Picks picks;
  picks.today = today;
  struct Row {
    std::string id, name, phone;
    std::int64_t number;
  };
  std::vector<Row> rows;
  {
    auto store = app.store();
    auto found = store->conn.query(
        "SELECT id, full_name, phone, student_no FROM student WHERE student_no % "
        "(SELECT max(1, count(*) / 400) FROM student) = 0 ORDER BY student_no",
        {}, [](zuvo::store::Row& row) {
          return Row{row.text(0), row.text(1), row.text(2), row.i64(3)};
        });
    if (!found || found->empty()) fail("no students to pick");
    rows = std::move(*found);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    picks.students.push_back(row.id);
    switch (i % 5) {
      case 0: picks.queries.push_back(first_words(row.name, 1)); break;      // a common first name
      case 1: picks.queries.push_back(first_words(row.name, 2)); break;      // first and father's name
      case 2: picks.queries.push_back("0" + row.phone.substr(4, 6)); break;  // a phone typed in part
      case 3: picks.queries.push_back(std::to_string(row.number)); break;    // a student number
      default: {
        std::string folded = row.name;  // a name typed with plain alef for any hamza form
        for (std::string_view hamza : {"أ", "إ", "آ"}) {
          for (std::size_t at; (at = folded.find(hamza)) != std::string::npos;) folded.replace(at, hamza.size(), "ا");
        }
        picks.queries.push_back(folded.substr(folded.rfind(' ') + 1));
      }
    }
  }
  // No stored name holds these letters or words, and no Libyan mobile number (+218 9[1-5]...)
  // nor student number holds a nine-digit key that begins 96. The two-letter one is searched by
  // name only (fewer than three digits or letters).
  picks.misses = {"ظظظ", "سليمان غير مسجل", "0961234567", "0965550123", "ظظ"};
  Json rooms = app.ok("catalog_lists");
  std::string room = rooms["rooms"][0].value("id", "");
  std::string teacher;
  {
    auto store = app.store();
    auto first = store->conn.query_text_list("SELECT id FROM instructor ORDER BY id LIMIT 1");
    if (!first || first->empty()) fail("no instructor");
    teacher = first->front();
  }
  // Fridays at night: no fixture group meets then, so the new group clashes with nothing.
  Json group =
      app.ok("group_save",
             {{"input",
               {{"course_id", rooms["courses"][0].value("id", "")},
                {"name", "مجموعة القياس"},
                {"pricing_type", "fixed"},
                {"price", 300'000},
                {"capacity", 100'000},
                {"start_date", zuvo::core::format_date(today)},
                {"instructor_id", teacher},
                {"slots", Json::array({{{"weekday", 5}, {"start", "21:00"}, {"end", "22:00"}, {"room_id", room}}})},
                {"status", "open"}}}});
  picks.group = group.value("id", "");
  return picks;
}

// One call of each kind the benchmark makes; each gives its arguments from the picks.
struct CallKind {
  std::string label;
  std::string command;
  std::function<Json(Picks&)> args;
  bool write = false;
};

// Three equal instalments in the benchmark's own group, for the preview and the commit alike.
Json enroll_request(Picks& p) {
  return Json{{"input",
               {{"student_id", p.student()},
                {"group_id", p.group},
                {"plan", "equal_installments"},
                {"installments_count", 3}}}};
}

std::vector<CallKind> read_kinds() {
  return {
      {"students_search", "students_search",
       [](Picks& p) {
         return Json{{"q", p.query()}};
       }},
      {"students_search (miss)", "students_search",
       [](Picks& p) {
         return Json{{"q", p.miss()}};
       }},
      {"student_get", "student_get",
       [](Picks& p) {
         return Json{{"id", p.student()}};
       }},
      {"payment_preview", "payment_preview",
       [](Picks& p) {
         return Json{{"studentId", p.student()}, {"amount", 50'000}};
       }},
      {"enroll_preview", "enroll_preview", [](Picks& p) { return enroll_request(p); }},
      {"timetable (one week)", "timetable",
       [](Picks& p) {
         return Json{{"from", zuvo::core::format_date(p.today)},
                     {"to", zuvo::core::format_date(zuvo::core::add_days(p.today, 6))}};
       }},
  };
}

// Each report over the month before today (a range) or as of today, and the home dashboard.
std::vector<CallKind> report_kinds() {
  std::vector<CallKind> kinds = {{"home", "home", [](Picks&) { return Json::object(); }}};
  for (const zuvo::core::ReportKindInfo& info : zuvo::core::report_kinds()) {
    const std::string name(info.name);
    kinds.push_back({"report_run " + name, "report_run", [name](Picks& p) {
                       return Json{{"kind", name},
                                   {"params",
                                    {{"from", zuvo::core::format_date(zuvo::core::add_days(p.today, -30))},
                                     {"to", zuvo::core::format_date(p.today)},
                                     {"date", zuvo::core::format_date(p.today)}}}};
                     }});
  }
  return kinds;
}

// Every report exported with the same periods as it is run.
std::vector<CallKind> export_kinds() {
  std::vector<CallKind> kinds;
  for (const CallKind& report : report_kinds()) {
    if (report.command != "report_run") continue;
    kinds.push_back(
        {"report_export" + report.label.substr(std::string("report_run").size()), "report_export", report.args});
  }
  return kinds;
}

std::vector<CallKind> list_kinds() {
  return {
      {"students_list", "students_list",
       [](Picks&) {
         return Json{{"owing", false}};
       }},
      {"students_list (owing)", "students_list",
       [](Picks&) {
         return Json{{"owing", true}};
       }},
  };
}

std::vector<CallKind> write_kinds() {
  return {
      {"payment_commit", "payment_commit",
       [](Picks& p) {
         return Json{{"input", {{"student_id", p.student()}, {"amount", 20'000}, {"method", "cash"}}}};
       },
       true},
      {"enroll_commit", "enroll_commit", [](Picks& p) { return enroll_request(p); }, true},
      {"student_create", "student_create",
       [](Picks& p) {
         return Json{{"input",
                      {{"full_name", "طالب القياس " + std::to_string(p.next_phone)},
                       {"phone", "095" + std::to_string(8'000'000 + p.next_phone++)}}}};
       },
       true},
      {"expense_create", "expense_create",
       [](Picks& p) {
         return Json{{"input",
                      {{"category_id", "ec-other"},
                       {"amount", 1'000},
                       {"method", "cash"},
                       {"money_account_id", "cash-main"},
                       {"date", zuvo::core::format_date(p.today)}}}};
       },
       true},
  };
}

// The two references timed beside the program's calls at the same moment: the cheapest call
// through the same path (two one-row reads under the store's lock), the machine's share of a quick
// read's tail; and a commit's worth of pages synced to a scratch file, the disk's share of a write's.
const CallKind& reference_call() {
  static const CallKind kind{"app_info (reference)", "app_info", [](Picks&) { return Json::object(); }};
  return kind;
}
constexpr const char* kSyncReference = "40 pages synced (reference)";
constexpr const char* kWorkReference = "1.5 ms of arithmetic (reference)";

// A fixed piece of arithmetic, about as long as a search on a quiet machine: how much longer the
// machine makes a task of that length at this moment, whatever the program does.
double arithmetic_ms() {
  static const std::uint64_t rounds = [] {
    std::vector<double> trial;
    for (int i = 0; i < 5; ++i) {
      const auto start = Clock::now();
      volatile std::uint64_t x = 88172645463325252ULL;
      for (int k = 0; k < 1'000'000; ++k) x = x ^ (x << 13) ^ (x >> 7) ^ (x << 17);
      trial.push_back(ms_since(start));
    }
    return static_cast<std::uint64_t>(1.5 / std::max(percentile(trial, 0.0), 1e-3) * 1'000'000);
  }();
  const auto start = Clock::now();
  volatile std::uint64_t x = 88172645463325252ULL;
  for (std::uint64_t k = 0; k < rounds; ++k) x = x ^ (x << 13) ^ (x >> 7) ^ (x << 17);
  return ms_since(start);
}
constexpr int kReferencePages = 40;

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

double call_ms(BenchApp& app, const CallKind& kind, Picks& picks) {
  Answer answer = app.call(kind.command, kind.args(picks));
  if (!answer.ok) fail(kind.label + " was refused: " + answer.text);
  // A workbook is removed once written, so that thousands of exports leave no trace.
  if (kind.command == "report_export") fs::remove(Json::parse(answer.text).value("path", ""));
  return answer.answered_ms;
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

// The mix: what a front desk does in a busy hour, in a fixed order.
std::vector<CallKind> mix_kinds() {
  std::vector<CallKind> reads = read_kinds(), writes = write_kinds(), lists = list_kinds(), reports = report_kinds();
  std::vector<CallKind> mix;
  for (int round = 0; round < 10; ++round) {
    for (const CallKind& kind : reads) mix.push_back(kind);
    mix.push_back(reads[0]);
    mix.push_back(reads[1]);
    mix.push_back(writes[round % writes.size()]);
    if (round % 5 == 0) mix.push_back(lists[0]);
    if (round % 2 == 0) mix.push_back(reports[(round / 2) % reports.size()]);
  }
  return mix;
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

// `count` more students, registered one by one as the front desk does, each with the name of a
// student already on file (so names repeat as they do in a real centre) and a phone of its own.
void register_more_students(BenchApp& app, int count) {
  std::vector<std::string> names;
  {
    auto store = app.store();
    auto found = store->conn.query_text_list("SELECT full_name FROM student ORDER BY student_no");
    if (!found || found->empty()) fail("no student names");
    names = std::move(*found);
  }
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    app.ok("student_create", {{"input",
                               {{"full_name", names[static_cast<std::size_t>(i) % names.size()]},
                                {"phone", "095" + std::to_string(7'000'000 + i)}}}});
  }
  std::printf("registered %d more students in %.1f s\n", count, ms_since(start) / 1000);
}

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
    const fs::path work = fresh_copy(fixture, options, plan);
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
  const fs::path work = fresh_copy(fixture, options, plan);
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
  const fs::path work = fresh_copy(fixture, options, plan);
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
      const fs::path again = fresh_copy(fixture, options, plan, "restart-");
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
