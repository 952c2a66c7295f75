// What every paid person has earned, been paid and is owed, and one person's statement (kept from
// its cut answer for the whole one).
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/commands/pay/registry.h"
#include "app/frame/first_items.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

Result<std::vector<store::InstructorBalance>> list_balances(Work& work) {
  auto balances = store::list_instructor_balances(work.conn());
  if (!balances) return std::unexpected(balances.error());
  return std::move(*balances);
}

// With `first_earnings`, the answer holds only that many of the earnings (newest first; the balance
// and the payouts still whole) and says how many there are in `earning_count`. The statement behind
// a cut answer is kept for the whole answer that follows it.
Result<JsonText> statement(Work& work, const std::string& id, const std::optional<std::uint32_t>& first_earnings) {
  return answer_first_items(work, work.state().kept.statement, id, &store::InstructorStatement::earnings,
                            first_earnings, "earning_count", [&] { return store::load_statement(work.conn(), id); });
}

}  // namespace

std::vector<CommandEntry> pay_balance_commands() {
  return {
      declare({.name = "instructor_balances", .check = Check::read(perm::pay_view)}, list_balances),
      declare({.name = "instructor_statement", .check = Check::read(perm::pay_view)}, statement, arg::text("id"),
              arg::Arg<std::optional<std::uint32_t>>{"first_earnings"}),
  };
}

}  // namespace zuvo::app
