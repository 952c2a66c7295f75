// A centre for the finance command tests: a fresh database driven through the dispatcher, the
// clock pinned to a business day, a manager signed in, and short helpers for the common calls,
// for tables of refusals and for what the ledger holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tests/support/center_app.h"

namespace zuvo::test {

// One row of a table of refusals: what is sent, and the code, message and field it is refused with.
struct RefusalCase {
  const char* name;
  Json input;
  std::string_view code;
  std::string_view message;
  std::optional<std::string> field;
};

// Sends each row's input with `send` and expects the row's refusal.
template <class Send>
void expect_refusals(std::span<const RefusalCase> cases, Send send) {
  for (const RefusalCase& row : cases) {
    SCOPED_TRACE(row.name);
    expect_refusal(send(row.input), row.code, row.message, row.field);
  }
}

struct FinanceCenter : CenterApp {
  std::string boss = add_staff(app, "boss", core::Role::manager, {.full_name = "مدير المركز"});
  std::string accountant = add_staff(app, "acc", core::Role::accountant, {.full_name = "المحاسب"});

  explicit FinanceCenter(std::string_view today = "2024-03-15") {
    set_today(today);
    sign_in_as(app, boss);
  }

  // ---- shortcuts for the money of a scenario
  std::string add_account(std::string_view kind, std::string_view name) {
    return ok("money_account_save", {{"input", {{"kind", kind}, {"name", name}}}}).json.value("id", "");
  }
  Reply opening(std::string_view account, std::int64_t amount, std::string_view date) {
    return call("opening_balance_set",
                {{"input", {{"money_account_id", account}, {"amount", amount}, {"date", date}}}});
  }
  // Paid in cash, or by transfer from a bank account (bank-main by default, or when `by_transfer`).
  Reply expense(std::int64_t amount, std::string_view date, std::string_view account = "cash-main",
                std::string_view category = "ec-rent", bool by_transfer = false) {
    std::string_view method = by_transfer || account == "bank-main" ? "transfer" : "cash";
    Json input = {{"category_id", category},
                  {"amount", amount},
                  {"method", method},
                  {"money_account_id", account},
                  {"date", date}};
    if (method == "transfer") input["transfer_ref"] = "TR-1";
    return call("expense_create", {{"input", input}});
  }
  Reply transfer(std::string_view from, std::string_view to, std::int64_t amount, std::string_view date) {
    return call("transfer_create",
                {{"input", {{"from_account_id", from}, {"to_account_id", to}, {"amount", amount}, {"date", date}}}});
  }
  Reply close(std::string_view date, std::int64_t counted, std::string_view note = "",
              std::optional<std::string> account = std::nullopt) {
    Json args = {{"date", date}, {"counted", counted}, {"note", note}};
    if (account) args["money_account_id"] = *account;
    return call("cash_close_commit", args);
  }
  Reply preview(std::string_view date, std::optional<std::string> account = std::nullopt) {
    Json args = {{"date", date}};
    if (account) args["money_account_id"] = *account;
    return call("cash_close_preview", args);
  }
  Reply reopen(std::string_view date) { return call("period_reopen", {{"date", date}}); }

  // ---- what the ledger holds
  std::int64_t balance(std::string_view account) {
    return app.count(
        "SELECT coalesce(sum(debit_dh - credit_dh), 0) FROM journal_line WHERE money_account_id = ?1 "
        "AND account_code IN (1100, 1200)",
        {account});
  }
  std::int64_t entries() { return app.count("SELECT count(*) FROM journal_entry"); }
  // "account:debit:credit:money_account" per line of one entry, in line order.
  std::vector<std::string> lines_of(std::string_view entry_id) {
    return app.texts(
        "SELECT account_code || ':' || debit_dh || ':' || credit_dh || ':' || coalesce(money_account_id, '-') "
        "FROM journal_line WHERE entry_id = ?1 ORDER BY line_no",
        {entry_id});
  }
  std::string newest_entry() { return app.texts("SELECT id FROM journal_entry ORDER BY entry_no DESC LIMIT 1").at(0); }
};

}  // namespace zuvo::test
