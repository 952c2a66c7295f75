// Writes the answers of the large reads (home, the lists, every report as of a day and over the
// month before it, a group's unpaid months, the unpaid months' and dues ageing's workbooks) into a
// folder, one file each, so two programs can be compared byte for byte on copies of one centre.
// It opens the folder as the program would on `day`: use a copy already opened on that day, so the
// start-up jobs write nothing and both programs read the same rows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/bench_app.h"
#include "bench/support/stats.h"
#include "core/calendar.h"
#include "core/report_table.h"
#include "store/connection.h"
#include "store/store.h"

namespace fs = std::filesystem;
using namespace zuvo::bench;

namespace {

void save(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) fail("cannot write " + file.string());
}

int repeats = 1;

// The answer, or the refusal, as the program gave it, with the median time of `repeats` calls.
void answer(BenchApp& app, const fs::path& out, const std::string& name, std::string_view command, const Json& args) {
  std::vector<double> times;
  Answer given;
  for (int i = 0; i < repeats; ++i) {
    given = app.call(command, args);
    times.push_back(given.answered_ms);
  }
  save(out / (name + (given.ok ? ".json" : ".refused")), given.text);
  std::printf("%-40s %8.1f ms %10zu bytes\n", name.c_str(), median(times), given.text.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) fail("usage: answers_bench <ProgramData folder> <YYYY-MM-DD> <output folder> [repeats]");
  if (argc == 5) repeats = std::max(1, std::atoi(argv[4]));
  auto day = zuvo::core::parse_date(argv[2]);
  if (!day) fail("bad day");
  const fs::path out = argv[3];
  fs::create_directories(out / "profile" / "Documents");
  ::setenv("USERPROFILE", (out / "profile").c_str(), 1);
  bench_system().set_day(*day);
  BenchApp app(argv[1]);
  sign_in_manager(app);

  const std::string today = zuvo::core::format_date(*day);
  const Json params = {
      {"from", zuvo::core::format_date(zuvo::core::add_days(*day, -30))}, {"to", today}, {"date", today}};
  answer(app, out, "home", "home", Json::object());
  answer(app, out, "students_list", "students_list", Json{{"owing", false}});
  answer(app, out, "students_list_owing", "students_list", Json{{"owing", true}});
  for (const zuvo::core::ReportKindInfo& info : zuvo::core::report_kinds()) {
    const std::string kind(info.name);
    answer(app, out, "report_" + kind, "report_run", Json{{"kind", kind}, {"params", params}});
  }
  std::string group;
  {
    auto store = app.store();
    group = store->conn
                .query_text_list(
                    "SELECT e.group_id FROM installment i JOIN installment_paid k ON k.installment_id = i.id "
                    "JOIN charge c ON c.id = i.charge_id JOIN enrollment e ON e.id = c.enrollment_id "
                    "WHERE k.amount_dh > k.paid_dh AND c.kind = 'monthly' ORDER BY i.id LIMIT 1",
                    {})
                .value_or(std::vector<std::string>{""})
                .at(0);
  }
  Json in_group = params;
  in_group["group_id"] = group;
  answer(app, out, "report_unpaid_months_group", "report_run", Json{{"kind", "unpaid_months"}, {"params", in_group}});
  for (const char* kind : {"unpaid_months", "dues_ageing"}) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
      Answer exported = app.call("report_export", Json{{"kind", kind}, {"params", params}});
      if (!exported.ok) fail("report_export " + std::string(kind) + ": " + exported.text);
      const fs::path book = Json::parse(exported.text).value("path", "");
      fs::copy_file(book, out / (std::string("export_") + kind + ".xlsx"), fs::copy_options::overwrite_existing);
      fs::remove(book);
      times.push_back(exported.answered_ms);
    }
    std::printf("%-40s %8.1f ms\n", (std::string("report_export ") + kind).c_str(), median(times));
  }
  return 0;
}
