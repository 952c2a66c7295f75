// Expense categories and expenses.
#include "store/finance/expenses.h"

#include <set>

#include "core/accounts.h"
#include "core/ids.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/documents.h"
#include "store/finance/accounts.h"
#include "store/finance/payment_methods.h"
#include "store/journal_fields.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Column order that read_category depends on; any query built on it must keep this order.
constexpr std::string_view kCategoryColumns = "SELECT id, name, account_code, active, builtin";

ExpenseCategory read_category(Row& row) {
  // Only the value 1 reads as true for active and builtin. The account code is narrowed to 16
  // bits.
  return ExpenseCategory{row.text(0), row.text(1), static_cast<std::uint16_t>(row.i64(2)), row.i64(3) == 1,
                         row.i64(4) == 1};
}

// The inner joins drop an expense whose category, money account or document row is missing. The
// LEFT JOIN plus coalesce gives an empty recorder name when the user is absent. The column order
// matches read_expense_view.
constexpr std::string_view kExpenseViewSelect =
    "SELECT x.id, x.business_date, x.category_id, c.name, x.paid_to, x.note, x.amount_dh, x.method, m.name, "
    "x.transfer_ref, d.display_no, x.status, x.reversed_reason, coalesce(u.full_name, '') "
    "FROM expense x JOIN expense_category c ON c.id = x.category_id JOIN money_account m ON m.id = x.money_account_id "
    "JOIN document d ON d.id = x.document_id LEFT JOIN staff_user u ON u.id = x.created_by";

ExpenseView read_expense_view(Row& row) {
  ExpenseView view;
  view.id = row.text(0);
  view.date = row.text(1);
  view.category_id = row.text(2);
  view.category = row.text(3);
  view.paid_to = row.opt_text(4);
  view.note = row.opt_text(5);
  view.amount = row.dirhams(6);
  view.method = row.text(7);
  view.money_account_name = row.text(8);
  view.transfer_ref = row.opt_text(9);
  view.serial = row.text(10);
  view.status = row.text(11);
  view.reversed_reason = row.opt_text(12);
  view.created_by = row.text(13);
  return view;
}

// The validated expense handed to the write.
struct NewExpense {
  std::string id;
  ExpenseCategory category;
  // The money account resolved by check_method_account for the chosen method; its kind picks the
  // credit account code.
  MethodAccount account;
  core::Dirhams amount;
  core::PaymentMethod method = core::PaymentMethod::cash;
  // The business date as formatted text, used for the posting, the voucher and the row.
  std::string date;
  std::optional<std::string> transfer_ref;
  std::optional<std::string> paid_to;
  std::optional<std::string> note;
  // Empty when there is no user or the user row is missing.
  std::string recorder_name;
};

// Writes the expense with its entry, voucher, change-journal and activity rows; gives the
// voucher's number.
StoreResult<std::string> insert_expense(WriteTx& tx, const NewExpense& expense) {
  const std::uint16_t code = expense.category.account_code;
  // A category whose code lies outside the expense range is refused before anything is posted.
  if (code < core::kExpenseCodeMin || code > core::kExpenseCodeMax) {
    return std::unexpected(domain_error("حساب البند غير صالح."));
  }
  // Debit the category's expense account and credit the money account's ledger code. Both lines
  // carry the box and category ids. money_account_balance filters by code, so only the credit line
  // lowers the account's balance.
  std::vector<core::JournalLine> lines = {
      core::JournalLine{.money_account_id = expense.account.id,
                        .expense_category_id = expense.category.id,
                        .debit_dh = expense.amount,
                        .account = code},
      core::JournalLine{.money_account_id = expense.account.id,
                        .expense_category_id = expense.category.id,
                        .credit_dh = expense.amount,
                        .account = core::money_account_code(expense.account.kind)},
  };
  std::string memo = "مصروف " + expense.category.name;
  // paid_to is appended only when present.
  if (expense.paid_to) memo += " — " + *expense.paid_to;
  std::string entry_id = core::new_id();
  // Entry validation can fail; the ledger error is mapped to a store error before anything is
  // posted.
  auto entry = core::build_journal_entry(entry_id, core::EntryKind::expense, memo, std::move(lines), std::nullopt);
  if (!entry) return std::unexpected(ledger_error_to_store_error(entry.error()));
  // The entry is posted on the expense's own business date, with no approval id.
  if (auto posted = post_journal_entry(tx, *entry, expense.date, std::nullopt); !posted) {
    return std::unexpected(posted.error());
  }

  Fields payload{{"account_code", code},
                 {"amount_dh", expense.amount},
                 {"category", expense.category.name},
                 {"date", expense.date},
                 {"issued_at", tx.now_text()},
                 {"issued_by_name", expense.recorder_name},
                 {"method", core::enum_text(expense.method)},
                 {"money_account_name", expense.account.name},
                 {"note", expense.note},
                 {"paid_to", expense.paid_to},
                 {"transfer_ref", expense.transfer_ref}};
  // Allocates the next expense voucher, storing the payload. Its id links the expense row and its
  // display number is the serial returned.
  auto voucher = next_document(tx, "A", DocType::expense, payload);
  if (!voucher) return std::unexpected(voucher.error());

  auto inserted = exec_journaled(
      tx,
      "INSERT INTO expense(id, category_id, amount_dh, method, money_account_id, transfer_ref, paid_to, note, "
      "business_date, document_id, journal_entry_id, created_by, created_at) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)",
      {expense.id, expense.category.id, expense.amount, core::enum_text(expense.method), expense.account.id,
       expense.transfer_ref, expense.paid_to, expense.note, expense.date, voucher->id, entry_id, tx.user_id,
       tx.now_text()},
      "expense", expense.id, JournalOp::Insert,
      Fields{{"amount_dh", expense.amount}, {"category_id", expense.category.id}, {"serial", voucher->display_no}});
  if (!inserted) return std::unexpected(inserted.error());
  std::string summary =
      "مصروف " + core::money_text(expense.amount) + " د.ل — " + expense.category.name + " — سند " + voucher->display_no;
  if (auto logged = append_activity_log(tx, activity::kExpense, "expense", expense.id, summary); !logged) {
    return std::unexpected(logged.error());
  }
  // The voucher's display number is what create_expense shows as `serial`.
  return std::move(voucher->display_no);
}

}  // namespace

// ---- categories

StoreResult<std::optional<ExpenseCategory>> load_expense_category(Connection& conn, std::string_view id) {
  return conn.query_one(std::string(kCategoryColumns) + " FROM expense_category WHERE id = ?1", {id}, read_category);
}

StoreResult<std::vector<ExpenseCategory>> list_expense_categories(Connection& conn) {
  // Built-in categories come first, then the rest by account code.
  return conn.query(std::string(kCategoryColumns) + " FROM expense_category ORDER BY builtin DESC, account_code", {},
                    read_category);
}

StoreResult<std::optional<std::uint16_t>> free_expense_code(Connection& conn) {
  // Codes already used in the range are collected, and pick_free_expense_code chooses from them.
  // An empty result makes save_expense_category refuse a new category.
  auto codes =
      conn.query("SELECT code FROM account WHERE code BETWEEN 5250 AND 5880", {}, [](Row& row) { return row.i64(0); });
  if (!codes) return std::unexpected(codes.error());
  std::set<core::AccountCode> taken;
  for (std::int64_t code : *codes) taken.insert(static_cast<core::AccountCode>(code));
  return core::pick_free_expense_code(taken);
}

StoreResult<void> insert_expense_category(WriteTx& tx, const std::string& id, const std::string& name,
                                          std::uint16_t account_code, bool active) {
  std::string code_text = std::to_string(account_code);
  // The ledger account is inserted before the category that refers to its code. A category created
  // here is never marked built-in.
  auto account = exec_journaled(tx, "INSERT INTO account(code, name_ar, type) VALUES (?1, ?2, 'expense')",
                                {static_cast<std::int64_t>(account_code), name}, "account", code_text,
                                JournalOp::Insert, Fields{{"name_ar", name}});
  if (!account) return std::unexpected(account.error());
  auto category = exec_journaled(
      tx, "INSERT INTO expense_category(id, name, account_code, active, builtin, created_at) VALUES (?1,?2,?3,?4,0,?5)",
      {id, name, static_cast<std::int64_t>(account_code), active, tx.now_text()}, "expense_category", id,
      JournalOp::Insert, Fields{{"account_code", account_code}, {"name", name}});
  if (!category) return std::unexpected(category.error());
  return append_activity_log(tx, activity::kExpenseCategoryCreate, "expense_category", id,
                             "إضافة بند المصروفات «" + name + "»");
}

StoreResult<void> update_expense_category(WriteTx& tx, const std::string& id, const std::string& name, bool active,
                                          std::uint16_t account_code) {
  // The account code never changes on update; only the ledger account's name follows the
  // category's new name.
  auto category =
      exec_journaled(tx, "UPDATE expense_category SET name = ?2, active = ?3 WHERE id = ?1", {id, name, active},
                     "expense_category", id, JournalOp::Update, Fields{{"active", active}, {"name", name}});
  if (!category) return std::unexpected(category.error());
  auto account = exec_journaled(tx, "UPDATE account SET name_ar = ?2 WHERE code = ?1",
                                {static_cast<std::int64_t>(account_code), name}, "account",
                                std::to_string(account_code), JournalOp::Update, Fields{{"name_ar", name}});
  if (!account) return std::unexpected(account.error());
  return append_activity_log(tx, activity::kExpenseCategoryUpdate, "expense_category", id,
                             "تعديل بند المصروفات «" + name + "»");
}

StoreResult<std::string> save_expense_category(WriteTx& tx, const CategoryIn& input) {
  Connection& conn = tx.conn();
  // The name is trimmed and must have at least two characters.
  std::string name(core::trim(input.name));
  if (core::char_count(name) < 2) return std::unexpected(domain_error("اكتب اسم البند."));
  // With no id, ?2 is NULL and `id IS NOT NULL` holds for every row, so every category is
  // compared. With an id, the category's own row is excluded, so keeping its current name passes.
  auto same_name =
      conn.query_int("SELECT count(*) FROM expense_category WHERE name = ?1 AND id IS NOT ?2", {name, input.id});
  if (!same_name) return std::unexpected(same_name.error());
  if (*same_name > 0) return std::unexpected(domain_error("هذا البند موجود."));

  if (input.id) {
    auto found = load_expense_category(conn, *input.id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::unexpected(missing_record_error("لم يُعثر على البند."));
    // When `active` is not given, the stored flag is kept.
    bool active = input.active.value_or((*found)->active);
    auto updated = update_expense_category(tx, *input.id, name, active, (*found)->account_code);
    if (!updated) return std::unexpected(updated.error());
    return *input.id;
  }
  auto code = free_expense_code(conn);
  if (!code) return std::unexpected(code.error());
  if (!*code) return std::unexpected(domain_error("لا يمكن إضافة بنود أخرى."));
  std::string id = core::new_id();
  // A new category is active unless the input says otherwise.
  auto inserted = insert_expense_category(tx, id, name, **code, input.active.value_or(true));
  if (!inserted) return std::unexpected(inserted.error());
  return id;
}

// ---- expenses

StoreResult<std::string> load_staff_full_name(Connection& conn, const std::optional<std::string>& user_id) {
  // No user gives an empty name, and so does an id with no staff row.
  if (!user_id) return std::string();
  auto name = conn.query_one("SELECT full_name FROM staff_user WHERE id = ?1", {*user_id},
                             [](Row& row) { return row.text(0); });
  if (!name) return std::unexpected(name.error());
  return name->value_or(std::string());
}

StoreResult<ExpenseView> create_expense(WriteTx& tx, const ExpenseIn& input, const core::CalendarDate& today) {
  Connection& conn = tx.conn();
  // All checks run before any write: a positive amount, no future date, a reference for transfers,
  // an active category, a valid method account and sufficient funds.
  if (!input.amount.is_positive()) return std::unexpected(domain_error("اكتب مبلغاً أكبر من صفر."));
  if (input.date > today) return std::unexpected(domain_error("لا يمكن تسجيل مصروف بتاريخ لاحق لليوم."));
  std::optional<std::string> transfer_ref = core::trim_optional_text(input.transfer_ref);
  // A trimmed reference is required only for transfers; blank counts as absent.
  if (input.method == core::PaymentMethod::transfer && !transfer_ref)
    return std::unexpected(domain_error("اكتب رقم الحوالة أو مرجعها."));

  auto category = load_expense_category(conn, input.category_id);
  if (!category) return std::unexpected(category.error());
  if (!*category) return std::unexpected(domain_error("اختر بند المصروف."));
  if (!(*category)->active) return std::unexpected(domain_error("البند «" + (*category)->name + "» موقوف."));

  auto account = check_method_account(conn, input.method, input.money_account_id);
  if (!account) return std::unexpected(account.error());
  // For a cash box, this refuses an amount that would take the box below zero on the expense date
  // or on any later day with movements.
  if (auto funds = check_account_funds(conn, account->id, input.amount, input.date); !funds) {
    return std::unexpected(funds.error());
  }
  auto recorder = load_staff_full_name(conn, tx.user_id);
  if (!recorder) return std::unexpected(recorder.error());

  NewExpense expense{core::new_id(),
                     std::move(**category),
                     std::move(*account),
                     input.amount,
                     *input.method.known(),
                     core::format_date(input.date),
                     std::move(transfer_ref),
                     core::trim_optional_text(input.paid_to),
                     core::trim_optional_text(input.note),
                     std::move(*recorder)};
  auto serial = insert_expense(tx, expense);
  if (!serial) return std::unexpected(serial.error());
  // The view as load_expense_view reads it back: every value is the one just written.
  return ExpenseView{.id = std::move(expense.id),
                     .date = std::move(expense.date),
                     .category_id = std::move(expense.category.id),
                     .category = std::move(expense.category.name),
                     .paid_to = std::move(expense.paid_to),
                     .note = std::move(expense.note),
                     .amount = expense.amount,
                     .method = std::string(core::enum_text(expense.method)),
                     .money_account_name = std::move(expense.account.name),
                     .transfer_ref = std::move(expense.transfer_ref),
                     .serial = std::move(*serial),
                     .status = "valid",
                     .reversed_reason = std::nullopt,
                     .created_by = std::move(expense.recorder_name)};
}

StoreResult<std::optional<ExpenseView>> load_expense_view(Connection& conn, std::string_view id) {
  return conn.query_one(std::string(kExpenseViewSelect) + " WHERE x.id = ?1", {id}, read_expense_view);
}

StoreResult<std::vector<ExpenseView>> list_expenses(Connection& conn, const std::optional<std::string>& from,
                                                    const std::optional<std::string>& to) {
  // Both bounds are inclusive, and a NULL bound leaves that side open. Rows are sorted newest date
  // first, then by latest insert within a date, with at most 2000 rows.
  return conn.query(std::string(kExpenseViewSelect) +
                        " WHERE (?1 IS NULL OR x.business_date >= ?1) AND (?2 IS NULL OR x.business_date <= ?2) "
                        "ORDER BY x.business_date DESC, x.rowid DESC LIMIT 2000",
                    {from, to}, read_expense_view);
}

// The mirrored entry is dated on the transaction's business day, not the expense's date, and
// carries the approval id. The row is then marked reversed only if it is still valid.
StoreResult<void> reverse_expense(WriteTx& tx, const ExpenseReversal& request) {
  const ExpenseView& expense = request.expense;
  std::string memo = "عكس مصروف " + expense.serial + " بتاريخ " + expense.date + ": " + request.reason;
  core::NewJournalEntry reversal = core::mirror_entry_lines(request.entry, core::new_id(), memo);
  // The date comes from the transaction's timestamp, so the reversal falls on the day it is made.
  std::string today = core::business_date_text(tx.tx_now_ms);
  if (auto posted = post_journal_entry(tx, reversal, today, request.approval_id); !posted) {
    return std::unexpected(posted.error());
  }
  auto marked = exec_journaled(
      tx,
      "UPDATE expense SET status = 'reversed', reversed_entry_id = ?2, reversed_reason = ?3, reversal_approval_id = ?4 "
      "WHERE id = ?1 AND status = 'valid'",
      {expense.id, reversal.id, request.reason, request.approval_id}, "expense", expense.id, JournalOp::Reverse,
      Fields{{"approval_id", request.approval_id}, {"reason", request.reason}});
  if (!marked) return std::unexpected(marked.error());
  // A reversal that marks no expense would leave its entry without a record; refuse it whole.
  if (*marked != 1) return std::unexpected(domain_error("هذا المصروف معكوس من قبل."));
  std::string summary =
      "عكس المصروف " + expense.serial + " (" + core::money_text(expense.amount) + " د.ل) — " + request.reason;
  return append_activity_log(tx, activity::kExpenseReverse, "expense", expense.id, summary, request.approval_id);
}

// The reason is trimmed and required. The status check here refuses before anything is posted, and
// reverse_expense's conditional update repeats it within the write.
StoreResult<void> reverse_expense_by_id(WriteTx& tx, std::string_view expense_id, const std::string& reason,
                                        const std::string& approval_id) {
  Connection& conn = tx.conn();
  std::string trimmed(core::trim(reason));
  if (trimmed.empty()) return std::unexpected(domain_error("اكتب سبب العكس."));
  auto view = load_expense_view(conn, expense_id);
  if (!view) return std::unexpected(view.error());
  if (!*view) return std::unexpected(missing_record_error("لم يُعثر على المصروف."));
  if ((*view)->status != "valid") return std::unexpected(domain_error("هذا المصروف معكوس من قبل."));
  // The original entry id is read directly from the expense row because the view does not carry
  // it; that entry's lines are what get mirrored.
  auto entry_id = conn.query_one("SELECT journal_entry_id FROM expense WHERE id = ?1", {expense_id},
                                 [](Row& row) { return row.text(0); });
  if (!entry_id) return std::unexpected(entry_id.error());
  if (!*entry_id) return std::unexpected(missing_record_error("لم يُعثر على المصروف."));
  auto entry = load_journal_entry(conn, **entry_id);
  if (!entry) return std::unexpected(entry.error());
  return reverse_expense(tx, ExpenseReversal{*entry, **view, trimmed, approval_id});
}

}  // namespace zuvo::store
