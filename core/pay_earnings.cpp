// Earnings arithmetic and texts.
#include "core/pay_earnings.h"

#include <algorithm>
#include <array>

namespace zuvo::core {
namespace {

__extension__ typedef unsigned __int128 Wide;

// Index 0 is January; month_name maps months 1 to 12 onto it.
constexpr std::array<std::string_view, 12> kMonthNames = {"يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
                                                          "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};

// due_pay_months looks at no more than this many months, the start month included.
constexpr int kMaxMonths = 1200;

std::string two_digits(std::int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

// The 1st of the month `months` after the month of `date`.
CalendarDate first_of_month_after(const CalendarDate& date, std::int64_t months) {
  // Months are counted from year 0: November 2025 plus 3 is index 24313, giving February 2026.
  const std::int64_t index = static_cast<std::int64_t>(date.year) * 12 + (date.month - 1) + months;
  // Subtracting 11 before dividing floors a negative index, so index -1 becomes December of year
  // -1 rather than year 0.
  const auto year = static_cast<std::int32_t>(index >= 0 ? index / 12 : (index - 11) / 12);
  const auto month = static_cast<std::uint8_t>(index - static_cast<std::int64_t>(year) * 12 + 1);
  return CalendarDate{year, month, 1};
}

// "حصة 2025-03-10 16:00–17:30" (an en dash between the times).
std::string session_head(const SessionFacts& session) {
  return "حصة " + session.date + " " + session.start_time + "\u2013" + session.end_time;
}

}  // namespace

std::expected<Dirhams, RuleRefusal> pay_share(Dirhams amount, BasisPoints bp) {
  // A negative amount is reported before a bad rate, and a rate outside 0..10000 before any
  // arithmetic.
  if (amount.is_negative()) return std::unexpected(RuleRefusal{std::string(kNegativePayMessage), "amount"});
  if (bp.value() < 0 || bp > kWholePercent) {
    return std::unexpected(RuleRefusal{std::string(kInvalidAmountMessage), "percent_bp"});
  }
  auto share = percent_of(amount, bp);
  if (!share) return std::unexpected(RuleRefusal{std::string(kInvalidAmountMessage), "amount"});
  return *share;
}

std::string percent_text(BasisPoints bp) {
  // 10000 gives "100" and 30 gives "0.3": a trailing zero in the two fraction digits is dropped.
  const std::int64_t whole = bp.value() / 100;
  const std::int64_t fraction = bp.value() % 100;
  std::string text = std::to_string(whole);
  if (fraction == 0) return text;
  if (fraction % 10 == 0) return text + "." + std::to_string(fraction / 10);
  return text + "." + two_digits(fraction);
}

std::expected<PayLine, std::string_view> session_pay(const PayRule& rule, const SessionFacts& session) {
  // The minutes are checked before the rule kind, so even a rule that pays nothing is refused for
  // a session of 0 minutes.
  if (session.minutes <= 0) return std::unexpected(kSessionLengthMessage);
  if (const auto* per_session = std::get_if<PerSession>(&rule)) {
    if (per_session->rate.is_negative()) return std::unexpected(kNegativePayMessage);
    return PayLine{per_session->rate, session_head(session) + ": أجر الحصة " + money_text(per_session->rate) + " د.ل"};
  }
  if (const auto* hourly = std::get_if<PerHour>(&rule)) {
    if (hourly->rate.is_negative()) return std::unexpected(kNegativePayMessage);
    // The rate is non-negative here, so widening to 128 bits keeps its value.
    const Wide product = static_cast<Wide>(hourly->rate.value()) * static_cast<Wide>(session.minutes);
    // Example: 7 minutes at 1000 per hour is 7000 / 60 = 116 remainder 40, rounded up to 117; 90
    // minutes prints as "1:30".
    const Wide amount = product / 60 + (product % 60 >= 30 ? 1 : 0);
    if (amount > static_cast<Wide>(INT64_MAX)) return std::unexpected(kInvalidAmountMessage);
    const std::string duration = std::to_string(session.minutes / 60) + ":" + two_digits(session.minutes % 60);
    return PayLine{Dirhams(static_cast<std::int64_t>(amount)),
                   session_head(session) + ": " + duration + " ساعة \u00d7 " + money_text(hourly->rate) + " د.ل"};
  }
  // The line keeps only the session heading, with no rate text.
  return PayLine{kZeroDirhams, session_head(session)};
}

std::string month_key(const CalendarDate& date) {
  std::string text = format_date(date);
  text.resize(text.size() - 3);  // drop "-DD"
  return text;
}

std::string_view month_name(std::uint8_t month) {
  // Months outside 1..12 give an empty name rather than failing.
  if (month < 1 || month > 12) return {};
  return kMonthNames[month - 1];
}

std::string month_label(const CalendarDate& date) {
  return "شهر " + std::string(month_name(date.month)) + " " + std::to_string(date.year);
}

std::vector<CalendarDate> due_pay_months(const CalendarDate& start, const std::optional<CalendarDate>& end,
                                         const CalendarDate& today, const std::optional<CalendarDate>& set_at,
                                         const std::vector<std::string>& earned_keys) {
  const std::optional<std::string> set_at_key = set_at ? std::optional(month_key(*set_at)) : std::nullopt;
  std::vector<CalendarDate> due;
  for (int i = 0; i < kMaxMonths; ++i) {
    // Only the first date keeps its day; later ones are the 1st of each month, so a salary started
    // on 15 March yields 15 March, then 1 April.
    const CalendarDate month = i == 0 ? start : first_of_month_after(start, i);
    // Breaking, not skipping, ends the walk at the first month past today or the end.
    if (month > today) break;
    if (end && month > *end) break;
    const std::string key = month_key(month);
    // Keys compare as text, which follows month order while the years have the same number of
    // digits; months before the set-at month are skipped even when nothing was earned in them.
    if (set_at_key && key < *set_at_key) continue;
    if (std::find(earned_keys.begin(), earned_keys.end(), key) != earned_keys.end()) continue;
    due.push_back(month);
  }
  return due;
}

std::string fixed_month_description(const CalendarDate& month) { return "مبلغ ثابت \u2014 " + month_label(month); }

std::vector<std::string> earned_month_keys(std::string_view group_id, const std::vector<std::string>& source_ids) {
  // The colon in the prefix keeps group "g" from matching ids of group "g2".
  const std::string prefix = std::string(group_id) + ":";
  std::vector<std::string> keys;
  for (const std::string& id : source_ids) {
    if (id.starts_with(prefix)) keys.push_back(id.substr(prefix.size()));
  }
  return keys;
}

std::optional<CalendarDate> latest_fixed_month(std::string_view group_id, const std::vector<std::string>& source_ids) {
  std::optional<CalendarDate> latest;
  for (const std::string& key : earned_month_keys(group_id, source_ids)) {
    // A key like "start" matches no month and is passed over.
    std::optional<CalendarDate> month = parse_date(key + "-01");
    if (month && (!latest || *month > *latest)) latest = month;
  }
  return latest;
}

std::optional<std::pair<CalendarDate, CalendarDate>> group_pause_span(const CalendarDate& start,
                                                                      const std::optional<CalendarDate>& set_at,
                                                                      const std::optional<CalendarDate>& latest_month,
                                                                      const CalendarDate& reopened_on) {
  CalendarDate from = start;
  if (latest_month) {
    // With an earned month the pause starts after it, and set_at is not looked at.
    from = first_of_month_after(*latest_month, 1);
  } else if (set_at && *set_at > start) {
    from = *set_at;
  }
  // The day before the 1st of the reopening month is the last day of the month before it.
  const CalendarDate to = add_days(CalendarDate{reopened_on.year, reopened_on.month, 1}, -1);
  // Example: latest month March 2025 and a reopening on 15 July 2025 give 1 April to 30 June; a
  // reopening in April gives 1 April to 31 March, so none.
  if (from > to) return std::nullopt;
  return std::pair{from, to};
}

std::expected<PayLine, std::string_view> salary_for_month(Dirhams salary, const CalendarDate& salary_start,
                                                          const CalendarDate& month) {
  if (!salary.is_positive()) return std::unexpected(kNegativePayMessage);
  // Only year and month decide the start month; any other month, or a start on the 1st, pays the
  // whole salary.
  const bool start_month = month.year == salary_start.year && month.month == salary_start.month;
  const std::string name(month_name(month.month));
  const std::string year = std::to_string(month.year);
  if (!start_month || salary_start.day == 1) return PayLine{salary, "راتب شهر " + name + " " + year};

  const std::int64_t days = days_in_month(month.year, month.month);
  // Days from the start day to the month's end, the start day counted.
  const std::int64_t remaining = days - salary_start.day + 1;
  const Wide product = static_cast<Wide>(salary.value()) * static_cast<Wide>(remaining);
  const auto wide_days = static_cast<Wide>(days);
  // Half up in whole numbers: 2 × remainder ≥ days. Example: 900000 from 15 March is 17 of 31
  // days, 15300000 / 31 = 493548 remainder 12, and 24 < 31 keeps 493548.
  const Wide amount = product / wide_days + (2 * (product % wide_days) >= wide_days ? 1 : 0);
  if (amount > static_cast<Wide>(INT64_MAX)) return std::unexpected(kInvalidAmountMessage);
  return PayLine{Dirhams(static_cast<std::int64_t>(amount)), "راتب " + name + " " + year + " (من " +
                                                                 std::to_string(salary_start.day) + "/" +
                                                                 std::to_string(salary_start.month) + ")"};
}

std::expected<std::vector<JournalLine>, std::string_view> earning_lines(const std::string& instructor_id,
                                                                        const std::optional<std::string>& group_id,
                                                                        Dirhams amount, AccountCode expense_account) {
  // Negation fails only for the smallest 64-bit amount; a zero amount takes the positive branch
  // and gives two lines of 0.
  auto magnitude = amount.is_negative() ? checked_neg(amount) : MoneyResult<Dirhams>(amount);
  if (!magnitude) return std::unexpected(kInvalidAmountMessage);
  JournalLine debit{.instructor_id = instructor_id, .group_id = group_id, .debit_dh = *magnitude};
  JournalLine credit{.instructor_id = instructor_id, .group_id = group_id, .credit_dh = *magnitude};
  // A negative amount swaps the accounts, so both lines carry the same non-negative magnitude.
  debit.account = amount.is_negative() ? kWagesOwedAccount : expense_account;
  credit.account = amount.is_negative() ? expense_account : kWagesOwedAccount;
  return std::vector<JournalLine>{std::move(debit), std::move(credit)};
}

std::expected<NewJournalEntry, LedgerError> make_entry_draft(std::string entry_id, EntryKind kind, std::string memo,
                                                             std::vector<JournalLine> lines) {
  // Any LedgerError from build_journal_entry is passed through unchanged.
  return build_journal_entry(std::move(entry_id), kind, std::move(memo), std::move(lines), std::nullopt);
}

}  // namespace zuvo::core
