// Expense categories (each owns an expense account of the chart, renamed with it, never
// deleted) and expenses: recording one with its entry and numbered voucher, reversing it under a
// manager's approval, and listing them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/billing.h"
#include "core/calendar.h"
#include "core/ledger.h"
#include "core/money.h"
#include "core/sent_choice.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// ---- categories

struct ExpenseCategory {
  std::string id;
  std::string name;
  std::uint16_t account_code = 0;
  bool active = true;
  bool builtin = false;
};

StoreResult<std::optional<ExpenseCategory>> load_expense_category(Connection& conn, std::string_view id);
// Builtin categories first, then the others, each by account code.
StoreResult<std::vector<ExpenseCategory>> list_expense_categories(Connection& conn);
// The code for a new category (5250, 5260, ... then the gaps), none when 5250..5880 are all taken.
StoreResult<std::optional<std::uint16_t>> free_expense_code(Connection& conn);
// The account and the category together, or both renamed, with the activity row.
StoreResult<void> insert_expense_category(WriteTx& tx, const std::string& id, const std::string& name,
                                          std::uint16_t account_code, bool active);
StoreResult<void> update_expense_category(WriteTx& tx, const std::string& id, const std::string& name, bool active,
                                          std::uint16_t account_code);

struct CategoryIn {
  std::optional<std::string> id;
  std::string name;
  std::optional<bool> active;
};

// Validates and writes; gives the saved category's id.
StoreResult<std::string> save_expense_category(WriteTx& tx, const CategoryIn& input);

// ---- expenses

struct ExpenseIn {
  std::string category_id;
  core::Dirhams amount;
  core::SentChoice<core::PaymentMethod> method;  // an unknown one is refused with the account
  std::optional<std::string> money_account_id;
  std::optional<std::string> transfer_ref;
  std::optional<std::string> paid_to;
  std::optional<std::string> note;
  core::CalendarDate date;
};

struct ExpenseView {
  std::string id;
  std::string date;
  std::string category_id;
  std::string category;
  std::optional<std::string> paid_to;
  std::optional<std::string> note;
  core::Dirhams amount;
  std::string method;
  std::string money_account_name;
  std::optional<std::string> transfer_ref;
  std::string serial;
  std::string status;
  std::optional<std::string> reversed_reason;
  std::string created_by;
};

// The staff user's full name; empty for an absent id or a user that no longer exists.
StoreResult<std::string> load_staff_full_name(Connection& conn, const std::optional<std::string>& user_id);

// Validates (amount, date not after today, reference, category, method and account, funds) and
// records the expense with its entry, voucher and activity row; gives the expense as
// load_expense_view reads it.
StoreResult<ExpenseView> create_expense(WriteTx& tx, const ExpenseIn& input, const core::CalendarDate& today);

StoreResult<std::optional<ExpenseView>> load_expense_view(Connection& conn, std::string_view id);
// Newest date first, the later-recorded first within a date; at most 2000.
StoreResult<std::vector<ExpenseView>> list_expenses(Connection& conn, const std::optional<std::string>& from,
                                                    const std::optional<std::string>& to);

struct ExpenseReversal {
  const core::NewJournalEntry& entry;  // the expense's posted entry, as load_journal_entry reads it
  const ExpenseView& expense;
  const std::string& reason;
  const std::string& approval_id;
};

// The write of a reversal: the mirror of the entry on today's business date with the approval,
// the expense marked reversed (exactly one row, else the whole transaction is refused), one
// activity row.
StoreResult<void> reverse_expense(WriteTx& tx, const ExpenseReversal& request);

// Checks the reason and that the expense exists and is valid, then reverses it.
StoreResult<void> reverse_expense_by_id(WriteTx& tx, std::string_view expense_id, const std::string& reason,
                                        const std::string& approval_id);

}  // namespace zuvo::store
