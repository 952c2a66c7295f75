// The payments group: the preview and the taking of a payment, receipts (one, the list, the
// void under a manager's approval) and the refund of a student's advance credit. One file per
// area declares its commands.
#pragma once

#include <vector>

#include "app/commands/payments/records.h"
#include "app/frame/command.h"
#include "core/permissions.h"

namespace zuvo::app {

std::vector<CommandEntry> payment_commands();
std::vector<CommandEntry> receipt_commands();
std::vector<CommandEntry> credit_refund_commands();

}  // namespace zuvo::app
