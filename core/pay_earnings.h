// The arithmetic and the Arabic texts of instructor and staff earnings, with no storage: shares of
// billed or collected money, session pay, the months a fixed monthly amount or a salary is due,
// pro-rated first salaries, the pause of a reopened group, and the two journal lines of an earning.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/accounts.h"
#include "core/calendar.h"
#include "core/ledger.h"
#include "core/money.h"
#include "core/pay_rules.h"
#include "core/rule_refusal.h"

namespace zuvo::core {

inline constexpr AccountCode kWagesOwedAccount = 2100;      // pay and salaries owed (liability)
inline constexpr AccountCode kInstructorPayAccount = 5100;  // instructors' pay (expense)
inline constexpr AccountCode kStaffSalaryAccount = 5300;    // staff salaries (expense)

inline constexpr std::string_view kNegativePayMessage = "مبلغ أجر المدرّب لا يمكن أن يكون سالباً.";
inline constexpr std::string_view kSessionLengthMessage = "مدة الحصة غير صحيحة.";

// share(amount, bp) = amount × bp / 10000 rounded half up. Refusals: a negative amount is
// kNegativePayMessage about `amount`; a rate outside 0..10000 is kInvalidAmountMessage about
// `percent_bp`, a share that does not fit the same message about `amount`.
std::expected<Dirhams, RuleRefusal> pay_share(Dirhams amount, BasisPoints bp);

// 4000 -> "40", 1250 -> "12.5", 1205 -> "12.05", 5 -> "0.05".
std::string percent_text(BasisPoints bp);

// An amount with the description it is posted under.
struct PayLine {
  Dirhams amount;
  std::string description;
};

// One held session as the pay rules see it: texts as stored, minutes at least 1.
struct SessionFacts {
  std::string date;
  std::string start_time;
  std::string end_time;
  std::int64_t minutes = 0;
};

// Session pay by the rule's kind: per_session the rate, per_hour rate × minutes / 60 rounded half
// up (a remainder of 30 or more adds one), any other kind 0. Refusals: 0 minutes, a negative rate,
// a per-hour amount that does not fit.
std::expected<PayLine, std::string_view> session_pay(const PayRule& rule, const SessionFacts& session);

// ---- months

// YYYY-MM of the date.
std::string month_key(const CalendarDate& date);
// "يناير" .. "ديسمبر" for 1..12.
std::string_view month_name(std::uint8_t month);
// "شهر مارس 2025".
std::string month_label(const CalendarDate& date);

// The months from `start` up to `today` that are still due: the start date itself, then the 1st
// of every later month (at most 1200 months), stopping after `end` when there is one, skipping
// months before the month of `set_at` and months whose key is in `earned_keys`. Serves the fixed
// monthly group pay (with the group's end) and salaries (no end).
std::vector<CalendarDate> due_pay_months(const CalendarDate& start, const std::optional<CalendarDate>& end,
                                         const CalendarDate& today, const std::optional<CalendarDate>& set_at,
                                         const std::vector<std::string>& earned_keys);

// "مبلغ ثابت — شهر مارس 2025".
std::string fixed_month_description(const CalendarDate& month);

// The month keys of a group's fixed monthly earnings among source ids "{group id}:{rest}": every
// rest, the one-off "start" included (it matches no month).
std::vector<std::string> earned_month_keys(std::string_view group_id, const std::vector<std::string>& source_ids);
// The latest month among those keys that reads as a month ("YYYY-MM"), as its 1st.
std::optional<CalendarDate> latest_fixed_month(std::string_view group_id, const std::vector<std::string>& source_ids);

// The span a reopened group paid a fixed monthly amount stood still: from the 1st of the month after
// its latest earned month (without one, the later of its start and its rule's set-at date) to the
// last day of the month before the reopening; none when that span is empty.
std::optional<std::pair<CalendarDate, CalendarDate>> group_pause_span(const CalendarDate& start,
                                                                      const std::optional<CalendarDate>& set_at,
                                                                      const std::optional<CalendarDate>& latest_month,
                                                                      const CalendarDate& reopened_on);

// A month's salary: the whole salary, or for a start month that begins on day s ≥ 2 the salary ×
// (days left from s) / (days in the month) rounded half up, with "راتب شهر مارس 2025" or
// "راتب مارس 2025 (من 15/3)". A salary of 0 or less is kNegativePayMessage.
std::expected<PayLine, std::string_view> salary_for_month(Dirhams salary, const CalendarDate& salary_start,
                                                          const CalendarDate& month);

// ---- the journal entry of an earning

// Both lines carry the person and the group (when any): a positive amount debits the expense
// account and credits 2100, a negative one the reverse, by its magnitude. The smallest 64-bit
// amount has no magnitude and is kInvalidAmountMessage.
std::expected<std::vector<JournalLine>, std::string_view> earning_lines(const std::string& instructor_id,
                                                                        const std::optional<std::string>& group_id,
                                                                        Dirhams amount, AccountCode expense_account);

// The entry of the lines with no reversed entry (earnings here; charges in billing).
std::expected<NewJournalEntry, LedgerError> make_entry_draft(std::string entry_id, EntryKind kind, std::string memo,
                                                             std::vector<JournalLine> lines);

}  // namespace zuvo::core
