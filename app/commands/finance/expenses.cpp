// Expense categories, expenses with their vouchers, their reversal under a manager's approval,
// and the dated list.
#include "app/commands/finance/registry.h"
#include "core/clock.h"
#include "core/text.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

constexpr std::string_view kCategoryNotFound = "لم يُعثر على البند.";
constexpr std::string_view kExpenseNotFound = "لم يُعثر على المصروف.";

// Category list failures go through the plain store mapping, because listing carries no finance
// rule.
Result<std::vector<store::ExpenseCategory>> list_categories(Work& work) {
  auto categories = store::list_expense_categories(work.conn());
  if (!categories) return std::unexpected(store_error_to_command_error(categories.error()));
  return std::move(*categories);
}

// The write returns only an id, so the category is loaded again. A missing row answers category
// not-found, and a store failure answers through the plain mapping.
Result<store::ExpenseCategory> save_category(Work& work, const store::CategoryIn& input) {
  auto id = work.write([&](store::WriteTx& tx) { return store::save_expense_category(tx, input); });
  if (!id) return std::unexpected(id.error());
  auto saved = store::load_expense_category(work.conn(), *id);
  if (!saved) return std::unexpected(store_error_to_command_error(saved.error()));
  if (!*saved) return std::unexpected(not_found_error(std::string(kCategoryNotFound)));
  return std::move(**saved);
}

// Used after a reversal to answer with the expense as stored: a missing row answers expense
// not-found, and a failure answers through the plain mapping.
Result<store::ExpenseView> expense_view(store::Connection& conn, std::string_view id) {
  auto view = store::load_expense_view(conn, id);
  if (!view) return std::unexpected(store_error_to_command_error(view.error()));
  if (!*view) return std::unexpected(not_found_error(std::string(kExpenseNotFound)));
  return std::move(**view);
}

// Each DateBound is handed to the store as text through text(), and the rows come back in the
// store's order.
Result<std::vector<store::ExpenseView>> list_expenses(Work& work, const DateBound& from, const DateBound& to) {
  auto views = store::list_expenses(work.conn(), from.text(), to.text());
  if (!views) return std::unexpected(store_error_to_command_error(views.error()));
  return std::move(*views);
}

// create_expense returns the view itself, so no separate read-back is needed. Today's business
// date is fixed before the transaction starts.
Result<store::ExpenseView> record_expense(Work& work, const store::ExpenseIn& input) {
  const core::CalendarDate today = core::business_today();
  auto view = work.write([&](store::WriteTx& tx) { return store::create_expense(tx, input, today); });
  if (!view) return std::unexpected(view.error());
  return std::move(*view);
}

// work.approval_id() is dereferenced without a check, so it must hold a value before this body
// runs. This command declares Check::approval with the expenses_reverse permission for that
// purpose.
Result<store::ExpenseView> reverse_expense(Work& work, const std::string& id,
                                           const std::optional<ApprovalIn>& approval) {
  // A present approval gives its trimmed reason as it is. Without an approval, the fixed manager
  // text is used.
  const std::string reason = approval ? std::string(core::trim(approval->reason)) : std::string("عكس بواسطة المدير");
  auto reversed =
      work.write([&](store::WriteTx& tx) { return store::reverse_expense_by_id(tx, id, reason, *work.approval_id()); });
  if (!reversed) return std::unexpected(reversed.error());
  return expense_view(work.conn(), id);
}

}  // namespace

// Reading categories needs either expenses_view or expenses_create, while listing expenses needs
// expenses_view alone. Reversal carries its action key and needs-approval message in its check.
std::vector<CommandEntry> expense_commands() {
  return {
      declare({.name = "expense_categories_list", .check = Check::either(perm::expenses_view, perm::expenses_create)},
              list_categories),
      declare({.name = "expense_category_save", .check = Check::write(perm::expenses_create), .errors = finance_error},
              save_category, arg::record<store::CategoryIn>("input")),
      declare({.name = "expenses_list", .check = Check::read(perm::expenses_view)}, list_expenses,
              arg::date_bound("from"), arg::date_bound("to")),
      declare({.name = "expense_create", .check = Check::write(perm::expenses_create), .errors = finance_error},
              record_expense, arg::record<store::ExpenseIn>("input")),
      declare({.name = "expense_reverse",
               .check = Check::approval(perm::expenses_reverse, "expense.reverse", "عكس المصروف يحتاج موافقة المدير."),
               .errors = finance_error},
              reverse_expense, arg::text("id"), arg::approval()),
  };
}

}  // namespace zuvo::app
