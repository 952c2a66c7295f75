// Writing the large centre day by day: the catalogue and the class groups through the commands,
// then for every day of three years the start-up jobs, new students with their enrolments, the
// day's payments and expenses and the cash close, in one write transaction through the store's
// own operations.
#include "bench/support/center_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include "app/startup_jobs.h"
#include "bench/support/bench_app.h"
#include "store/connection.h"
#include "store/enroll/enrollment.h"
#include "store/finance/cash.h"
#include "store/finance/expenses.h"
#include "store/payments/payments.h"
#include "store/store.h"
#include "store/students/students.h"
#include "store/write_tx.h"

namespace zuvo::bench {
namespace {

// Bump when the generator changes what it writes: older cache entries are then not used.
constexpr int kFixtureFormat = 1;

// First names: registration draws from all thirty for the first name, from the first twenty for
// the middle name and from the first ten for a guardian, while instructor i takes entry i % 30.
constexpr std::array<std::string_view, 30> kFirstNames = {
    "محمد",  "أحمد",  "علي",  "عمر",  "خالد", "يوسف", "إبراهيم", "مصطفى", "سالم", "عبدالله",
    "فاطمة", "عائشة", "مريم", "سارة", "هدى",  "نور",  "آمنة",    "خديجة", "زينب", "أسماء",
    "حمزة",  "طارق",  "أنس",  "معاذ", "بلال", "رحاب", "سلمى",    "إيمان", "هالة", "ريم"};
// Family names: instructor i takes entry (i * 7) % 30, and because 7 and 30 share no factor,
// thirty consecutive instructors get thirty different family names (i = 1 gives 7, i = 5 gives 5).
constexpr std::array<std::string_view, 30> kFamilyNames = {
    "الورفلي",  "المصراتي", "الزوي",    "الترهوني", "القماطي", "الشريف",  "بن علي",   "الغرياني",
    "السنوسي",  "المقريف",  "الفيتوري", "الككلي",   "بوزيد",   "الحاسي",  "العبيدي",  "التاجوري",
    "الزنتاني", "الدرسي",   "المغربي",  "الكيلاني", "البرعصي", "الجهاني", "الفرجاني", "الطرابلسي",
    "الشاوش",   "بن سعود",  "الهوني",   "القذافي",  "المنفي",  "الساعدي"};
// Expense category ids, one drawn per expense with below(6).
constexpr std::array<std::string_view, 6> kCategories = {"ec-rent",        "ec-utilities", "ec-supplies",
                                                         "ec-maintenance", "ec-marketing", "ec-other"};
// Paired with kEndTimes by index: place % 6 picks the start and the end together.
constexpr std::array<std::string_view, 6> kStartTimes = {"09:00", "11:00", "13:00", "15:00", "17:00", "19:00"};
constexpr std::array<std::string_view, 6> kEndTimes = {"10:30", "12:30", "14:30", "16:30", "18:30", "20:30"};
constexpr std::array<int, 6> kWeekdays = {6, 0, 1, 2, 3, 4};  // Saturday to Thursday
// A place p is weekday kWeekdays[p / 6] at time p % 6; for example, p = 8 is kWeekdays[1] (0) from
// 13:00 to 14:30.
constexpr int kPlaces = 36;                                   // six days, six times
// Used as each room's capacity, each group's capacity and the enrolment limit in open_group_for.
constexpr int kCapacity = 30;
// A group's length in days: end_day is start_day plus 120 for a fixed-price course or 270 for a
// monthly one.
constexpr int kFixedDays = 120;
constexpr int kMonthlyDays = 270;

// Courses alternate by index: odd indexes are monthly and even ones fixed. courses_ keeps save
// order, so GroupPlan::course indexes into it.
struct CourseInfo {
  std::string id;
  bool monthly = false;
  std::int64_t price_dh = 0;
};

// Every plan is fixed by plan_groups before the first day is lived. id stays empty until
// create_group runs 14 days before start_day, enrolled counts only this generator's enrolments,
// and completed is set once group_set_status has been sent.
struct GroupPlan {
  int course = 0;
  int instructor = 0;
  int start_day = 0;  // days after the first day
  int end_day = 0;
  // Slot s meets at places[s] in room rooms[s]; rooms[s] indexes rooms_.
  std::array<int, 2> places{};
  std::array<int, 2> rooms{};
  std::string id;  // set once created
  int enrolled = 0;
  bool completed = false;
};

struct StudentInfo {
  std::string id;
  std::int64_t owed_dh = 0;  // what the generator expects the student to owe; only steers payments
};

// Indexes into students_ and groups_, one per monthly enrolment, billed on each month's first day.
struct MonthlySeat {
  int student = 0;
  int group = 0;
};

// Keeps references to the plan and the app, so both must outlive it. Every draw comes from random_
// in a fixed order, so one seed always replays the same centre.
class Generator {
 public:
  // days_ counts both ends: 2023-01-01 to 2025-12-31 gives 1095 + 1 = 1096 days.
  Generator(const FixturePlan& plan, BenchApp& app) : plan_(plan), app_(app), random_(plan.seed * 7919 + 17) {
    days_ = static_cast<int>(core::days_between(plan.first_day, plan.last_day)) + 1;
  }

  void run() {
    // The catalogue is saved on a clock 30 days before the first day, so the manager, courses,
    // rooms and instructors predate every lived day.
    bench_system().set_day(core::add_days(plan_.first_day, -30));
    sign_in_manager(app_);
    // begin_write attributes each day's transaction to this id; text ends the benchmark when no
    // row comes back.
    manager_id_ = text("SELECT id FROM staff_user WHERE username = ?1", std::string(kManagerUsername));
    app_.ok("center_save", {{"patch", {{"name", "مركز الأفق للتدريب"}, {"city", "طرابلس"}}}});
    make_catalog();
    // Must follow make_catalog: it reads courses_ for the monthly flag and sizes the busy grids
    // from the catalogue.
    plan_groups();
    {
      auto store = app_.store();
      // Only the day loop runs with unsynced commits. The guard is scoped to this block, so the
      // store is not held when live_day starts.
      if (!store->conn.exec("PRAGMA synchronous = OFF")) fail("PRAGMA synchronous");
    }
    for (int day = 0; day < days_; ++day) {
      live_day(day);
      // Prints every 30th day and the last one; with 1096 days that is after day 30, 60, …, 1080
      // and then 1096.
      if (day % 30 == 29 || day == days_ - 1) {
        std::fprintf(stderr, "fixture: day %d of %d, %d students, %d payments, %d expenses\n", day + 1, days_,
                     students_made_, payments_made_, expenses_made_);
      }
    }
  }

 private:
  // Runs one query with one parameter and returns the first value of the first row; an error or an
  // empty result ends the benchmark.
  std::string text(std::string_view sql, store::Param param) {
    auto store = app_.store();
    auto values = store->conn.query_text_list(sql, {param});
    if (!values || values->empty()) fail("no row for " + std::string(sql));
    return values->front();
  }

  // Gives a value in [0, n); n must be positive.
  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  // For example, chance(30) is true when below(100) is 0 to 29.
  bool chance(int percent) { return below(100) < percent; }
  core::CalendarDate date_of(int day) const { return core::add_days(plan_.first_day, day); }

  void make_catalog() {
    const FixtureSize& size = plan_.size;
    for (int i = 0; i < size.courses; ++i) {
      CourseInfo course;
      course.monthly = i % 2 == 1;
      // One below(13) per course: monthly prices run from 80,000 to 200,000 in steps of 10,000,
      // and fixed prices from 300,000 to 900,000 in steps of 50,000.
      course.price_dh = course.monthly ? 80'000 + 10'000 * below(13) : 300'000 + 50'000 * below(13);
      Json saved = app_.ok("course_save", {{"input",
                                            {{"name", "دورة " + std::to_string(i + 1)},
                                             {"pricing_type", course.monthly ? "monthly" : "fixed"},
                                             {"default_price", course.price_dh},
                                             {"default_sessions", course.monthly ? 8 : 24}}}});
      course.id = saved.value("id", "");
      courses_.push_back(std::move(course));
    }
    for (int i = 0; i < size.rooms; ++i) {
      Json saved =
          app_.ok("room_save", {{"input", {{"name", "القاعة " + std::to_string(i + 1)}, {"capacity", kCapacity}}}});
      rooms_.push_back(saved.value("id", ""));
    }
    for (int i = 0; i < size.instructors; ++i) {
      // Pay rules cycle by index: per_session, then percent_collected, then per_hour.
      Json rule = i % 3 == 0   ? Json{{"kind", "per_session"}, {"rate", 20'000}}
                  : i % 3 == 1 ? Json{{"kind", "percent_collected"}, {"percent_bp", 3000}}
                               : Json{{"kind", "per_hour"}, {"rate", 10'000}};
      // Each instructor gets a distinct phone; i = 4 gives "0923000004".
      std::string phone = "092" + std::to_string(3'000'000 + i);
      Json saved =
          app_.ok("instructor_save",
                  {{"input",
                    {{"kind", "instructor"},
                     {"full_name", std::string(kFirstNames[i % 30]) + " " + std::string(kFamilyNames[(i * 7) % 30])},
                     {"phone", phone},
                     {"default_pay_rule", rule}}}});
      instructors_.push_back(saved.value("id", ""));
    }
  }

  // Dates spread over the three years; weekly places chosen so that no instructor and no room is
  // ever booked twice at one time, whatever the dates.
  void plan_groups() {
    const FixtureSize& size = plan_.size;
    // A place marked busy is never freed, so clashes are impossible whatever the dates. Each group
    // takes two places from one instructor out of instructors × 36 (1080 by default for 800
    // needed).
    std::vector<std::array<bool, kPlaces>> instructor_busy(size.instructors), room_busy(size.rooms);
    for (auto& row : instructor_busy) row.fill(false);
    for (auto& row : room_busy) row.fill(false);
    // Returns the lowest-numbered room free at that place, or -1 when none is.
    auto free_room = [&](int place) {
      for (int r = 0; r < size.rooms; ++r) {
        if (!room_busy[r][place]) return r;
      }
      return -1;
    };
    for (int g = 0; g < size.groups; ++g) {
      GroupPlan group;
      group.course = g % size.courses;
      // Start days are spread evenly over the first days_ − 60 days, plus 0–9 days of jitter; with
      // 1096 days and 400 groups, g = 200 starts on day 518 plus below(10).
      group.start_day = static_cast<int>(static_cast<std::int64_t>(g) * (days_ - 60) / size.groups) + below(10);
      // end_day may lie past the last lived day; such a group is never completed.
      group.end_day = group.start_day + (courses_[group.course].monthly ? kMonthlyDays : kFixedDays);
      bool placed = false;
      // Instructors are tried in turn from g % instructors. Each try scans places from (g * 7) %
      // 36, wrapping, for two places with the instructor free and a room free.
      for (int tries = 0; tries < size.instructors && !placed; ++tries) {
        const int who = (g + tries) % size.instructors;
        int found = 0;
        int first_day_index = -1;
        for (int k = 0; k < kPlaces && found < 2; ++k) {
          const int place = (g * 7 + k) % kPlaces;
          // first_day_index holds the first chosen place's weekday index, so the second place
          // falls on another day; -1 matches none.
          if (instructor_busy[who][place] || place / 6 == first_day_index) continue;
          const int room = free_room(place);
          if (room < 0) continue;
          group.places[found] = place;
          group.rooms[found] = room;
          first_day_index = place / 6;
          ++found;
        }
        // Nothing has been marked yet, so a failed try leaves the grids untouched for the next
        // instructor.
        if (found < 2) continue;
        group.instructor = who;
        for (int s = 0; s < 2; ++s) {
          instructor_busy[who][group.places[s]] = true;
          room_busy[group.rooms[s]][group.places[s]] = true;
        }
        placed = true;
      }
      if (!placed) fail("no free weekly places for group " + std::to_string(g));
      groups_.push_back(std::move(group));
    }
  }

  void create_group(int g) {
    GroupPlan& group = groups_[g];
    const CourseInfo& course = courses_[group.course];
    Json slots = Json::array();
    for (int s = 0; s < 2; ++s) {
      const int place = group.places[s];
      slots.push_back({{"weekday", kWeekdays[place / 6]},
                       {"start", kStartTimes[place % 6]},
                       {"end", kEndTimes[place % 6]},
                       {"room_id", rooms_[group.rooms[s]]}});
    }
    Json saved = app_.ok("group_save", {{"input",
                                         {{"course_id", course.id},
                                          {"name", "المجموعة " + std::to_string(g + 1)},
                                          {"pricing_type", course.monthly ? "monthly" : "fixed"},
                                          {"price", course.price_dh},
                                          {"capacity", kCapacity},
                                          {"start_date", core::format_date(date_of(group.start_day))},
                                          {"end_date", core::format_date(date_of(group.end_day))},
                                          {"instructor_id", instructors_[group.instructor]},
                                          {"slots", slots},
                                          {"status", "open"}}}});
    group.id = saved.value("id", "");
    if (group.id.empty()) fail("group_save answered no id");
  }

  // Order within a day: move the clock, create and complete groups through commands, then take the
  // store guard (held to the end of the day), run the start-up jobs, update monthly billing, and
  // do one write transaction with registrations, payments, expenses and the cash close.
  void live_day(int day) {
    const core::CalendarDate today = date_of(day);
    bench_system().set_day(today);
    for (int g = 0; g < static_cast<int>(groups_.size()); ++g) {
      GroupPlan& group = groups_[g];
      // A group is created 14 days before it starts; every group with start_day below 14 is
      // created on day 0.
      if (group.id.empty() && day >= group.start_day - 14) create_group(g);
      // Completed the day after end_day; a fixed group starting on day 100 ends on day 220 and is
      // completed on day 221.
      if (!group.completed && !group.id.empty() && day == group.end_day + 1) {
        app_.ok("group_set_status", {{"id", group.id}, {"status", "completed"}, {"reason", nullptr}});
        group.completed = true;
      }
    }
    auto store = app_.store();
    for (const app::StartupJob& job : app::startup_jobs()) {
      if (auto done = job.run(*store, today); !done) fail(std::string(job.name) + ": " + done.error().display());
    }
    // Only the generator's own estimate changes here, before the day's new students are
    // registered.
    if (today.day == 1) bill_monthly_seats(day);
    auto tx = store::begin_write(*store, manager_id_);
    if (!tx) fail("begin_write: " + tx.error().display());
    register_students(*tx, day, today);
    take_payments(*tx, day);
    record_expenses(*tx, day, today);
    // Comes last so the close covers the day's payments and expenses.
    close_cash(*tx, today);
    if (auto committed = store::commit_write(std::move(*tx)); !committed) {
      fail("commit of day " + core::format_date(today) + ": " + committed.error().display());
    }
  }

  // How many of `total` things fall on `day` when they are spread evenly over the days.
  int share_of(int total, int day) const {
    // Differences of floor(total × d / days_) add up to exactly total over all days; with 10,000
    // students and 1096 days, day 0 gets 9 and day 1 gets 18 − 9 = 9.
    auto upto = [&](int d) { return static_cast<std::int64_t>(total) * d / days_; };
    return static_cast<int>(upto(day + 1) - upto(day));
  }

  // A candidate is created, not completed, below capacity and within 14 days before to 30 days
  // after its start; one is drawn uniformly, or nullopt when none qualify.
  std::optional<int> open_group_for(int day) {
    std::vector<int> candidates;
    for (int g = 0; g < static_cast<int>(groups_.size()); ++g) {
      const GroupPlan& group = groups_[g];
      if (group.id.empty() || group.completed || group.enrolled >= kCapacity) continue;
      if (day >= group.start_day - 14 && day <= group.start_day + 30) candidates.push_back(g);
    }
    if (candidates.empty()) return std::nullopt;
    return candidates[below(static_cast<int>(candidates.size()))];
  }

  void register_students(store::WriteTx& tx, int day, const core::CalendarDate& today) {
    for (int n = share_of(plan_.size.students, day); n > 0; --n) {
      // The post-increment keeps index equal to this student's position in students_.
      const int index = students_made_++;
      store::StudentIn input;
      input.full_name = std::string(kFirstNames[below(30)]) + " " + std::string(kFirstNames[below(20)]) + " " +
                        std::string(kFamilyNames[below(30)]);
      // The suffix is unique per index; index 7 gives "0931000007".
      input.phone = "09" + std::to_string(1 + index % 5) + std::to_string(1'000'000 + index);
      if (chance(30))
        input.guardian_name = std::string(kFirstNames[below(10)]) + " " + std::string(kFamilyNames[below(30)]);
      input.gender = chance(50) ? "male" : "female";
      auto registered = store::register_student(tx, input);
      if (!registered) fail("register_student: " + registered.error().display());
      students_.push_back(StudentInfo{registered->student.id, 0});
      // One in ten students tries for a second enrolment; each attempt draws its own group and is
      // skipped when none is open.
      const int enrollments = chance(10) ? 2 : 1;
      for (int e = 0; e < enrollments; ++e) enroll(tx, index, day, today);
    }
  }

  void enroll(store::WriteTx& tx, int student, int day, const core::CalendarDate& today) {
    std::optional<int> g = open_group_for(day);
    if (!g) return;
    GroupPlan& group = groups_[*g];
    const CourseInfo& course = courses_[group.course];
    store::EnrollIn input;
    input.student_id = students_[student].id;
    input.group_id = group.id;
    input.plan = course.monthly ? "full" : "equal_installments";
    if (!course.monthly) input.installments_count = 3;
    const std::int64_t first_charge = course.monthly ? course.price_dh : course.price_dh;
    if (chance(50)) {
      // Half the enrolments pay a third of the price in cash up front, rounded down to a whole
      // thousand: 350,000 gives 116,000.
      input.first_payment = store::FirstPaymentIn{core::Dirhams(first_charge / 3 / 1000 * 1000), "cash", std::nullopt};
    }
    auto request = store::read_enroll_request(tx.conn(), input, today);
    if (!request) fail("read_enroll_request: " + request.error().display());
    auto enrolled = store::enroll_commit(tx, *request, store::first_payment_request(input), std::nullopt);
    if (!enrolled) fail("enroll_commit: " + enrolled.error().display());
    // payments_made_ includes first payments, which lowers take_payments' later targets; enrolled_
    // gets one entry per enrolment, so a student enrolled twice is drawn twice as often.
    ++group.enrolled;
    students_[student].owed_dh += first_charge;
    if (input.first_payment) {
      students_[student].owed_dh -= input.first_payment->amount.value();
      cash_dh_ += input.first_payment->amount.value();
      ++payments_made_;
    }
    enrolled_.push_back(student);
    if (course.monthly) monthly_seats_.push_back(MonthlySeat{student, *g});
  }

  // Each monthly seat whose group has started and is not completed adds one month's price to the
  // estimate; seats are never removed.
  void bill_monthly_seats(int day) {
    for (const MonthlySeat& seat : monthly_seats_) {
      const GroupPlan& group = groups_[seat.group];
      if (!group.completed && day > group.start_day) students_[seat.student].owed_dh += courses_[group.course].price_dh;
    }
  }

  void take_payments(store::WriteTx& tx, int day) {
    if (enrolled_.empty()) return;
    // The target is cumulative: payments × (day + 1) / days_, less what was already made, never
    // below 0; with 100,000 payments, day 0 aims at 91.
    const int wanted =
        std::max(0, static_cast<int>(std::int64_t{plan_.size.payments} * (day + 1) / days_) - payments_made_);
    static constexpr std::array<std::int64_t, 4> kChunks = {20'000, 30'000, 50'000, 100'000};
    for (int n = 0; n < wanted; ++n) {
      int student = enrolled_[below(static_cast<int>(enrolled_.size()))];
      // Up to six redraws look for a student who still owes; after that, the last student drawn
      // pays anyway, and owed_dh may go negative.
      for (int tries = 0; tries < 6 && students_[student].owed_dh <= 0; ++tries) {
        student = enrolled_[below(static_cast<int>(enrolled_.size()))];
      }
      std::int64_t amount = kChunks[below(4)];
      if (students_[student].owed_dh > 0) amount = std::min(amount, students_[student].owed_dh);
      // The chunk is capped at what is owed, rounded down to a thousand, and at least 1,000: owed
      // 45,500 with a 50,000 chunk gives 45,000.
      amount = std::max<std::int64_t>(1'000, amount / 1000 * 1000);
      store::PaymentIn payment;
      payment.student_id = students_[student].id;
      payment.amount = core::Dirhams(amount);
      payment.method = chance(85) ? core::PaymentMethod::cash : core::PaymentMethod::transfer;
      // The running payment count makes each transfer reference distinct.
      if (payment.method == core::PaymentMethod::transfer)
        payment.transfer_ref = "TRF-" + std::to_string(payments_made_);
      auto paid = store::commit_payment(tx, payment);
      if (!paid) fail("commit_payment: " + paid.error().display());
      students_[student].owed_dh -= amount;
      // Only cash feeds cash_dh_, since that tally gates expenses.
      if (payment.method == core::PaymentMethod::cash) cash_dh_ += amount;
      ++payments_made_;
    }
  }

  void record_expenses(store::WriteTx& tx, int day, const core::CalendarDate& today) {
    for (int n = share_of(plan_.size.expenses, day); n > 0; --n) {
      // Amounts run from 5,000 to 60,000 in steps of 1,000.
      const std::int64_t amount = 5'000 + 1'000 * below(56);
      // The return drops the rest of the day's expenses, and they are never made up later, so
      // expenses_made_ can end below the planned count.
      if (cash_dh_ < amount + 200'000) return;  // the box keeps a float
      store::ExpenseIn expense;
      expense.category_id = std::string(kCategories[below(6)]);
      expense.amount = core::Dirhams(amount);
      expense.method = "cash";
      // Taken from the same account that close_cash closes.
      expense.money_account_id = "cash-main";
      expense.paid_to = "مورد " + std::to_string(1 + below(40));
      expense.date = today;
      auto made = store::create_expense(tx, expense, today);
      if (!made) fail("create_expense: " + made.error().display());
      cash_dh_ -= amount;
      ++expenses_made_;
    }
  }

  void close_cash(store::WriteTx& tx, const core::CalendarDate& today) {
    // Computes the day's expected amount for cash-main and passes that same amount to
    // close_cash_box.
    auto day = store::compute_cash_day(tx.conn(), today, std::string("cash-main"));
    if (!day) fail("compute_cash_day: " + day.error().display());
    auto closed = store::close_cash_box(tx, today, day->expected, "", std::string("cash-main"), today);
    if (!closed) fail("close_cash_box: " + closed.error().display());
  }

  const FixturePlan& plan_;
  BenchApp& app_;
  std::mt19937_64 random_;
  int days_ = 0;
  std::string manager_id_;
  std::vector<CourseInfo> courses_;
  std::vector<std::string> rooms_;
  std::vector<std::string> instructors_;
  std::vector<GroupPlan> groups_;
  std::vector<StudentInfo> students_;
  std::vector<int> enrolled_;  // students with at least one enrolment (repeated per enrolment)
  std::vector<MonthlySeat> monthly_seats_;
  // The generator's tally of cash: cash first payments and cash payments in, cash expenses out.
  std::int64_t cash_dh_ = 0;
  int students_made_ = 0;
  int payments_made_ = 0;
  int expenses_made_ = 0;
};

}  // namespace

// Groups, payments and expenses scale by students / 10,000 with floors of 12, 100 and 50; 100
// students gives 12 groups, 1,000 payments and 50 expenses. Courses, rooms and instructors keep
// their defaults.
FixtureSize FixtureSize::for_students(int students) {
  FixtureSize size;
  auto scaled = [&](int full, int least) {
    return std::max(least, static_cast<int>(static_cast<std::int64_t>(full) * students / 10'000));
  };
  size.students = students;
  size.groups = scaled(400, 12);
  size.payments = scaled(100'000, 100);
  size.expenses = scaled(5'000, 50);
  return size;
}

// For example, seed 1, 10,000 students and build "plain" give "centre-f1-s1-n10000-plain".
std::string FixturePlan::key(std::string_view build) const {
  return "centre-f" + std::to_string(kFixtureFormat) + "-s" + std::to_string(seed) + "-n" +
         std::to_string(size.students) + "-" + std::string(build);
}

std::filesystem::path ensure_fixture(const std::filesystem::path& cache_root, const FixturePlan& plan,
                                     std::string_view build) {
  namespace fs = std::filesystem;
  const fs::path done = cache_root / plan.key(build);
  // A finished entry is recognised by its Zuvo folder. Generation goes into a wiped ".partial"
  // folder that is renamed only at the end, so an interrupted run never passes this check.
  if (fs::exists(done / "Zuvo")) return done;
  const fs::path partial = cache_root / (plan.key(build) + ".partial");
  fs::remove_all(partial);
  fs::create_directories(partial);
  std::fprintf(stderr, "fixture: generating %s (this takes a while at full size)\n", done.c_str());
  auto start = Clock::now();
  // Seeded before the app starts, so ids and keys come from the seeded generator.
  bench_system().seed(plan.seed);
  {
    // The block destroys the app before the folder is renamed.
    BenchApp app(partial);
    Generator(plan, app).run();
  }
  fs::rename(partial, done);
  std::fprintf(stderr, "fixture: generated in %.1f s\n", ms_since(start) / 1000);
  return done;
}

}  // namespace zuvo::bench
