// The pay group: paid persons (instructors and staff), their balances and statements, bonuses and
// deductions, and payouts with their vouchers. One file per area declares its commands; every
// refusal carries the field it is about from where the store raises it.
#pragma once

#include <vector>

#include "app/commands/pay/records.h"
#include "app/frame/command.h"
#include "core/permissions.h"

namespace zuvo::app {

std::vector<CommandEntry> instructor_commands();
std::vector<CommandEntry> pay_balance_commands();
std::vector<CommandEntry> earning_adjustment_commands();
std::vector<CommandEntry> payout_commands();

}  // namespace zuvo::app
