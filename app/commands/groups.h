// The command groups the dispatcher serves; each group's file lists its commands.
#pragma once

#include <span>

#include "app/dispatcher.h"

namespace zuvo::app {

std::span<const CommandEntry> setup_commands();         // app_info, setup_create_manager
std::span<const CommandEntry> syscheck_commands();      // setup_system_check
std::span<const CommandEntry> activity_log_commands();  // log_query, log_users
std::span<const CommandEntry> staff_commands();         // auth_*, staff_*, permissions_catalog
std::span<const CommandEntry> finance_commands();       // money accounts, expenses, transfers, cash close, locks
std::span<const CommandEntry> catalog_commands();       // centre, preferences, courses, rooms, lists
std::span<const CommandEntry> school_commands();        // students, groups, enrolment, payments
std::span<const CommandEntry> instructors_commands();   // instructors and their pay
std::span<const CommandEntry> reports_commands();       // home, reports, export, open_path

}  // namespace zuvo::app
