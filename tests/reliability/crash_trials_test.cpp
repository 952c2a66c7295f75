// Crash trials over money: the real program takes enrolments, payments, voids, refunds, expenses,
// transfers, adjustments and payouts from several connections at once, is killed with SIGKILL at
// a random moment, and is started again on the same files. After every restart the books must
// hold every write the program acknowledged, and every ledger invariant. CI runs a few trials;
// scripts/reliability.sh runs the long form (ZUVO_CRASH_TRIALS=1000).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/dispatch/json.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "store/connection.h"
#include "store/database.h"
#include "tests/support/ledger_invariants.h"
#include "tests/support/served_zuvo.h"

namespace zuvo::test {
namespace {

using app::Json;

// An unset variable gives the fallback. A set variable is read by `atoi`, so non-numeric text
// reads as 0.
int setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value == nullptr ? fallback : std::atoi(value);
}

constexpr std::string_view kPassword = "Crash-trial-pass-1";

// One acknowledged write and the question that finds it in the books.
struct Ack {
  // A `count(*)` query with `?1` bound to `id`. After a restart it must return exactly 1, or the
  // acknowledged write counts as lost.
  std::string question;  // a count query with ?1, which must give 1
  std::string id;
};

// What the workers share: the students and payments acknowledged so far, and every ack.
struct Ledger {
  // Guards all three vectors. Workers append to `students` and `payments` under this lock too, not
  // only through `ack`.
  std::mutex mutex;
  std::vector<std::string> students;
  std::vector<std::string> payments;
  std::vector<Ack> acks;

  void ack(std::string question, std::string id) {
    std::lock_guard hold(mutex);
    acks.push_back({std::move(question), std::move(id)});
  }
  // Picks uniformly under the lock and returns a copy, so the caller keeps a valid id while other
  // workers push to the list. An empty list gives an empty string, which callers treat as "nothing
  // to act on yet".
  std::string any(std::vector<std::string>& list, std::mt19937_64& rng) {
    std::lock_guard hold(mutex);
    if (list.empty()) return {};
    return list[rng() % list.size()];
  }
};

struct Center {
  std::string group;
  std::string instructor;
};

// Signs in as the manager created in `set_up`. The test does this again at the start of each
// trial, after every restart.
bool sign_in(BridgeClient& client) {
  return client.call("auth_login", {{"username", "boss"}, {"password", kPassword}}).ok();
}

// The first start: the manager, a course and an open group, an instructor, money in both boxes.
Center set_up(ServedZuvo& zuvo) {
  BridgeClient client(zuvo);
  Center center;
  // `EXPECT` rather than `ASSERT` lets set-up carry on past a failed step. The caller's check that
  // `group` is non-empty is the one that stops the test.
  auto made = client.call("setup_create_manager",
                          {{"input", {{"full_name", "مدير المركز"}, {"username", "boss"}, {"password", kPassword}}}});
  EXPECT_TRUE(made.ok()) << made.body;
  auto course = client.call(
      "course_save",
      {{"input", {{"name", "إنجليزي"}, {"pricing_type", "fixed"}, {"default_price", 300000}, {"status", "active"}}}});
  EXPECT_TRUE(course.ok()) << course.body;
  auto instructor =
      client.call("instructor_save", {{"input",
                                       {{"kind", "instructor"},
                                        {"full_name", "سالم"},
                                        {"phone", "0912345678"},
                                        {"default_pay_rule", {{"kind", "percent_collected"}, {"percent_bp", 1000}}}}}});
  EXPECT_TRUE(instructor.ok()) << instructor.body;
  center.instructor = instructor.json.value("id", "");
  auto room = client.call("room_save", {{"input", {{"name", "قاعة 1"}, {"capacity", 30}, {"status", "active"}}}});
  EXPECT_TRUE(room.ok() && room.json.is_object()) << room.body;
  auto group = client.call(
      "group_save",
      {{"input",
        {{"course_id", course.json.value("id", "")},
         {"name", "المسائية"},
         {"pricing_type", "fixed"},
         {"price", 300000},
         {"capacity", 100000},
         {"start_date", core::format_date(core::business_today())},
         {"end_date", nullptr},
         {"instructor_id", center.instructor},
         {"slots",
          Json::array(
              {{{"weekday", 0}, {"start", "10:00"}, {"end", "12:00"}, {"room_id", room.json.value("id", "")}}})},
         {"status", "open"}}}});
  EXPECT_TRUE(group.ok()) << group.body;
  if (!group.json.is_object()) return center;
  // Accepts the group id either nested under `group` or at the top level of the answer.
  center.group = group.json.contains("group") ? group.json["group"].value("id", "") : group.json.value("id", "");
  for (std::string_view account : {"cash-main", "bank-main"}) {
    auto opening =
        client.call("opening_balance_set",
                    {{"input", {{"money_account_id", account}, {"amount", 1'000'000'000}, {"date", "2020-01-01"}}}});
    EXPECT_TRUE(opening.ok()) << opening.body;
  }
  return center;
}

// One worker: random money writes on its own connection until told to stop or the program dies.
void work(const ServedZuvo& zuvo, const Center& center, Ledger& ledger, std::uint64_t seed,
          const std::atomic<bool>& stop) {
  BridgeClient client(zuvo);
  std::mt19937_64 rng(seed);
  // Returns 1 to `most` inclusive, never 0. For example `amount(1000)` lies in 1..1000.
  auto amount = [&](int most) { return static_cast<std::int64_t>(1 + rng() % most); };
  const std::string today = core::format_date(core::business_today());
  while (!stop) {
    BridgeClient::Answer answer;
    // Nine cases with payments on two of them, so payments are about 2/9 of writes and each other
    // kind about 1/9.
    switch (rng() % 9) {
      case 0: {  // a new student, enrolled with a first payment
        static std::atomic<int> phone{0};
        auto made = client.call(
            "student_create", {{"input",
                                {{"full_name", "طالب " + std::to_string(rng() % 100000)},
                                 {"phone", "0921" + std::to_string(100000 + (seed % 89) * 10000 + phone++ % 10000)}}}});
        if (!made.ok()) break;
        const std::string student = made.json["student"].value("id", "");
        // The student is acked as soon as creation succeeds, even if the enrolment below is then
        // refused.
        ledger.ack("SELECT count(*) FROM student WHERE id = ?1", student);
        answer = client.call("enroll_commit", {{"input",
                                                {{"student_id", student},
                                                 {"group_id", center.group},
                                                 {"plan", "full"},
                                                 {"first_payment", {{"amount", amount(50000)}, {"method", "cash"}}}}}});
        if (!answer.ok()) break;
        ledger.ack("SELECT count(*) FROM enrollment WHERE id = ?1", answer.json["enrollment"].value("id", ""));
        // The student joins the shared list only after a successful enrolment, so payments and
        // refunds pick enrolled students. The receipt id becomes a candidate for voids.
        std::lock_guard hold(ledger.mutex);
        ledger.students.push_back(student);
        if (answer.json["receipt"].is_object()) ledger.payments.push_back(answer.json["receipt"].value("id", ""));
        break;
      }
      case 1:
      case 2: {  // a payment, by cash or transfer
        const std::string student = ledger.any(ledger.students, rng);
        if (student.empty()) break;
        const bool cash = rng() % 2 == 0;
        Json input = {{"student_id", student}, {"amount", amount(100000)}, {"method", cash ? "cash" : "transfer"}};
        if (!cash) input["transfer_ref"] = "T-" + std::to_string(rng() % 100000);
        answer = client.call("payment_commit", {{"input", input}});
        if (!answer.ok()) break;
        ledger.ack("SELECT count(*) FROM payment WHERE id = ?1", answer.json.value("id", ""));
        std::lock_guard hold(ledger.mutex);
        ledger.payments.push_back(answer.json.value("id", ""));
        break;
      }
      case 3: {  // a void, approved by the manager acting
        const std::string payment = ledger.any(ledger.payments, rng);
        if (payment.empty()) break;
        answer = client.call("receipt_void", {{"id", payment}, {"approval", nullptr}});
        // Only a successful void is acked, and its question also requires the `void` status to
        // have survived, not just the row.
        if (answer.ok()) ledger.ack("SELECT count(*) FROM payment WHERE id = ?1 AND status = 'void'", payment);
        break;
      }
      case 4: {  // a refund of some of a student's credit
        const std::string student = ledger.any(ledger.students, rng);
        if (student.empty()) break;
        answer = client.call(
            "credit_refund",
            {{"input", {{"student_id", student}, {"amount", amount(1000)}, {"method", "cash"}, {"reason", "استرجاع"}}},
             {"approval", nullptr}});
        if (answer.ok()) {
          // Refunds are found again by their document serial, the only id taken from this answer.
          ledger.ack("SELECT count(*) FROM document WHERE doc_type = 'refund' AND display_no = ?1",
                     answer.json.value("serial", ""));
        }
        break;
      }
      case 5: {
        answer = client.call("expense_create", {{"input",
                                                 {{"category_id", "ec-supplies"},
                                                  {"amount", amount(20000)},
                                                  {"method", "cash"},
                                                  {"money_account_id", "cash-main"},
                                                  {"date", today}}}});
        if (answer.ok()) ledger.ack("SELECT count(*) FROM expense WHERE id = ?1", answer.json.value("id", ""));
        break;
      }
      case 6: {
        const bool to_cash = rng() % 2 == 0;
        answer = client.call("transfer_create", {{"input",
                                                  {{"from_account_id", to_cash ? "bank-main" : "cash-main"},
                                                   {"to_account_id", to_cash ? "cash-main" : "bank-main"},
                                                   {"amount", amount(30000)},
                                                   {"date", today}}}});
        if (answer.ok()) ledger.ack("SELECT count(*) FROM money_transfer WHERE id = ?1", answer.json.value("id", ""));
        break;
      }
      case 7: {  // an adjustment, found again by its own reason
        static std::atomic<int> tag{0};
        // The seed and a counter shared by all workers make each reason distinct. The stored
        // description is the reason behind a fixed prefix, as the ack query expects.
        const std::string reason = "مكافأة " + std::to_string(seed % 1000) + "-" + std::to_string(tag++);
        answer = client.call(
            "earning_adjust",
            {{"input", {{"instructor_id", center.instructor}, {"amount", amount(50000)}, {"reason", reason}}}});
        if (answer.ok()) {
          ledger.ack("SELECT count(*) FROM instructor_earning WHERE source = 'adjustment' AND description_ar = ?1",
                     "مكافأة: " + reason);
        }
        break;
      }
      case 8: {
        answer = client.call(
            "payout_create",
            {{"input",
              {{"instructor_id", center.instructor}, {"amount", amount(10000)}, {"method", "cash"}, {"note", ""}}}});
        if (answer.ok()) ledger.ack("SELECT count(*) FROM payout WHERE id = ?1", answer.json.value("id", ""));
        break;
      }
    }
    // Status 0 means no answer arrived. Before `stop` is set, that can only be the kill, so the
    // worker leaves without another call.
    if (answer.status == 0 && !stop) return;  // the program is gone
    // A refusal (a non-200 answer with a business code) is normal under random input. An
    // `internal` code is a fault in the program and fails the test.
    if (answer.status != 0 && answer.status != 200 && answer.code() == "internal") {
      ADD_FAILURE() << "internal answer: " << answer.body;
    }
  }
}

TEST(CrashTrials, MoneyWritesSurviveSigkillAtAnyMoment) {
  const int trials = setting("ZUVO_CRASH_TRIALS", 5);
  const int threads = setting("ZUVO_CRASH_THREADS", 4);
  // One generator drives the worker seeds and the kill delays, so the same seed replays the same
  // requests and choices; thread timing still varies.
  const std::uint64_t seed = static_cast<std::uint64_t>(setting("ZUVO_CRASH_SEED", 20250310));
  std::mt19937_64 rng(seed);
  TempDir root;
  ServedZuvo zuvo(root.path());
  ASSERT_TRUE(zuvo.start()) << zuvo.standard_error();
  const Center center = set_up(zuvo);
  ASSERT_FALSE(center.group.empty());
  Ledger ledger;
  std::size_t lost = 0;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    {
      BridgeClient client(zuvo);
      ASSERT_TRUE(sign_in(client));
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back(work, std::cref(zuvo), std::cref(center), std::ref(ledger), rng(), std::cref(stop));
    }
    // Kills at a random moment between 100 and 1599 ms into the trial.
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 1500));
    // Killing before setting `stop` means workers are mid-call when the process dies, which is the
    // case under test. Stopping first would let them finish cleanly.
    zuvo.kill_hard();
    stop = true;
    // All workers are joined before any ack is read, so the ack list is final for this trial.
    for (std::thread& worker : workers) worker.join();

    // The restart runs recovery on the same files before the test opens the database directly for
    // checking.
    ASSERT_TRUE(zuvo.start()) << zuvo.standard_error();
    auto conn = store::open_database(root.path() / "Zuvo");
    ASSERT_TRUE(conn) << conn.error().display();
    const std::vector<std::string> broken = broken_ledger_invariants(*conn);
    EXPECT_TRUE(broken.empty()) << ::testing::PrintToString(broken);
    std::lock_guard hold(ledger.mutex);
    // Acks build up across trials, so every write acknowledged in an earlier trial is checked
    // again after each later crash.
    for (const Ack& ack : ledger.acks) {
      auto found = conn->query_int(ack.question, {ack.id});
      if (!found || *found != 1) {
        ++lost;
        ADD_FAILURE() << "acknowledged write lost: " << ack.question << " " << ack.id;
      }
    }
    // Stops at the first trial that breaks an invariant or loses a write, so later trials do not
    // pile on top of the first damage.
    if (broken.size() + lost > 0) break;
  }
  std::printf("crash trials: %d trials, %zu acknowledged writes, %zu lost, %d faults injected\n", trials,
              ledger.acks.size(), lost, trials);
  EXPECT_FALSE(zuvo.standard_error().contains("internal error")) << zuvo.standard_error();
}

}  // namespace
}  // namespace zuvo::test
