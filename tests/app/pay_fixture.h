// A centre for the pay command tests: a fresh database driven through the dispatcher, the clock
// pinned to noon of a business day, a manager signed in, raw rows for the groups and sessions
// that pay reads, one road into a committed write for the billing and group operations that earn,
// and short readers of what a person's statement holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/app/finance_fixture.h"
#include "tests/support/pay_rows.h"

namespace zuvo::test {

struct PayCenter {
  TestApp app;
  std::string boss = add_staff(app, "boss", core::Role::manager, {.full_name = "مدير المركز"});

  explicit PayCenter(std::string_view today = "2025-03-10") {
    set_today(today);
    sign_in_as(app, boss);
  }

  void set_today(std::string_view date) { app.set_now_ms(noon_ms(date)); }

  Reply call(std::string_view name, const Json& args = Json::object()) { return app.call(name, args); }
  Reply ok(std::string_view name, const Json& args = Json::object()) {
    Reply reply = app.call(name, args);
    EXPECT_TRUE(reply.ok) << name << ": " << reply;
    return reply;
  }

  // Rows written straight into the database (the lock is held only for the call).
  template <class F>
  auto with_rows(F&& write) {
    return app.with_rows<PayRows>(std::forward<F>(write));
  }

  // Runs store operations in one committed write transaction of the manager, as a command would.
  template <class F>
  void in_tx(F&& steps) {
    auto store = app.store();
    auto tx = store::begin_write(*store, boss);
    ASSERT_TRUE(tx) << tx.error().display();
    auto done = steps(*tx);
    ASSERT_TRUE(done) << done.error().display();
    auto committed = store::commit_write(std::move(*tx));
    ASSERT_TRUE(committed) << committed.error().display();
  }

  // ---- the commands
  Reply save(const Json& input) { return call("instructor_save", {{"input", input}}); }
  // A new instructor paid by `rule`; gives the id.
  std::string instructor(std::string_view name, const Json& rule = {{"kind", "percent_collected"}, {"percent_bp", 0}}) {
    return ok("instructor_save",
              {{"input", {{"full_name", name}, {"phone", "0912345678"}, {"default_pay_rule", rule}}}})
        .json.value("id", "");
  }
  std::string staff(std::string_view name, const Json& extra = Json::object()) {
    Json input = {{"kind", "staff"}, {"full_name", name}, {"phone", "0922345678"}};
    input.update(extra);
    return ok("instructor_save", {{"input", input}}).json.value("id", "");
  }
  // Runs the pay accrual the way the program does after every save: by saving a bystander (an
  // archived clerk, who appears in no balance list) again.
  void accrue() {
    Json input = {{"kind", "staff"}, {"full_name", "كاتب الأرشيف"}, {"phone", "0922345678"}, {"status", "archived"}};
    if (!clerk_.empty()) input["id"] = clerk_;
    clerk_ = ok("instructor_save", {{"input", input}}).json.value("id", "");
  }
  Reply statement(const std::string& person) { return call("instructor_statement", {{"id", person}}); }
  Reply adjust(const std::string& person, std::int64_t amount, std::string_view reason = "حضور ممتاز") {
    return call("earning_adjust", {{"input", {{"instructor_id", person}, {"amount", amount}, {"reason", reason}}}});
  }
  Reply payout(const std::string& person, std::int64_t amount, std::string_view method = "cash",
               const Json& extra = Json::object()) {
    Json input = {{"instructor_id", person}, {"amount", amount}, {"method", method}};
    input.update(extra);
    return call("payout_create", {{"input", input}});
  }

  // ---- what a statement holds
  // "amount|source|description" per earning, newest first.
  std::vector<std::string> earnings(const std::string& person) {
    Reply reply = statement(person);
    EXPECT_TRUE(reply.ok) << reply;
    std::vector<std::string> out;
    for (const Json& row : reply.json["earnings"]) {
      out.push_back(std::to_string(row["amount"].get<std::int64_t>()) + "|" + row["source"].get<std::string>() + "|" +
                    row["description_ar"].get<std::string>());
    }
    return out;
  }
  std::int64_t owed(const std::string& person) { return statement(person).json["balance"]["owed"].get<std::int64_t>(); }
  // A money account's balance in the ledger.
  std::int64_t balance_of(std::string_view account) {
    return app.count(
        "SELECT coalesce(sum(debit_dh - credit_dh), 0) FROM journal_line WHERE money_account_id = ?1 "
        "AND account_code IN (1100, 1200)",
        {account});
  }
  // What account 2100 says the person is owed.
  std::int64_t owed_in_ledger(const std::string& person) {
    return app.count(
        "SELECT coalesce(sum(credit_dh - debit_dh), 0) FROM journal_line WHERE account_code = 2100 AND instructor_id = "
        "?1",
        {person});
  }

 private:
  std::string clerk_;
};

}  // namespace zuvo::test
