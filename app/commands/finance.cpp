// Commands of the finance group: money accounts and opening balances, expense categories,
// expenses and their reversal, transfers, the cash day and its close, and period locks. Each
// decodes its arguments, passes its permission check, does its work under the `db` lock (one
// write transaction in the store) and answers through finance_error or the plain store mapping.
#include <array>
#include <utility>

#include "app/auth.h"
#include "app/commands/groups.h"
#include "app/finance_frame.h"
#include "app/finance_json.h"
#include "app/permission_checks.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "core/text.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

// The result type of a command body: either the JSON or list to send back, or the CommandError
// that the call is answered with instead.
template <class T>
using Outcome = std::expected<T, CommandError>;

// Not-found messages for a lookup or read-back that finds no row. They are kept as string_view
// constants and copied into a std::string only when the error is built, so the call does not
// allocate on the path where the row is found.
constexpr std::string_view kAccountNotFound = "لم يُعثر على الحساب.";
constexpr std::string_view kCategoryNotFound = "لم يُعثر على البند.";
constexpr std::string_view kExpenseNotFound = "لم يُعثر على المصروف.";
constexpr std::string_view kTransferNotFound = "لم يُعثر على التحويل.";

// The single place that builds the expense not-found error; read_back_expense relies on it, so
// both expense_create and expense_reverse answer a missing row with the same message.
CommandError expense_not_found() { return not_found_error(std::string(kExpenseNotFound)); }

// Runs `work` on the Store under the `db` lock; a broken lock answers `internal`.
template <class F>
auto with_store(AppState& state, F&& work) -> decltype(work(std::declval<store::Store&>())) {
  // The guard stays held until `work` returns, so a write and its read-back run under one lock and
  // see the same store. Because the return type is whatever `work` returns, the lambda must return
  // an expected whose error side can take poisoned_lock_error.
  auto db = state.db.lock();
  if (!db) return std::unexpected(poisoned_lock_error());
  return work(**db);
}

// A store failure of a list or a read-back, through the plain mapping.
template <class T>
Outcome<T> plain(store::StoreResult<T>&& result) {
  // Errors take the plain store mapping here, not finance_error; a lookup that fails carries no
  // finance rule. The value is moved out because `result` is an rvalue the caller cannot use
  // afterwards.
  if (!result) return std::unexpected(store_error_to_command_error(result.error()));
  return std::move(*result);
}

// ---------------------------------------------------------------- money accounts

constexpr std::array<std::string_view, 6> kMoneyAccountFields = {"id", "kind", "name", "bank_name",
                                                                 "account_no_masked", "active"};
// The names, in order, that arg_ordered_record checks the "input" argument against when it builds
// OpeningIn; the three entries must match what OpeningIn expects.
constexpr std::array<std::string_view, 3> kOpeningFields = {"money_account_id", "amount", "date"};

// load_money_account_view gives a store result holding an optional view. The outer failure goes
// through the plain mapping, an empty optional answers the account not-found error, and otherwise
// the view becomes JSON with its balance.
Outcome<Json> read_back_account(store::Store& store, std::string_view id) {
  auto view = plain(store::load_money_account_view(store.conn, id));
  if (!view) return std::unexpected(view.error());
  if (!*view) return std::unexpected(not_found_error(std::string(kAccountNotFound)));
  return money_account_view_json(**view);
}

// A read-only command: it uses require_permission rather than the write check. The list lambda
// captures nothing, so it can only use the store it is given. One failing list call answers the
// whole command with that error and no rows.
void money_accounts_list(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto user = require_permission(*state, perm::accounts_view);
  if (!user) return send_error(call, user.error());
  send_list_result(call, with_store(*state, [](store::Store& store) -> Outcome<std::vector<Json>> {
                     auto views = plain(store::list_money_accounts_with_balance(store.conn));
                     if (!views) return std::unexpected(views.error());
                     std::vector<Json> list;
                     for (const store::MoneyAccountView& view : *views) list.push_back(money_account_view_json(view));
                     return list;
                   }));
}

// The steps run in a fixed order: state, argument decoding, the write permission, then the store.
// A malformed argument therefore returns before any permission check; that failure path returns
// here without sending anything itself.
void money_account_save(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto input = arg_ordered_record<store::MoneyAccountIn>(call, "input", kMoneyAccountFields, "MoneyAccountIn");
  if (!input) return;
  auto user = require_write_permission(*state, perm::accounts_manage);
  if (!user) return send_error(call, user.error());
  send_command_result(call, with_store(*state, [&](store::Store& store) -> Outcome<Json> {
                        // save_money_account gives back the account's id, which covers both a new
                        // and an existing account. Its errors go through finance_error. The
                        // read-back uses that returned id, so a newly created account is found by
                        // its fresh id.
                        auto id = store::save_money_account(store, user->id, *input);
                        if (!id) return std::unexpected(finance_error(id.error()));
                        return read_back_account(store, *id);
                      }));
}

// The amount is wrapped in core::Dirhams, and the date is parsed after the permission check but
// before the lock is taken. The read-back uses the input's account id, so the answer shows the
// account as it stands after the opening balance is set.
void opening_balance_set(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto input = arg_ordered_record<OpeningIn>(call, "input", kOpeningFields, "OpeningIn");
  if (!input) return;
  auto user = require_write_permission(*state, perm::opening_set);
  if (!user) return send_error(call, user.error());
  // read_date_arg turns the date text into a CalendarDate; a bad date is answered here and the
  // store lock is never taken.
  auto date = read_date_arg(input->date);
  if (!date) return send_error(call, date.error());
  send_command_result(call, with_store(*state, [&](store::Store& store) -> Outcome<Json> {
                        auto set = store::set_opening_balance(store, user->id, input->money_account_id, core::Dirhams(input->amount),
                                                              *date);
                        if (!set) return std::unexpected(finance_error(set.error()));
                        return read_back_account(store, input->money_account_id);
                      }));
}

// ---------------------------------------------------------------- expense categories

constexpr std::array<std::string_view, 3> kCategoryFields = {"id", "name", "active"};

// Either expenses_view or expenses_create is enough, so a user who may only create expenses can
// still list the categories to choose from.
void expense_categories_list(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto user = require_either_permission(*state, perm::expenses_view, perm::expenses_create);
  if (!user) return send_error(call, user.error());
  send_list_result(call, with_store(*state, [](store::Store& store) -> Outcome<std::vector<Json>> {
                     auto categories = plain(store::list_expense_categories(store.conn));
                     if (!categories) return std::unexpected(categories.error());
                     std::vector<Json> list;
                     for (const store::ExpenseCategory& category : *categories) {
                       list.push_back(expense_category_json(category));
                     }
                     return list;
                   }));
}

// Saving a category is gated by expenses_create; no separate category permission is checked. After
// the write, the category is reloaded by the returned id. A missing row answers the category
// not-found error, and a store failure of that reload answers through the plain mapping.
void expense_category_save(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto input = arg_ordered_record<store::CategoryIn>(call, "input", kCategoryFields, "CategoryIn");
  if (!input) return;
  auto user = require_write_permission(*state, perm::expenses_create);
  if (!user) return send_error(call, user.error());
  send_command_result(call, with_store(*state, [&](store::Store& store) -> Outcome<Json> {
                        auto id = store::save_expense_category(store, user->id, *input);
                        if (!id) return std::unexpected(finance_error(id.error()));
                        auto saved = plain(store::load_expense_category(store.conn, *id));
                        if (!saved) return std::unexpected(saved.error());
                        if (!*saved) return std::unexpected(not_found_error(std::string(kCategoryNotFound)));
                        return expense_category_json(**saved);
                      }));
}

// ---------------------------------------------------------------- expenses

constexpr std::array<std::string_view, 8> kExpenseFields = {"category_id", "amount",  "method", "money_account_id",
                                                            "transfer_ref", "paid_to", "note",   "date"};

// The shared read-back used by creation and reversal. It turns the stored expense into its view
// JSON, so the answer reflects what the store holds after the write.
Outcome<Json> read_back_expense(store::Store& store, std::string_view id) {
  auto view = plain(store::load_expense_view(store.conn, id));
  if (!view) return std::unexpected(view.error());
  if (!*view) return std::unexpected(expense_not_found());
  return expense_view_json(**view);
}

using Bound = std::optional<std::string>;

// The dated lists: optional `from` and `to` bounds (YYYY-MM-DD), the permission check, then the
// rows of the range as JSON.
template <class Check, class List, class ToJson>
void dated_list(Shell& shell, CallRecord& call, Check check, List list, ToJson to_json) {
  // Both bounds are read as optional text, so leaving either one out is accepted. The permission
  // check runs before the bounds are parsed, so an unauthorised caller gets the permission error
  // even when the dates are also malformed.
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto from = arg_optional_text(call, "from");
  if (!from) return;
  auto to = arg_optional_text(call, "to");
  if (!to) return;
  auto user = check(*state);
  if (!user) return send_error(call, user.error());
  // parse_date_bound turns each text into a Bound (an optional string). A present but malformed
  // bound answers the error before the lock is taken, and the store is never queried.
  auto from_bound = parse_date_bound(*from);
  if (!from_bound) return send_error(call, from_bound.error());
  auto to_bound = parse_date_bound(*to);
  if (!to_bound) return send_error(call, to_bound.error());
  // The lambda captures `list` and `to_json` by reference; both live until dated_list returns, and
  // with_store runs the lambda before then.
  send_list_result(call, with_store(*state, [&](store::Store& store) -> Outcome<std::vector<Json>> {
                     auto views = plain(list(store.conn, *from_bound, *to_bound));
                     if (!views) return std::unexpected(views.error());
                     std::vector<Json> rows;
                     for (const auto& view : *views) rows.push_back(to_json(view));
                     return rows;
                   }));
}

// Lists expenses within the optional date range; expenses_view alone is required, and being able
// to create expenses is not enough.
void expenses_list(Shell& shell, CallRecord& call) {
  dated_list(
      shell, call, [](AppState& state) { return require_permission(state, perm::expenses_view); },
      [](store::Connection& conn, const Bound& from, const Bound& to) { return store::list_expenses(conn, from, to); },
      [](const store::ExpenseView& view) { return expense_view_json(view); });
}

// The wire ExpenseIn is copied field by field into store::ExpenseIn, with the amount wrapped in
// Dirhams and the parsed date. The store also receives the user's id and today's business date.
void expense_create(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto input = arg_ordered_record<ExpenseIn>(call, "input", kExpenseFields, "ExpenseIn");
  if (!input) return;
  auto user = require_write_permission(*state, perm::expenses_create);
  if (!user) return send_error(call, user.error());
  auto date = read_date_arg(input->date);
  if (!date) return send_error(call, date.error());
  // The business date is read once, before the lock is taken. The store therefore gets a fixed
  // "today" to compare against the expense's own date.
  const core::CalendarDate today = core::business_today();
  store::ExpenseIn expense{input->category_id, core::Dirhams(input->amount), input->method, input->money_account_id,
                           input->transfer_ref, input->paid_to, input->note,  *date};
  send_command_result(call, with_store(*state, [&](store::Store& store) -> Outcome<Json> {
                        auto id = store::create_expense(store, user->id, expense, today);
                        if (!id) return std::unexpected(finance_error(id.error()));
                        return read_back_expense(store, *id);
                      }));
}

// Only a signed-in user is required up front. The expenses_reverse permission is checked inside
// authorize_with_approval, together with any approval sent and the action key "expense.reverse".
void expense_reverse(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto id = arg_text(call, "id");
  if (!id) return;
  auto approval = decode_approval_arg(call);
  if (!approval) return;
  auto user = current_user(*state);
  if (!user) return send_error(call, user.error());
  // When an approval is present, its reason is trimmed and used as it is. When no approval is
  // sent, the fixed manager text is used instead.
  std::string reason = *approval ? std::string(core::trim((*approval)->reason)) : std::string("عكس بواسطة المدير");
  // The result is either an error, which is answered as is, or an optional approval id. Only a
  // present id lets the reversal proceed, and that id is handed to the store.
  auto approval_id = authorize_with_approval(*state, *user, perm::expenses_reverse, *approval, "expense.reverse");
  if (!approval_id) return send_error(call, approval_id.error());
  // No error but no approval id: the call is answered needs_approval with the reversal message and
  // no details.
  if (!*approval_id) {
    return send_error(call, CommandError{ErrorCode::needs_approval, "عكس المصروف يحتاج موافقة المدير.", std::nullopt});
  }
  send_command_result(call, with_store(*state, [&](store::Store& store) -> Outcome<Json> {
                        // The reversal is recorded with the acting user, the reason and the
                        // approval id. The expense is then read back by the same id, so the answer
                        // carries its state after reversal.
                        auto reversed = store::reverse_expense_by_id(store, user->id, *id, reason, **approval_id);
                        if (!reversed) return std::unexpected(finance_error(reversed.error()));
                        return read_back_expense(store, *id);
                      }));
}

// ---------------------------------------------------------------- transfers

constexpr std::array<std::string_view, 5> kTransferFields = {"from_account_id", "to_account_id", "amount", "date",
                                                             "note"};

// Either accounts_view or transfers_create is enough to list transfers in the optional date range.
void transfers_list(Shell& shell, CallRecord& call) {
  dated_list(
      shell, call,
      [](AppState& state) { return require_either_permission(state, perm::accounts_view, perm::transfers_create); },
      [](store::Connection& conn, const Bound& from, const Bound& to) { return store::list_transfers(conn, from, to); },
      [](const store::TransferView& view) { return transfer_view_json(view); });
}

// Follows the same shape as expense_create: decode, write permission, date, a fixed business date,
// then one store call and a read-back. A missing read-back answers the transfer not-found error.
void transfer_create(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto input = arg_ordered_record<TransferIn>(call, "input", kTransferFields, "TransferIn");
  if (!input) return;
  auto user = require_write_permission(*state, perm::transfers_create);
  if (!user) return send_error(call, user.error());
  auto date = read_date_arg(input->date);
  if (!date) return send_error(call, date.error());
  const core::CalendarDate today = core::business_today();
  // The store record takes the amount as Dirhams and the parsed date, in the field order of
  // store::TransferIn.
  store::TransferIn transfer{input->from_account_id, input->to_account_id, core::Dirhams(input->amount), *date, input->note};
  send_command_result(call, with_store(*state, [&](store::Store& store) -> Outcome<Json> {
                        auto id = store::create_transfer(store, user->id, transfer, today);
                        if (!id) return std::unexpected(finance_error(id.error()));
                        auto view = plain(store::load_transfer_view(store.conn, *id));
                        if (!view) return std::unexpected(view.error());
                        if (!*view) return std::unexpected(not_found_error(std::string(kTransferNotFound)));
                        return transfer_view_json(**view);
                      }));
}

// ---------------------------------------------------------------- the cash day and its close

Outcome<Json> cash_day_answer(store::Store& store, const core::CalendarDate& date,
                              const std::optional<std::string>& money_account_id) {
  // Errors from computing the cash day go through finance_error rather than the plain mapping,
  // even though this is a read. Both the preview and the commit answer through here.
  auto day = store::compute_cash_day(store.conn, date, money_account_id);
  if (!day) return std::unexpected(finance_error(day.error()));
  return cash_day_json(*day);
}

// The date is required, while the account is optional text; an absent account reaches
// compute_cash_day as nullopt. Either cash_close or accounts_view lets the caller see the day.
void cash_close_preview(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto date_text = arg_text(call, "date");
  if (!date_text) return;
  auto account = arg_optional_text(call, "money_account_id");
  if (!account) return;
  auto user = require_either_permission(*state, perm::cash_close, perm::accounts_view);
  if (!user) return send_error(call, user.error());
  auto date = read_date_arg(*date_text);
  if (!date) return send_error(call, date.error());
  // Here the lambda's return type is deduced from cash_day_answer, which already gives an
  // Outcome<Json>.
  send_command_result(call, with_store(*state, [&](store::Store& store) { return cash_day_answer(store, *date, *account); }));
}

// The date, counted amount, note and optional account are all decoded before the cash_close write
// permission is checked. A missing note stops the call just as a missing date does.
void cash_close_commit(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto date_text = arg_text(call, "date");
  if (!date_text) return;
  auto counted = decode_amount_arg(call, "counted");
  if (!counted) return;
  auto note = arg_text(call, "note");
  if (!note) return;
  auto account = arg_optional_text(call, "money_account_id");
  if (!account) return;
  auto user = require_write_permission(*state, perm::cash_close);
  if (!user) return send_error(call, user.error());
  auto date = read_date_arg(*date_text);
  if (!date) return send_error(call, date.error());
  send_command_result(call, with_store(*state, [&](store::Store& store) -> Outcome<Json> {
                        // close_cash_box gives back an account id. The day is recomputed for that
                        // returned id rather than for the `account` argument, so the answer
                        // describes the box that was actually closed.
                        auto box = store::close_cash_box(store, user->id, *date, core::Dirhams(*counted), *note, *account,
                                                         core::business_today());
                        if (!box) return std::unexpected(finance_error(box.error()));
                        return cash_day_answer(store, *date, *box);
                      }));
}

// ---------------------------------------------------------------- period locks

Outcome<Json> lock_view_answer(store::Store& store, CommandError (*mapping)(const store::StoreError&)) {
  // The error mapping is a parameter: the plain store mapping when only reading, and finance_error
  // after a lock or reopen write.
  auto view = store::period_lock_view(store.conn);
  if (!view) return std::unexpected(mapping(view.error()));
  return period_lock_view_json(*view);
}

// Reading the locks needs only a signed-in user, with no permission check. The lambda captures
// nothing, and errors use the plain mapping.
void period_lock_get(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto user = current_user(*state);
  if (!user) return send_error(call, user.error());
  send_command_result(call, with_store(*state, [](store::Store& store) {
                        return lock_view_answer(store, store_error_to_command_error);
                      }));
}

// The period is locked through the given day, with today's business date passed to the store. The
// answer is the lock view read back afterwards.
void period_lock_through(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto through = arg_text(call, "through");
  if (!through) return;
  auto user = require_write_permission(*state, perm::period_lock);
  if (!user) return send_error(call, user.error());
  auto date = read_date_arg(*through);
  if (!date) return send_error(call, date.error());
  send_command_result(call, with_store(*state, [&](store::Store& store) -> Outcome<Json> {
                        auto locked = store::lock_period_through(store, user->id, *date, core::business_today());
                        if (!locked) return std::unexpected(finance_error(locked.error()));
                        return lock_view_answer(store, finance_error);
                      }));
}

// The date is parsed before authorize_with_approval runs, so a malformed date is answered before
// any approval is examined.
void period_reopen(Shell& shell, CallRecord& call) {
  AppState* state = fetch_state(shell, call);
  if (state == nullptr) return;
  auto date_text = arg_text(call, "date");
  if (!date_text) return;
  auto approval = decode_approval_arg(call);
  if (!approval) return;
  auto user = current_user(*state);
  if (!user) return send_error(call, user.error());
  auto date = read_date_arg(*date_text);
  if (!date) return send_error(call, date.error());
  std::string reason = "إعادة فتح بواسطة المدير";
  // The fixed text is replaced only by a reason that is non-empty after trimming. An approval that
  // sends only blanks therefore keeps the default.
  if (*approval && !core::trim((*approval)->reason).empty()) reason = std::string(core::trim((*approval)->reason));
  auto approval_id = authorize_with_approval(*state, *user, perm::period_reopen, *approval, "period.reopen");
  if (!approval_id) return send_error(call, approval_id.error());
  if (!*approval_id) {
    return send_error(call,
                      CommandError{ErrorCode::needs_approval, "إعادة فتح يوم مقفل تحتاج موافقة المدير.", std::nullopt});
  }
  send_command_result(call, with_store(*state, [&](store::Store& store) -> Outcome<Json> {
                        // The acting user, the day, the reason and the approval id are recorded
                        // together. The whole lock view, not just the day, is then returned.
                        auto reopened = store::reopen_period_day(store, user->id, *date, reason, **approval_id);
                        if (!reopened) return std::unexpected(finance_error(reopened.error()));
                        return lock_view_answer(store, finance_error);
                      }));
}

// Maps each wire name a caller sends to its handler. Each name must be unique for a lookup to
// reach the intended command.
constexpr CommandEntry kCommands[] = {
    {"money_accounts_list", money_accounts_list},
    {"money_account_save", money_account_save},
    {"opening_balance_set", opening_balance_set},
    {"expense_categories_list", expense_categories_list},
    {"expense_category_save", expense_category_save},
    {"expenses_list", expenses_list},
    {"expense_create", expense_create},
    {"expense_reverse", expense_reverse},
    {"transfers_list", transfers_list},
    {"transfer_create", transfer_create},
    {"cash_close_preview", cash_close_preview},
    {"cash_close_commit", cash_close_commit},
    {"period_lock_get", period_lock_get},
    {"period_lock_through", period_lock_through},
    {"period_reopen", period_reopen},
};

}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const CommandEntry> finance_commands() { return kCommands; }

}  // namespace zuvo::app
