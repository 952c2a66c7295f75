// A seeded random run of the centre's money over several days and accounts: opening balances,
// expenses (some beyond what a box holds), reversals, transfers, an instructor's and a salaried
// clerk's bonuses, deductions and payouts (some beyond what is owed or what the box holds), daily
// closes with differences and an occasional reopen and re-close. After every day the ledger must
// balance entry by entry and in total, every account's balance must equal both its ledger lines
// and an independent running model, the money accounts' day totals must equal their lines, what
// each person is owed must equal the model and the wages owed in the ledger, and every locked day
// must refuse a posting with the locked-day text.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "app/dispatch/json.h"
#include "tests/app/finance_fixture.h"
#include "tests/support/day_totals.h"

namespace zuvo::test {
namespace {

constexpr std::string_view kLockedDay = "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.";

class MoneyRun {
 public:
  explicit MoneyRun(std::uint64_t seed) : rng_(seed) {}

  void run(int days) {
    start();
    for (int d = 1; d <= days && !testing::Test::HasFatalFailure(); ++d) {
      day_ = core::format_date(core::add_days(first_, d));
      c_.set_today(day_);
      const int operations = 3 + pick(6);
      for (int i = 0; i < operations; ++i) operate();
      close_day();
      if (pick(4) == 0) reopen_and_close_again();
      check_ledger();
      check_locked_days();
    }
    // The run went down every road it is meant to test.
    for (std::string_view kind : {"opening", "expense", "transfer", "reversal", "cash_close", "earning", "payout"}) {
      EXPECT_GT(c_.app.count("SELECT count(*) FROM journal_entry WHERE kind = ?1", {kind}), 0) << kind;
    }
    EXPECT_GT(c_.app.count("SELECT count(*) FROM period_reopen"), 0);
  }

 private:
  std::int64_t pick(std::int64_t n) { return static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(n)); }
  const std::string& any_account() { return accounts_[pick(static_cast<std::int64_t>(accounts_.size()))]; }
  bool is_cash(const std::string& id) const { return id == "cash-main" || id == box2_; }

  void start() {
    c_.set_today(core::format_date(first_));
    box2_ = c_.add_account("cash", "خزينة الفرع");
    bank2_ = c_.add_account("bank", "مصرف التجارة");
    accounts_ = {"cash-main", box2_, "bank-main", bank2_};
    for (const std::string& id : accounts_) {
      const std::int64_t amount = id != "cash-main" && pick(3) == 0 ? 0 : 1000 * (1 + pick(200));
      ASSERT_TRUE(c_.opening(id, amount, core::format_date(first_)).ok);
      model_[id] = amount;
    }
    hire();
  }

  void operate() {
    switch (pick(6)) {
      case 0:
      case 1: expense(); break;
      case 2: transfer(); break;
      case 3: reverse(); break;
      case 4: adjust(); break;
      default: pay_out(); break;
    }
  }

  // An instructor paid per session, and a clerk whose April salary is earned when she is saved.
  void hire() {
    Reply teacher = c_.call("instructor_save", {{"input",
                                                 {{"full_name", "باسم المدرّب"},
                                                  {"phone", "0912345678"},
                                                  {"default_pay_rule", {{"kind", "per_session"}, {"rate", 5000}}}}}});
    ASSERT_TRUE(teacher.ok) << teacher;
    Reply clerk =
        c_.call("instructor_save", {{"input",
                                     {{"kind", "staff"},
                                      {"full_name", "أمل الموظفة"},
                                      {"phone", "0922345678"},
                                      {"salary", {{"amount", 900000}, {"start_date", core::format_date(first_)}}}}}});
    ASSERT_TRUE(clerk.ok) << clerk;
    people_ = {teacher.json["id"], clerk.json["id"]};
    owed_[people_[0]] = 0;
    owed_[people_[1]] = 900000;
  }

  void adjust() {
    const std::string& person = people_[pick(2)];
    const std::int64_t amount = (pick(3) == 0 ? -1 : 1) * (1 + pick(30000));
    Reply reply = c_.call("earning_adjust",
                          {{"input", {{"instructor_id", person}, {"amount", amount}, {"reason", "تعديل دوري"}}}});
    if (owed_[person] + amount < 0) {
      EXPECT_EQ(reply.code(), "validation") << reply;
      EXPECT_EQ(reply.message().rfind("الخصم أكبر من المستحق", 0), 0u) << reply;
      return;
    }
    ASSERT_TRUE(reply.ok) << reply;
    owed_[person] += amount;
    EXPECT_EQ(reply.json["balance"]["owed"].get<std::int64_t>(), owed_[person]);
  }

  // Cash leaves the main box, transfers the main bank account; the box is checked before the owed.
  void pay_out() {
    const std::string& person = people_[pick(2)];
    const bool cash = pick(2) == 0;
    const std::int64_t amount = 1 + pick(60000);
    Json input = {{"instructor_id", person}, {"amount", amount}, {"method", cash ? "cash" : "transfer"}};
    if (!cash) input["transfer_ref"] = "TR-P";
    Reply reply = c_.call("payout_create", {{"input", input}});
    const char* refusal = nullptr;
    if (cash && amount > model_["cash-main"]) {
      refusal = "المبلغ أكبر مما في";
    } else if (owed_[person] <= 0) {
      refusal = "لا يوجد مبلغ مستحق";
    } else if (amount > owed_[person]) {
      refusal = "المبلغ أكبر من المستحق";
    }
    if (refusal != nullptr) {
      EXPECT_EQ(reply.code(), "validation") << reply;
      EXPECT_EQ(reply.message().rfind(refusal, 0), 0u) << refusal << " " << reply;
      return;
    }
    ASSERT_TRUE(reply.ok) << reply;
    const std::string serial = std::to_string(++payouts_);
    EXPECT_EQ(reply.json["serial"], "P-A-" + std::string(6 - serial.size(), '0') + serial);
    EXPECT_EQ(reply.json["owed_before"].get<std::int64_t>(), owed_[person]);
    owed_[person] -= amount;
    model_[cash ? "cash-main" : "bank-main"] -= amount;
  }

  // A cash box can pay what it holds today (every later day is empty yet); a bank always pays.
  bool can_pay(const std::string& id, std::int64_t amount) { return !is_cash(id) || amount <= model_[id]; }

  void expense() {
    const std::string& account = any_account();
    const std::int64_t amount = 1 + pick(60000);
    Reply reply = c_.expense(amount, day_, account, "ec-rent", !is_cash(account));
    if (!can_pay(account, amount)) {
      EXPECT_EQ(reply.code(), "validation") << reply;
      EXPECT_NE(reply.message().find("المبلغ أكبر مما في"), std::string::npos) << reply;
      return;
    }
    ASSERT_TRUE(reply.ok) << reply;
    model_[account] -= amount;
    expenses_.push_back({reply.json["id"], account, amount});
  }

  void transfer() {
    const std::string& from = any_account();
    const std::string& to = any_account();
    const std::int64_t amount = 1 + pick(40000);
    Reply reply = c_.transfer(from, to, amount, day_);
    if (from == to) {
      EXPECT_EQ(reply.message(), "اختر حسابين مختلفين.") << reply;
    } else if (!can_pay(from, amount)) {
      EXPECT_NE(reply.message().find("المبلغ أكبر مما في"), std::string::npos) << reply;
    } else {
      ASSERT_TRUE(reply.ok) << reply;
      model_[from] -= amount;
      model_[to] += amount;
    }
  }

  void reverse() {
    if (expenses_.empty()) return;
    const std::size_t at = static_cast<std::size_t>(pick(static_cast<std::int64_t>(expenses_.size())));
    const Recorded recorded = expenses_[at];
    expenses_.erase(expenses_.begin() + static_cast<std::ptrdiff_t>(at));
    Reply reply = c_.call("expense_reverse", {{"id", recorded.id}});
    ASSERT_TRUE(reply.ok) << reply;  // on today, whatever day the expense was
    model_[recorded.account] += recorded.amount;
  }

  // Counts each cash box near what it should hold; closing the second locks the day.
  void close_box(const std::string& box) {
    Reply day = c_.preview(day_, box);
    ASSERT_TRUE(day.ok) << day;
    const std::int64_t expected = day.json["expected"];
    const std::int64_t deltas[] = {0, 0, -300, 250, -1000};
    const std::int64_t counted = std::max<std::int64_t>(0, expected + deltas[pick(5)]);
    Reply closed = c_.close(day_, counted, counted == expected ? "" : "فرق العد", box);
    ASSERT_TRUE(closed.ok) << closed;
    model_[box] = counted;
    EXPECT_EQ(c_.preview(day_, box).json["closed"]["counted"], counted);
  }

  void close_day() {
    close_box("cash-main");
    close_box(box2_);
    EXPECT_TRUE(c_.preview(day_).json["locked"].get<bool>());
  }

  void reopen_and_close_again() {
    ASSERT_TRUE(c_.reopen(day_).ok);
    expense();  // the day takes postings again
    close_box("cash-main");
    close_box(box2_);
  }

  void check_ledger() {
    SCOPED_TRACE("after " + day_);
    EXPECT_EQ(c_.app.count("SELECT count(*) FROM journal_entry WHERE sealed = 0"), 0);
    EXPECT_EQ(c_.app.count("SELECT count(*) FROM (SELECT entry_id FROM journal_line GROUP BY entry_id "
                           "HAVING sum(debit_dh) <> sum(credit_dh) OR count(*) < 2)"),
              0);
    EXPECT_EQ(c_.app.count("SELECT coalesce(sum(debit_dh), 0) - coalesce(sum(credit_dh), 0) FROM journal_line"), 0);
    EXPECT_EQ(c_.app.count("SELECT count(*) FROM change_journal") > 0, true);
    // Balances are read from the day totals; after reversals, closes and reopens they still
    // equal the lines.
    EXPECT_EQ(c_.app.count(kDayTotalsOffTheLines), 0);
    Reply listed = c_.ok("money_accounts_list");
    for (const Json& view : listed.json) {
      const std::string id = view["id"];
      EXPECT_EQ(view["balance"].get<std::int64_t>(), c_.balance(id)) << id;
      EXPECT_EQ(view["balance"].get<std::int64_t>(), model_[id]) << id;
    }
    // What each person is owed, by the model, the balances and the wages owed in the ledger.
    std::int64_t owed_total = 0;
    for (const Json& row : c_.ok("instructor_balances").json) {
      const std::string id = row["instructor_id"];
      EXPECT_EQ(row["owed"].get<std::int64_t>(), owed_[id]) << id;
      EXPECT_EQ(
          c_.app.count("SELECT coalesce(sum(credit_dh - debit_dh), 0) FROM journal_line WHERE account_code = 2100 "
                       "AND instructor_id = ?1",
                       {id}),
          owed_[id])
          << id;
      owed_total += owed_[id];
    }
    EXPECT_EQ(c_.app.count("SELECT coalesce(sum(credit_dh - debit_dh), 0) FROM journal_line WHERE account_code = 2100"),
              owed_total);
    // What a box held at the end of the day is what the next day opens with.
    const std::string next = core::format_date(core::add_days(*core::parse_date(day_), 1));
    EXPECT_EQ(c_.preview(next).json["opening"].get<std::int64_t>(), model_["cash-main"]);
  }

  void check_locked_days() {
    const std::int64_t back = pick(3);
    const std::string locked_day = core::format_date(core::add_days(*core::parse_date(day_), -back));
    const std::int64_t entries = c_.entries();
    for (Reply refused : {c_.expense(1, locked_day, "bank-main"), c_.transfer("bank-main", bank2_, 1, locked_day)}) {
      EXPECT_EQ(refused.code(), "period_locked") << locked_day << " " << refused;
      EXPECT_EQ(refused.message(), kLockedDay) << refused;
    }
    EXPECT_EQ(c_.entries(), entries);
  }

  struct Recorded {
    std::string id;
    std::string account;
    std::int64_t amount;
  };

  std::mt19937_64 rng_;
  core::CalendarDate first_ = *core::make_date(2024, 4, 1);
  FinanceCenter c_{"2024-04-01"};
  std::string day_;
  std::string box2_;
  std::string bank2_;
  std::vector<std::string> accounts_;
  std::map<std::string, std::int64_t> model_;
  std::vector<Recorded> expenses_;
  std::vector<std::string> people_;
  std::map<std::string, std::int64_t> owed_;
  std::int64_t payouts_ = 0;
};

TEST(MoneyProperty, ARandomRunKeepsTheLedgerBalancedAndTheBalancesTrue) {
  for (std::uint64_t seed : {20240401u, 7u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MoneyRun(seed).run(10);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace zuvo::test
