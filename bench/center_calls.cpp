// The calls center_bench makes: the picks drawn from the centre, the arguments of each kind of
// call, the busy hour's mix, and the references timed beside the calls.
#include "bench/center_calls.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "bench/support/stats.h"
#include "core/report_table.h"
#include "store/connection.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace zuvo::bench {

namespace {

// Returns the text before the `words`-th space, or the whole name when it has fewer spaces; for
// "Ali Omar Salem", 1 gives "Ali" and 2 gives "Ali Omar". The search starts at index 1, so a space
// at index 0 is never counted.
std::string first_words(const std::string& name, int words) {
  std::size_t at = 0;
  for (int i = 0; i < words && at != std::string::npos; ++i) at = name.find(' ', at + 1);
  return at == std::string::npos ? name : name.substr(0, at);
}

// Three equal instalments in the benchmark's own group, for the preview and the commit alike.
Json enroll_request(Picks& p) {
  // Each call takes the next student from the picks' cycle, so a preview and a commit made in turn
  // act on different students.
  return Json{{"input",
               {{"student_id", p.student()},
                {"group_id", p.group},
                {"plan", "equal_installments"},
                {"installments_count", 3}}}};
}

}  // namespace

Picks make_picks(BenchApp& app, const core::CalendarDate& today) {
  Picks picks;
  picks.today = today;
  struct Row {
    std::string id, name, phone;
    std::int64_t number;
  };
  std::vector<Row> rows;
  {
    // The store handle is scoped to this block so it is released before the calls below go through
    // `app`.
    auto store = app.store();
    // Keeps every student whose number is a multiple of max(1, count/400), which gives about 400
    // picks spread over the table: 20,000 students means every 50th. Under 400 students the step
    // is 1, so every student is kept.
    auto found = store->conn.query(
        "SELECT id, full_name, phone, student_no FROM student WHERE student_no % "
        "(SELECT max(1, count(*) / 400) FROM student) = 0 ORDER BY student_no",
        {}, [](zuvo::store::Row& row) {
          return Row{row.text(0), row.text(1), row.text(2), row.i64(3)};
        });
    if (!found || found->empty()) fail("no students to pick");
    rows = std::move(*found);
  }
  // The fifth of each row's position picks the kind of search text, so the five kinds take turns
  // through the sorted picks.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    picks.students.push_back(row.id);
    switch (i % 5) {
      case 0: picks.queries.push_back(first_words(row.name, 1)); break;      // a common first name
      case 1: picks.queries.push_back(first_words(row.name, 2)); break;      // first and father's name
      // Six characters of the stored phone from index 4, with a leading "0", stand for a number
      // the desk types only in part.
      case 2: picks.queries.push_back("0" + row.phone.substr(4, 6)); break;  // a phone typed in part
      case 3: picks.queries.push_back(std::to_string(row.number)); break;    // a student number
      default: {
        std::string folded = row.name;  // a name typed with plain alef for any hamza form
        for (std::string_view hamza : {"أ", "إ", "آ"}) {
          // Replaces every occurrence, not just the first, because a name can hold several hamza
          // forms.
          for (std::size_t at; (at = folded.find(hamza)) != std::string::npos;) folded.replace(at, hamza.size(), "ا");
        }
        // When the folded name has no space, rfind gives npos and npos + 1 wraps to 0, so the
        // whole name is kept.
        picks.queries.push_back(folded.substr(folded.rfind(' ') + 1));
      }
    }
  }
  // No stored name holds these letters or words, and no Libyan mobile number (+218 9[1-5]...)
  // nor student number holds a nine-digit key that begins 96. The two-letter one is searched by
  // name only (fewer than three digits or letters).
  picks.misses = {"ظظظ", "سليمان غير مسجل", "0961234567", "0965550123", "ظظ"};
  // The first room and the first course from the catalogue set up the benchmark's group; only
  // their ids matter.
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
  // Enrolment previews and commits all go to this group, whose capacity of 100,000 keeps it from
  // filling.
  picks.group = group.value("id", "");
  return picks;
}

void register_more_students(BenchApp& app, int count) {
  std::vector<std::string> names;
  {
    auto store = app.store();
    auto found = store->conn.query_text_list("SELECT full_name FROM student ORDER BY student_no");
    if (!found || found->empty()) fail("no student names");
    names = std::move(*found);
  }
  const auto start = Clock::now();
  // Names cycle through those on file with the modulo, while phones count up from 0957000000, so
  // each new student gets a phone of its own.
  for (int i = 0; i < count; ++i) {
    app.ok("student_create", {{"input",
                               {{"full_name", names[static_cast<std::size_t>(i) % names.size()]},
                                {"phone", "095" + std::to_string(7'000'000 + i)}}}});
  }
  // ms_since gives milliseconds, so dividing by 1000 prints seconds.
  std::printf("registered %d more students in %.1f s\n", count, ms_since(start) / 1000);
}

std::vector<CallKind> read_kinds() {
  // The order matters: mix_kinds takes the first two entries, the search and the miss, as extra
  // calls in each round.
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
  // The dashboard comes first, at index 0, and export_kinds skips it by its command.
  std::vector<CallKind> kinds = {{"home", "home", [](Picks&) { return Json::object(); }}};
  for (const zuvo::core::ReportKindInfo& info : zuvo::core::report_kinds()) {
    const std::string name(info.name);
    kinds.push_back({"report_run " + name, "report_run", [name](Picks& p) {
                       // Every report gets both a 30-day range and a single date, so whichever of
                       // them its kind reads is set.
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

std::vector<CallKind> mix_kinds() {
  std::vector<CallKind> reads = read_kinds(), writes = write_kinds(), lists = list_kinds(), reports = report_kinds();
  std::vector<CallKind> mix;
  // Each round has the six reads, one more search and one more miss, and one write, which gives 9
  // calls. Lists come on rounds 0 and 5, and reports on the even rounds. That makes 97 calls in
  // all, 20 of them hits and 20 of them misses of the search.
  for (int round = 0; round < 10; ++round) {
    for (const CallKind& kind : reads) mix.push_back(kind);
    mix.push_back(reads[0]);
    mix.push_back(reads[1]);
    // With four writes, rounds 0 to 9 give three payments, three enrolments, two new students and
    // two expenses.
    mix.push_back(writes[round % writes.size()]);
    if (round % 5 == 0) mix.push_back(lists[0]);
    // Rounds 0, 2, 4, 6 and 8 take report indices 0 to 4, so the dashboard and the first four
    // reports are run once each.
    if (round % 2 == 0) mix.push_back(reports[(round / 2) % reports.size()]);
  }
  return mix;
}

double call_ms(BenchApp& app, const CallKind& kind, Picks& picks) {
  // The time returned is the answer's own answered_ms, not the time measured around this call.
  Answer answer = app.call(kind.command, kind.args(picks));
  if (!answer.ok) fail(kind.label + " was refused: " + answer.text);
  // A workbook is removed once written, so that thousands of exports leave no trace.
  if (kind.command == "report_export") fs::remove(Json::parse(answer.text).value("path", ""));
  return answer.answered_ms;
}

const CallKind& reference_call() {
  static const CallKind kind{"app_info (reference)", "app_info", [](Picks&) { return Json::object(); }};
  return kind;
}

double arithmetic_ms() {
  // The loop length is set once, on the first call. The fastest of five one-million-step trials is
  // scaled to 1.5 ms: a best of 3 ms gives 500,000 rounds.
  static const std::uint64_t rounds = [] {
    std::vector<double> trial;
    for (int i = 0; i < 5; ++i) {
      const auto start = Clock::now();
      // The volatile variable makes each step load and store memory, so the loop cannot be folded
      // away.
      volatile std::uint64_t x = 88172645463325252ULL;
      for (int k = 0; k < 1'000'000; ++k) x = x ^ (x << 13) ^ (x >> 7) ^ (x << 17);
      trial.push_back(ms_since(start));
    }
    // The floor of 1e-3 ms keeps a zero timing from dividing by zero and caps the count at 1.5e9
    // rounds.
    return static_cast<std::uint64_t>(1.5 / std::max(percentile(trial, 0.0), 1e-3) * 1'000'000);
  }();
  const auto start = Clock::now();
  volatile std::uint64_t x = 88172645463325252ULL;
  // Runs the calibrated count now, so any time over about 1.5 ms is the machine's load at this
  // moment.
  for (std::uint64_t k = 0; k < rounds; ++k) x = x ^ (x << 13) ^ (x >> 7) ^ (x << 17);
  return ms_since(start);
}

}  // namespace zuvo::bench
