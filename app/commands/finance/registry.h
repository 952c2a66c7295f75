// The finance group: money accounts and opening balances, expense categories and expenses,
// transfers, the cash day and its close, and period locks. One file per area declares its
// commands; the money commands name a refused input by the words of the finance table.
#pragma once

#include <vector>

#include "app/commands/finance/records.h"
#include "app/frame/command.h"
#include "app/frame/word_fields.h"
#include "core/permissions.h"

namespace zuvo::app {

std::vector<CommandEntry> money_account_commands();
std::vector<CommandEntry> expense_commands();
std::vector<CommandEntry> transfer_commands();
std::vector<CommandEntry> cash_close_commands();
std::vector<CommandEntry> period_lock_commands();

}  // namespace zuvo::app
