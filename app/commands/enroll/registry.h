// The enrolment group: the quote shown before a student is enrolled, and the enrolment itself
// with its charges, an approved discount and an optional first payment.
#pragma once

#include <vector>

#include "app/commands/enroll/records.h"
#include "app/frame/command.h"
#include "core/permissions.h"

namespace zuvo::app {

std::vector<CommandEntry> enrollment_commands();

}  // namespace zuvo::app
