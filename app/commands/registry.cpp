// The list of command groups, in the order their commands are listed.
#include "app/commands/registry.h"

#include "app/commands/catalog/registry.h"
#include "app/commands/class_groups/registry.h"
#include "app/commands/enrolment/registry.h"
#include "app/commands/finance/registry.h"
#include "app/commands/pay/registry.h"
#include "app/commands/payments/registry.h"
#include "app/commands/reports/registry.h"
#include "app/commands/setup/registry.h"
#include "app/commands/staff/registry.h"
#include "app/commands/students/registry.h"

namespace zuvo::app {

std::span<const CommandGroup> command_groups() {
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
      centre_commands,
      preference_commands,
      course_commands,
      room_commands,
      catalogue_list_commands,
      // students, class groups, enrolment and payments
      student_commands,
      student_profile_commands,
      group_commands,
      group_status_commands,
      timetable_commands,
      enrolment_commands,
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

}  // namespace zuvo::app
