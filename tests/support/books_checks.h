// The questions every billing fixture asks of the books after a run: entries left unsealed,
// entries that do not balance, the journal's net, what students owe on 1300 against their open
// instalments, and one entry's lines as "account debit credit" texts.
#pragma once

#include <string_view>

namespace zuvo::test {

inline constexpr std::string_view kUnsealedEntries = "SELECT count(*) FROM journal_entry WHERE sealed = 0";
inline constexpr std::string_view kUnbalancedEntries =
    "SELECT count(*) FROM (SELECT entry_id FROM journal_line GROUP BY entry_id "
    "HAVING sum(debit_dh) <> sum(credit_dh) OR count(*) < 2)";
inline constexpr std::string_view kJournalNet = "SELECT coalesce(sum(debit_dh) - sum(credit_dh), 0) FROM journal_line";
inline constexpr std::string_view kOpenDues = "SELECT coalesce(sum(amount_dh - paid_dh), 0) FROM installment_status";
inline constexpr std::string_view kEntryLines =
    "SELECT account_code || ' ' || debit_dh || ' ' || credit_dh FROM journal_line WHERE entry_id = ?1 "
    "ORDER BY line_no";

}  // namespace zuvo::test
