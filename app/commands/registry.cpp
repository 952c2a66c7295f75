// The list of command groups, in the order their commands are listed.
#include "app/commands/registry.h"

#include <utility>

#include "app/commands/catalog/registry.h"
#include "app/commands/class_groups/registry.h"
#include "app/commands/enroll/registry.h"
#include "app/commands/finance/registry.h"
#include "app/commands/pay/registry.h"
#include "app/commands/payments/registry.h"
#include "app/commands/reports/registry.h"
#include "app/commands/setup/registry.h"
#include "app/commands/staff/registry.h"
#include "app/commands/students/registry.h"

namespace zuvo::app {

std::span<const CommandGroup> command_groups() {
  // The array holds group functions rather than their entries, so no command is built until
  // command_table runs them. The order here is the order entries reach the table, so moving a
  // group moves its commands in every listing.
  static constexpr CommandGroup kGroups[] = {
      // setup, staff and the activity log
      setup_commands,
      system_check_commands,
      sign_in_commands,
      staff_account_commands,
      activity_log_commands,
      // money
      money_account_commands,
      expense_commands,
      transfer_commands,
      cash_close_commands,
      period_lock_commands,
      // centre and catalogue
      center_commands,
      preference_commands,
      course_commands,
      room_commands,
      catalog_list_commands,
      // students, class groups, enrolment and payments
      student_commands,
      student_profile_commands,
      group_commands,
      group_status_commands,
      timetable_commands,
      enrollment_commands,
      payment_commands,
      receipt_commands,
      credit_refund_commands,
      // instructor pay
      instructor_commands,
      pay_balance_commands,
      earning_adjustment_commands,
      payout_commands,
      // reports and the home dashboard
      report_commands,
      home_commands,
      open_path_commands,
  };
  return kGroups;
}

const CommandTable& command_table() {
  // A function-local static is initialised once, on the first call; C++ makes that first run
  // thread-safe. Each group function therefore runs exactly once, and every later call returns the
  // same table.
  static const CommandTable table = [] {
    std::vector<CommandEntry> entries;
    for (auto group : command_groups()) {
      // Each group returns a fresh vector by value, so its entries are moved out rather than
      // copied.
      for (CommandEntry& entry : group()) entries.push_back(std::move(entry));
    }
    return CommandTable(std::move(entries));
  }();
  return table;
}

// The span views the static table, which is never rebuilt, so the span stays valid for the rest of
// the program.
std::span<const CommandEntry> built_commands() { return command_table().entries(); }

}  // namespace zuvo::app
