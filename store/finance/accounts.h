// Money accounts (cash boxes and bank accounts): their views with the ledger balance, saving
// them (masked bank numbers, at least one active cash box kept), the opening balance of each
// account, and the funds check that keeps a cash box from going below zero on any day.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct MoneyAccountView {
  std::string id;
  std::string kind;
  std::string name;
  std::optional<std::string> bank_name;
  std::optional<std::string> account_no_masked;
  bool active = true;
  core::Dirhams balance;
  bool opening_set = false;
};

// Debit minus credit of the lines on 1100 and 1200 that carry the account, over entries dated on
// or before `date` (all entries when absent).
StoreResult<core::Dirhams> money_account_balance(Connection& conn, std::string_view money_account_id,
                                                 const std::optional<std::string>& date = std::nullopt);

// Every account: cash boxes first, active before inactive, then creation order.
StoreResult<std::vector<MoneyAccountView>> list_money_accounts_with_balance(Connection& conn);
StoreResult<std::optional<MoneyAccountView>> load_money_account_view(Connection& conn, std::string_view id);

struct MoneyAccountIn {
  std::optional<std::string> id;  // absent: a new account
  std::string kind;
  std::string name;
  std::optional<std::string> bank_name;
  std::optional<std::string> account_no_masked;
  std::optional<bool> active;
};

// Validates and writes one account; gives the account's id.
StoreResult<std::string> save_money_account(WriteTx& tx, const MoneyAccountIn& input);

struct OpeningIn {
  std::string money_account_id;
  core::Dirhams amount;
  core::CalendarDate date;
};

// Records the account's one opening balance (an `opening` entry against 3100 when positive; a
// locked day is refused either way).
StoreResult<void> set_opening_balance(WriteTx& tx, const OpeningIn& input);

// Refuses an outflow of `amount` from a cash box when the box's running balance on `date` or on
// any later day with movements is below it. Bank accounts always pass.
StoreResult<void> check_account_funds(Connection& conn, std::string_view money_account_id, core::Dirhams amount,
                                      const core::CalendarDate& date);

}  // namespace zuvo::store
