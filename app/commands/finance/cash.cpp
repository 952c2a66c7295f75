// The cash day of a box and closing it.
#include "app/commands/finance/registry.h"
#include "core/clock.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

// Even for a plain read, errors from computing the cash day take finance_error. The preview and
// the commit therefore report failures the same way.
Result<store::CashDay> cash_day(store::Connection& conn, const core::CalendarDate& date,
                                const std::optional<std::string>& money_account_id) {
  auto day = store::compute_cash_day(conn, date, money_account_id);
  if (!day) return std::unexpected(finance_error(day.error()));
  return std::move(*day);
}

Result<store::CashDay> preview_close(Work& work, const core::CalendarDate& date,
                                     const std::optional<std::string>& account) {
  return cash_day(work.conn(), date, account);
}

// Today's business date is read before the write. The day is then recomputed for the account id
// the close returns, not for the `account` argument.
Result<store::CashDay> commit_close(Work& work, const core::CalendarDate& date, const core::Dirhams& counted,
                                    const std::string& note, const std::optional<std::string>& account) {
  const core::CalendarDate today = core::business_today();
  auto box =
      work.write([&](store::WriteTx& tx) { return store::close_cash_box(tx, date, counted, note, account, today); });
  if (!box) return std::unexpected(box.error());
  return cash_day(work.conn(), date, *box);
}

}  // namespace

// The preview needs either cash_close or accounts_view; the commit needs write access to
// cash_close. The commit reads its note as multiline text.
std::vector<CommandEntry> cash_close_commands() {
  return {
      declare({.name = "cash_close_preview", .check = Check::either(perm::cash_close, perm::accounts_view)},
              preview_close, arg::date("date"), arg::optional_text("money_account_id")),
      declare({.name = "cash_close_commit", .check = Check::write(perm::cash_close), .errors = finance_error},
              commit_close, arg::date("date"), arg::amount("counted"), arg::text("note", TextKind::multiline),
              arg::optional_text("money_account_id")),
  };
}

}  // namespace zuvo::app
