// Bonuses and deductions on what a paid person is owed, answered with the person's fresh
// statement.
#include "app/commands/pay/registry.h"
#include "core/clock.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

Result<store::InstructorStatement> adjust(Work& work, const store::AdjustIn& input) {
  auto adjustment = store::prepare_adjustment(work.conn(), input, core::business_today());
  if (!adjustment) return std::unexpected(adjustment.error());
  auto posted = work.write([&](store::WriteTx& tx) { return store::post_adjustment(tx, *adjustment); });
  if (!posted) return std::unexpected(posted.error());
  // The adjustment is committed: a failure to read the statement back is only that.
  auto loaded = store::load_statement(work.conn(), adjustment->instructor_id);
  if (!loaded) return std::unexpected(store_error_to_command_error(loaded.error()));
  return std::move(*loaded);
}

}  // namespace

std::vector<CommandEntry> earning_adjustment_commands() {
  return {
      declare({.name = "earning_adjust", .check = Check::write(perm::pay_adjust)}, adjust,
              arg::record<store::AdjustIn>("input")),
  };
}

}  // namespace zuvo::app
