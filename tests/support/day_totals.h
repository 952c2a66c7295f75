// The day totals that the engine keeps as lines are posted (money_account_day by money account,
// ledger_account_day by account code), set against the same totals summed afresh over every
// journal line. Property runs count the rows found on one side only; anything but zero means a
// way of writing lines the triggers miss.
#pragma once

#include <string_view>

namespace zuvo::test {

inline constexpr std::string_view kDayTotalsOffTheLines =
    "WITH kept AS (SELECT money_account_id, business_date, net_dh FROM money_account_day), "
    "summed AS (SELECT l.money_account_id, e.business_date, sum(l.debit_dh - l.credit_dh) "
    "FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id "
    "WHERE l.money_account_id IS NOT NULL AND l.account_code IN (1100, 1200) "
    "GROUP BY l.money_account_id, e.business_date), "
    "kept_codes AS (SELECT account_code, business_date, net_dh FROM ledger_account_day), "
    "summed_codes AS (SELECT l.account_code, e.business_date, sum(l.debit_dh - l.credit_dh) "
    "FROM journal_line l JOIN journal_entry e ON e.id = l.entry_id GROUP BY l.account_code, e.business_date) "
    "SELECT (SELECT count(*) FROM (SELECT * FROM kept EXCEPT SELECT * FROM summed)) + "
    "(SELECT count(*) FROM (SELECT * FROM summed EXCEPT SELECT * FROM kept)) + "
    "(SELECT count(*) FROM (SELECT * FROM kept_codes EXCEPT SELECT * FROM summed_codes)) + "
    "(SELECT count(*) FROM (SELECT * FROM summed_codes EXCEPT SELECT * FROM kept_codes))";

}  // namespace zuvo::test
