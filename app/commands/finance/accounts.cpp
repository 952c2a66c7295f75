// Money accounts with their balances, saving one, and its opening balance.
#include "app/commands/finance/registry.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

constexpr std::string_view kAccountNotFound = "لم يُعثر على الحساب.";

// The read-back after a write: a store failure goes through the plain mapping, a missing row
// answers account not-found, and otherwise the view is moved out.
Result<store::MoneyAccountView> account_view(store::Connection& conn, std::string_view id) {
  auto view = store::load_money_account_view(conn, id);
  if (!view) return std::unexpected(store_error_to_command_error(view.error()));
  if (!*view) return std::unexpected(not_found_error(std::string(kAccountNotFound)));
  return std::move(**view);
}

Result<std::vector<store::MoneyAccountView>> list_accounts(Work& work) {
  auto views = store::list_money_accounts_with_balance(work.conn());
  if (!views) return std::unexpected(store_error_to_command_error(views.error()));
  return std::move(*views);
}

// The save runs inside work.write's transaction and its error is returned unchanged. The account
// is then re-read through work.conn() by the id the save returned.
Result<store::MoneyAccountView> save_account(Work& work, const store::MoneyAccountIn& input) {
  auto id = work.write([&](store::WriteTx& tx) { return store::save_money_account(tx, input); });
  if (!id) return std::unexpected(id.error());
  return account_view(work.conn(), *id);
}

// The account is re-read by the input's own id, since the opening-balance write gives back no id.
Result<store::MoneyAccountView> set_opening(Work& work, const store::OpeningIn& input) {
  auto set = work.write([&](store::WriteTx& tx) { return store::set_opening_balance(tx, input); });
  if (!set) return std::unexpected(set.error());
  return account_view(work.conn(), input.money_account_id);
}

}  // namespace

// Each entry joins a wire name, its check, an error mapping for the writes, and the argument
// readers. The readers are given in the order of the body's parameters that follow Work.
std::vector<CommandEntry> money_account_commands() {
  return {
      declare({.name = "money_accounts_list", .check = Check::read(perm::accounts_view)}, list_accounts),
      declare({.name = "money_account_save", .check = Check::write(perm::accounts_manage), .errors = finance_error},
              save_account, arg::record<store::MoneyAccountIn>("input")),
      declare({.name = "opening_balance_set", .check = Check::write(perm::opening_set), .errors = finance_error},
              set_opening, arg::record<store::OpeningIn>("input")),
  };
}

}  // namespace zuvo::app
