// The 62 command names of the system, as the page spells them; the dispatcher knows no other.
#pragma once

#include <array>
#include <string_view>

namespace zuvo::app {

// The size is fixed at 62. A 63rd name fails to compile as too many initialisers, while fewer
// names leave empty views at the end. Each name is spelled exactly as the page sends it, and the
// students entries match the names declared in student_commands.
inline constexpr std::array<std::string_view, 62> kCommandNames = {
    "app_info", "setup_create_manager", "setup_system_check", "log_query", "log_users", "auth_login",
    "auth_logout", "auth_current", "staff_list", "staff_save", "staff_reset_password", "permissions_catalog",
    "money_accounts_list", "money_account_save", "opening_balance_set", "expense_categories_list",
    "expense_category_save", "expenses_list", "expense_create", "expense_reverse", "transfers_list",
    "transfer_create", "cash_close_preview", "cash_close_commit", "period_lock_get", "period_lock_through",
    "period_reopen", "center_get", "center_save", "prefs_get", "prefs_set", "catalog_lists", "course_save",
    "room_save", "students_list", "students_search", "student_check_duplicates", "student_create", "student_get",
    "groups_list", "group_conflicts", "group_save", "group_set_status", "timetable", "enroll_preview",
    "enroll_commit", "payment_preview", "payment_commit", "receipt_get", "receipts_list", "receipt_void",
    "credit_refund", "instructor_save", "instructor_balances", "instructor_statement", "earning_adjust",
    "payout_create", "payout_get", "home", "report_run", "report_export", "open_path",
};

}  // namespace zuvo::app
