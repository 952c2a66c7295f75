// report_export of a 50,000-row report (dues ageing: 50,000 students each owing one instalment)
// through the dispatcher, beside libxlsxwriter writing the same cells bare (no formats, widths or
// frozen panes) from the same table, in one run; prints both and their ratio. Also shows where
// the export's time goes: the report alone (report_run) and the workbook writer alone.
//
// With `--centre <ProgramData folder> <YYYY-MM-DD> [repeats]` it instead splits the unpaid months'
// export on a copy of a centre (as answers_bench opens one): the report built, the workbook
// written, the table freed and the whole command, each with its wall time and the CPU time of its
// thread (user and system apart), medians of `repeats`; then the two reads of the report's sheet,
// its first 100 rows and the whole report asked for after them. Under callgrind, `split_once` is the
// function to collect (`--toggle-collect=*split_once*`).
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/commands/registry.h"
#include "app/commands/reports/workbook.h"
#include "app/dispatch/call.h"
#include "app/dispatch/dispatcher.h"
#include "app/frame/access.h"
#include "app/shell.h"
#include "app/startup.h"
#include "bench/support/bench_app.h"
#include "bench/support/stats.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "store/connection.h"
#include "store/reports/reports.h"
#include "store/store.h"
#include "tests/support/pinned_machine.h"
#include "wiring/platform_system.h"

namespace {

using zuvo::bench::Clock;
using zuvo::bench::median;
using zuvo::bench::ms_since;
namespace fs = std::filesystem;

constexpr int kRows = 50'000;
constexpr int kRuns = 5;

void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "report_export_bench: %s failed\n", what);
    std::exit(1);
  }
}

// 50,000 students, each with one open instalment; due dates spread over six months so every
// ageing bucket and the upcoming column hold amounts. Written bare in one transaction: bench data.
void fill(zuvo::store::Connection& conn) {
  must(conn.exec("BEGIN IMMEDIATE").has_value(), "BEGIN");
  must(conn.exec("INSERT INTO staff_user(id, full_name, username, password_hash, role, created_at, updated_at) "
                 "VALUES ('bench-boss', 'مدير المركز', 'boss', 'x', 'manager', 't', 't');"
                 "INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at, sealed) "
                 "VALUES ('bench-entry', 1, '2025-01-01', 'charge', 't', 1);")
           .has_value(),
       "fixture rows");
  for (int i = 0; i < kRows; ++i) {
    const std::string n = std::to_string(i);
    const std::string due = "2025-0" + std::to_string(1 + i % 6) + "-15";
    must(conn.execute("INSERT INTO student(id, student_no, full_name, phone, created_at, updated_at) "
                      "VALUES (?1, ?2, ?3, '+218912345678', 't', 't')",
                      {"s" + n, static_cast<std::int64_t>(i + 1), "طالب رقم " + n})
             .has_value(),
         "student");
    must(conn.execute(
                 "INSERT INTO charge(id, student_id, kind, label_ar, gross_dh, net_dh, journal_entry_id, created_at) "
                 "VALUES (?1, ?2, 'course', 'رسوم الدورة', ?3, ?3, 'bench-entry', 't')",
                 {"c" + n, "s" + n, static_cast<std::int64_t>(100000 + i)})
             .has_value(),
         "charge");
    must(conn.execute("INSERT INTO installment(id, charge_id, student_id, seq, due_date, amount_dh, label_ar) "
                      "VALUES (?1, ?2, ?3, 1, ?4, ?5, 'قسط')",
                      {"i" + n, "c" + n, "s" + n, due, static_cast<std::int64_t>(100000 + i)})
             .has_value(),
         "installment");
  }
  must(conn.exec("COMMIT").has_value(), "COMMIT");
}

// Calls a command through the dispatcher and waits for its answer.
std::pair<bool, std::string> call(zuvo::app::Shell& shell, const std::string& name, const std::string& args) {
  auto answer = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  auto answered = answer->get_future();
  zuvo::app::CallRecord record(name, args, false, [answer](bool ok, std::string json) {
    answer->set_value({ok, std::move(json)});
  });
  must(zuvo::app::dispatch_command(zuvo::app::command_table(), shell, std::move(record)), "dispatch");
  return answered.get();
}

// The same cells as the export, written with no formats at all.
double bare_write(const zuvo::core::ReportTable& table, const fs::path& path) {
  auto start = Clock::now();
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  worksheet_write_string(sheet, 0, 0, table.title.c_str(), nullptr);
  if (table.subtitle) worksheet_write_string(sheet, 1, 0, table.subtitle->c_str(), nullptr);
  lxw_row_t row = table.subtitle ? 4 : 3;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    worksheet_write_string(sheet, row, static_cast<lxw_col_t>(i), table.columns[i].label.c_str(), nullptr);
  }
  for (const auto& values : table.rows) {
    ++row;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      auto found = values.find(table.columns[i].key);
      if (found == values.end()) continue;
      if (const auto* text = std::get_if<std::string>(&found->second)) {
        worksheet_write_string(sheet, row, static_cast<lxw_col_t>(i), text->c_str(), nullptr);
      } else if (const auto* number = std::get_if<std::int64_t>(&found->second)) {
        worksheet_write_number(sheet, row, static_cast<lxw_col_t>(i), static_cast<double>(*number), nullptr);
      }
    }
  }
  must(workbook_close(book) == LXW_NO_ERROR, "bare workbook");
  return ms_since(start);
}

// The calling thread's CPU time so far, user and system apart, in ms.
struct ThreadCpu {
  double user = 0;
  double system = 0;
};

ThreadCpu thread_cpu() {
  rusage used{};
  ::getrusage(RUSAGE_THREAD, &used);
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  return {ms(used.ru_utime), ms(used.ru_stime)};
}

// One step's wall time and its thread's CPU time.
struct Step {
  double wall = 0;
  double user = 0;
  double system = 0;
};

template <typename F>
Step timed(F&& step) {
  const ThreadCpu before = thread_cpu();
  auto start = Clock::now();
  step();
  Step took{ms_since(start), 0, 0};
  const ThreadCpu after = thread_cpu();
  took.user = after.user - before.user;
  took.system = after.system - before.system;
  return took;
}

struct Split {
  Step build, write, free;
};

// The unpaid months built, written to `path` and freed, each step timed.
[[gnu::noinline]] Split split_once(zuvo::bench::BenchApp& app, const zuvo::core::ReportParams& params,
                                   const fs::path& path) {
  Split split;
  std::optional<zuvo::core::ReportTable> table;
  split.build = timed([&] {
    auto store = app.store();
    auto built = zuvo::store::build_report(store->conn, zuvo::core::ReportKind::unpaid_months, params);
    must(built.has_value(), "build_report");
    table = std::move(*built);
  });
  split.write = timed([&] { must(zuvo::app::export_report_xlsx(*table, path).has_value(), "export_report_xlsx"); });
  split.free = timed([&] { table.reset(); });
  return split;
}

int split_center(const fs::path& program_data, const std::string& day_text, int repeats) {
  auto day = zuvo::core::parse_date(day_text);
  must(day.has_value(), "the day");
  const fs::path out = fs::temp_directory_path() / ("zuvo-export-split-" + std::to_string(::getpid()));
  fs::create_directories(out / "profile" / "Documents");
  ::setenv("USERPROFILE", (out / "profile").c_str(), 1);
  zuvo::bench::bench_system().set_day(*day);
  zuvo::bench::BenchApp app(program_data);
  zuvo::bench::sign_in_manager(app);
  zuvo::core::ReportParams params;
  params.today = *day;
  params.date = *day;
  params.generated_at = zuvo::core::format_timestamp(zuvo::core::now_ms());

  std::vector<Split> splits;
  std::vector<double> commands, cuts, follow_ups;
  const zuvo::bench::Json args = {{"kind", "unpaid_months"}, {"params", {{"date", day_text}}}};
  zuvo::bench::Json cut_args = args;
  cut_args["first_rows"] = 100;            // the page's first screen
  for (int i = 0; i < repeats + 1; ++i) {  // the first round warms the caches and is dropped
    Split split = split_once(app, params, out / "split.xlsx");
    fs::remove(out / "split.xlsx");
    zuvo::bench::Answer exported = app.call("report_export", args);
    must(exported.ok, "report_export");
    fs::remove(zuvo::bench::Json::parse(exported.text).value("path", ""));
    zuvo::bench::Answer cut = app.call("report_run", cut_args);
    zuvo::bench::Answer follow_up = app.call("report_run", args);
    must(cut.ok && follow_up.ok, "report_run");
    if (i == 0) continue;
    splits.push_back(split);
    commands.push_back(exported.answered_ms);
    cuts.push_back(cut.answered_ms);
    follow_ups.push_back(follow_up.answered_ms);
  }
  auto row = [&](const char* name, Step Split::*step) {
    std::vector<double> wall, user, system;
    for (const Split& split : splits) {
      wall.push_back((split.*step).wall);
      user.push_back((split.*step).user);
      system.push_back((split.*step).system);
    }
    std::printf("  %-28s %9.1f %9.1f %9.1f\n", name, median(wall), median(user), median(system));
  };
  std::printf("unpaid months' export split, median of %d (ms):\n  %-28s %9s %9s %9s\n", repeats, "", "wall", "user",
              "system");
  row("report built (build_report)", &Split::build);
  row("workbook written", &Split::write);
  row("table freed", &Split::free);
  std::printf("  %-28s %9.1f\n", "report_export (command)", median(commands));
  std::printf("the sheet's two reads, median of %d (ms):\n", repeats);
  std::printf("  %-28s %9.1f\n", "report_run, first 100 rows", median(cuts));
  std::printf("  %-28s %9.1f\n", "report_run, whole after it", median(follow_ups));
  fs::remove_all(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string_view(argv[1]) == "--centre") {
    return split_center(argv[2], argv[3], argc >= 5 ? std::max(1, std::atoi(argv[4])) : 5);
  }
  static zuvo::test::PinnedMachine machine;
  zuvo::core::install_system(machine);
  machine.pin_clock_ms(1'742'464'800'000);  // 2025-03-20T10:00:00Z
  std::string root = (fs::temp_directory_path() / "zuvo-bench-XXXXXX").string();
  must(::mkdtemp(root.data()) != nullptr, "mkdtemp");
  ::setenv("ProgramData", root.c_str(), 1);
  ::setenv("USERPROFILE", (fs::path(root) / "no-profile").c_str(), 1);  // exports go to the data folder

  zuvo::app::Shell shell;
  must(zuvo::app::start_store(shell).has_value(), "start");
  zuvo::app::AppState& state = *shell.state();
  {
    auto db = state.db.lock();
    must(db.has_value(), "db lock");
    auto fill_start = Clock::now();
    fill((*db)->conn);
    std::printf("fixture: %d students with one open instalment each (%.0f ms)\n", kRows, ms_since(fill_start));
  }
  zuvo::core::SignedInUser boss{"bench-boss", "مدير المركز", "boss", zuvo::core::Role::manager, {}};
  must(zuvo::app::set_signed_in(state, boss).has_value(), "sign in");

  const std::string args = R"({"kind":"dues_ageing"})";
  std::vector<double> exports, runs, writer, bare, builds;
  zuvo::core::ReportTable table;
  {
    auto db = state.db.lock();
    zuvo::core::ReportParams params;
    params.today = zuvo::core::business_today();
    params.generated_at = zuvo::core::format_timestamp(zuvo::core::now_ms());
    auto built = zuvo::store::build_report((*db)->conn, zuvo::core::ReportKind::dues_ageing, params);
    must(built.has_value(), "build_report");
    table = std::move(*built);
  }
  must(table.rows.size() == static_cast<std::size_t>(kRows), "one row per student");
  for (int i = 0; i < kRuns + 1; ++i) {  // the first round warms the caches and is dropped
    auto start = Clock::now();
    auto exported = call(shell, "report_export", args);
    const double export_ms = ms_since(start);
    must(exported.first, "report_export");
    start = Clock::now();
    must(call(shell, "report_run", args).first, "report_run");
    const double run_ms = ms_since(start);
    start = Clock::now();
    must(zuvo::app::export_report_xlsx(table, fs::path(root) / ("writer-" + std::to_string(i) + ".xlsx")).has_value(),
         "export_report_xlsx");
    const double writer_ms = ms_since(start);
    const double bare_ms = bare_write(table, fs::path(root) / ("bare-" + std::to_string(i) + ".xlsx"));
    start = Clock::now();
    {
      auto db = state.db.lock();
      zuvo::core::ReportParams params;
      params.today = zuvo::core::business_today();
      must(zuvo::store::build_report((*db)->conn, zuvo::core::ReportKind::dues_ageing, params).has_value(), "build");
    }
    builds.push_back(ms_since(start));
    if (i == 0) continue;
    exports.push_back(export_ms);
    runs.push_back(run_ms);
    writer.push_back(writer_ms);
    bare.push_back(bare_ms);
  }
  const double e = median(exports), b = median(bare);
  std::printf("\n%d-row report, %zu columns (median of %d):\n", kRows, table.columns.size(), kRuns);
  std::printf("  report_export (command: report + workbook): %9.1f ms\n", e);
  std::printf("  libxlsxwriter, same cells bare:             %9.1f ms\n", b);
  std::printf("  ratio export / bare:                        %9.2f   (target <= 1.50)\n", e / b);
  std::printf("\n  of which: the report built (build_report)    %9.1f ms\n", median(builds));
  std::printf("            report_run (command, JSON answer) %9.1f ms\n", median(runs));
  std::printf("            workbook writer alone            %9.1f ms  (ratio to bare %.2f)\n", median(writer),
              median(writer) / b);
  fs::remove_all(root);
  return 0;
}
