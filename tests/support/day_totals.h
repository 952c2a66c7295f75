// The day totals that the engine keeps as lines are posted (money_account_day by money account,
// ledger_account_day by account code), set against the same totals summed afresh over every
// journal line. Property runs count the rows found on one side only; anything but zero means a
// way of writing lines the triggers miss. The instalments' paid amounts are checked the same way.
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

// Each instalment's kept paid amount (installment_paid) set against a fresh sum over the
// allocations of valid payments and the credit applications not taken back, and its kept charge
// columns (kind, month, the enrolment's group, the label) against its charge and enrolment read
// afresh; plus any instalment kept as paid beyond its amount or below nothing (the open
// instalments' index counts on neither).
inline constexpr std::string_view kPaidAmountsOffTheRows =
    "WITH kept AS (SELECT installment_id, student_id, due_date, amount_dh, paid_dh, charge_kind, period_month, "
    "group_id, label_ar FROM installment_paid), "
    "summed AS (SELECT i.id, i.student_id, i.due_date, i.amount_dh, "
    "coalesce((SELECT sum(a.amount_dh) FROM payment_allocation a JOIN payment p ON p.id = a.payment_id "
    "WHERE a.installment_id = i.id AND p.status = 'valid'), 0) + "
    "coalesce((SELECT sum(c.amount_dh) FROM credit_application c "
    "WHERE c.installment_id = i.id AND c.reversed_entry_id IS NULL), 0), "
    "ch.kind, ch.period_month, e.group_id, i.label_ar "
    "FROM installment i LEFT JOIN charge ch ON ch.id = i.charge_id LEFT JOIN enrollment e ON e.id = ch.enrollment_id) "
    "SELECT (SELECT count(*) FROM (SELECT * FROM kept EXCEPT SELECT * FROM summed)) + "
    "(SELECT count(*) FROM (SELECT * FROM summed EXCEPT SELECT * FROM kept)) + "
    "(SELECT count(*) FROM installment_paid WHERE paid_dh > amount_dh OR paid_dh < 0)";

}  // namespace zuvo::test
