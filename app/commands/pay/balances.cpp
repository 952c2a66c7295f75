// What every paid person has earned, been paid and is owed, and one person's statement.
#include "app/commands/pay/registry.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

Result<std::vector<store::InstructorBalance>> list_balances(Work& work) {
  auto balances = store::list_instructor_balances(work.conn());
  if (!balances) return std::unexpected(balances.error());
  return std::move(*balances);
}

Result<store::InstructorStatement> statement(Work& work, const std::string& id) {
  auto loaded = store::load_statement(work.conn(), id);
  if (!loaded) return std::unexpected(loaded.error());
  return std::move(*loaded);
}

}  // namespace

std::vector<CommandEntry> pay_balance_commands() {
  return {
      declare({.name = "instructor_balances", .check = Check::read(perm::pay_view)}, list_balances),
      declare({.name = "instructor_statement", .check = Check::read(perm::pay_view)}, statement, arg::text("id")),
  };
}

}  // namespace zuvo::app
