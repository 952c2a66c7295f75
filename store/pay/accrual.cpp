// The pay accrual run: collecting what is due, then writing it in one transaction.
#include "store/pay/accrual.h"

#include <algorithm>
#include <map>
#include <variant>

#include "core/pay_earnings.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/pay/earnings.h"
#include "store/pay/rules.h"
#include "store/pay/salaries.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Picks only sessions still scheduled and dated strictly before today, in groups that are open,
// completed or cancelled, ordered by date then start time so that hold_sessions handles them in
// calendar order.
StoreResult<std::vector<PastSession>> collect_past_sessions(Connection& conn, std::string_view today_text) {
  return conn.query(
      "SELECT s.id, s.group_id, s.date, s.start_time, s.end_time, s.minutes FROM session s "
      "JOIN class_group g ON g.id = s.group_id WHERE s.status = 'scheduled' AND s.date < ?1 AND "
      "g.status IN ('open','completed','cancelled') ORDER BY s.date, s.start_time",
      {today_text}, [](Row& row) {
        // A stored minute count of zero or less is read as 1, which keeps the PastSession rule
        // that minutes are at least 1.
        return PastSession{row.text(0), row.text(1), row.text(2),
                           row.text(3), row.text(4), std::max<std::int64_t>(row.i64(5), 1)};
      });
}

// True when the month lies inside any pause, both ends inclusive; with no pauses it is false.
bool in_some_pause(const core::CalendarDate& month,
                   const std::vector<std::pair<core::CalendarDate, core::CalendarDate>>& pauses) {
  return std::any_of(pauses.begin(), pauses.end(),
                     [&month](const auto& pause) { return pause.first <= month && month <= pause.second; });
}

// Gives none, not an error, when the group has no pay rule, its rule is not fixed monthly pay, its
// start date does not parse, or no unpaused month is left; only query failures become errors.
StoreResult<std::optional<FixedPayDue>> fixed_pay_due(Connection& conn, const std::string& group_id,
                                                      const std::string& start_text,
                                                      const std::optional<std::string>& end_text,
                                                      const core::CalendarDate& today) {
  auto pay = load_group_pay_rule(conn, group_id);
  if (!pay) return std::unexpected(pay.error());
  if (!*pay) return std::nullopt;
  const auto* fixed = std::get_if<core::Fixed>(&(*pay)->rule);
  if (!fixed || fixed->when != core::FixedWhen::monthly) return std::nullopt;
  std::optional<core::CalendarDate> start = core::parse_date(start_text);
  if (!start) return std::nullopt;
  // An end date that fails to parse is passed on as no end at all.
  std::optional<core::CalendarDate> end = end_text ? core::parse_date(*end_text) : std::nullopt;

  // These are the fixed earnings already written for this group; earn_fixed_months keys each one
  // as the group id, a colon and the month key, and they are handed to due_pay_months through
  // earned_month_keys.
  auto source_ids = conn.query_text_list(
      "SELECT source_id FROM instructor_earning WHERE source = 'fixed' AND group_id = ?1", {group_id});
  if (!source_ids) return std::unexpected(source_ids.error());
  std::vector<core::CalendarDate> months =
      core::due_pay_months(*start, end, today, (*pay)->rule_set_at, core::earned_month_keys(group_id, *source_ids));
  auto pauses = load_group_pauses(conn, group_id);
  if (!pauses) return std::unexpected(pauses.error());
  // Paused months are removed only after the due months are worked out, so a paused month is
  // dropped, not moved to a later month.
  std::erase_if(months, [&pauses](const core::CalendarDate& month) { return in_some_pause(month, *pauses); });
  if (months.empty()) return std::nullopt;
  return FixedPayDue{group_id, (*pay)->instructor_id, fixed->amount, std::move(months)};
}

// Only open groups get fixed pay, although past sessions of completed and cancelled groups are
// still held; the first failing group ends the whole collection with its error.
StoreResult<std::vector<FixedPayDue>> collect_fixed_pay(Connection& conn, const core::CalendarDate& today) {
  struct OpenGroup {
    std::string id;
    std::string start;
    std::optional<std::string> end;
  };
  auto groups = conn.query("SELECT id, start_date, end_date FROM class_group WHERE status = 'open'", {}, [](Row& row) {
    return OpenGroup{row.text(0), row.text(1), row.opt_text(2)};
  });
  if (!groups) return std::unexpected(groups.error());
  std::vector<FixedPayDue> due;
  for (const OpenGroup& group : *groups) {
    auto one = fixed_pay_due(conn, group.id, group.start, group.end, today);
    if (!one) return std::unexpected(one.error());
    if (*one) due.push_back(std::move(**one));
  }
  return due;
}

// Holds the sessions in order and earns their pay; counts into `summary`.
StoreResult<void> hold_sessions(WriteTx& tx, const std::vector<PastSession>& sessions, AccrualSummary& summary) {
  // Caches each group's rule, including the "no rule" result, so each group is loaded at most once
  // per run; std::less<> allows lookups without building a new key.
  std::map<std::string, std::optional<GroupPay>, std::less<>> rules;
  for (const PastSession& session : sessions) {
    // The status guard makes a session that is no longer scheduled update zero rows, so it is
    // skipped and earns nothing; this is what lets a repeated run do nothing for sessions already
    // held.
    auto held = exec_journaled(tx, "UPDATE session SET status = 'held' WHERE id = ?1 AND status = 'scheduled'",
                               {session.id}, "session", session.id, JournalOp::Update, Fields{{"status", "held"}});
    if (!held) return std::unexpected(held.error());
    if (*held == 0) continue;
    ++summary.sessions_held;

    auto known = rules.find(session.group_id);
    if (known == rules.end()) {
      auto pay = load_group_pay_rule(tx.conn(), session.group_id);
      if (!pay) return std::unexpected(pay.error());
      known = rules.emplace(session.group_id, std::move(*pay)).first;
    }
    const std::optional<GroupPay>& pay = known->second;
    if (!pay) continue;
    std::optional<core::CalendarDate> date = core::parse_date(session.date);
    // A session dated before the rule was set is held but earns nothing; a session whose date does
    // not parse skips this check and still earns.
    if (pay->rule_set_at && date && *date < *pay->rule_set_at) continue;

    auto line = core::session_pay(
        pay->rule, core::SessionFacts{session.date, session.start_time, session.end_time, session.minutes});
    // A pay calculation failure becomes a domain error and returns before commit_write, together
    // with every other failure in this loop.
    if (!line) return std::unexpected(domain_error(line.error()));
    auto posted = post_instructor_earning(
        tx, NewEarning{pay->instructor_id, session.group_id, EarningSource::session, session.id, line->amount,
                       std::move(line->description), session.date, core::kInstructorPayAccount});
    if (!posted) return std::unexpected(posted.error());
    // Only postings that post_instructor_earning reports as written are counted.
    if (*posted) ++summary.earnings_posted;
  }
  return {};
}

// Each due month is posted as its own earning, dated with the month's formatted date.
StoreResult<void> earn_fixed_months(WriteTx& tx, const std::vector<FixedPayDue>& fixed_pay, AccrualSummary& summary) {
  for (const FixedPayDue& due : fixed_pay) {
    for (const core::CalendarDate& month : due.months) {
      auto posted = post_instructor_earning(
          tx, NewEarning{due.instructor_id, due.group_id, EarningSource::fixed,
                         due.group_id + ":" + core::month_key(month), due.amount, core::fixed_month_description(month),
                         core::format_date(month), core::kInstructorPayAccount});
      if (!posted) return std::unexpected(posted.error());
      if (*posted) ++summary.earnings_posted;
    }
  }
  return {};
}

}  // namespace

// A pause row whose from or to date does not parse is skipped without an error.
StoreResult<std::vector<std::pair<core::CalendarDate, core::CalendarDate>>> load_group_pauses(
    Connection& conn, std::string_view group_id) {
  struct Raw {
    std::string from;
    std::string to;
  };
  auto rows = conn.query("SELECT from_date, to_date FROM group_pause WHERE group_id = ?1", {group_id}, [](Row& row) {
    return Raw{row.text(0), row.text(1)};
  });
  if (!rows) return std::unexpected(rows.error());
  std::vector<std::pair<core::CalendarDate, core::CalendarDate>> pauses;
  for (const Raw& raw : *rows) {
    auto from = core::parse_date(raw.from);
    auto to = core::parse_date(raw.to);
    if (from && to) pauses.emplace_back(*from, *to);
  }
  return pauses;
}

// The steps run in a fixed order inside one transaction: hold sessions and earn their pay, earn
// fixed months, log their counts, accrue salaries, log those, then commit. A failure at any step
// returns before commit_write.
StoreResult<AccrualSummary> write_accrual(Store& store, const std::vector<PastSession>& sessions,
                                          const std::vector<FixedPayDue>& fixed_pay, const core::CalendarDate& today) {
  auto tx = begin_write(store, std::nullopt, today);
  if (!tx) return std::unexpected(tx.error());
  AccrualSummary summary;
  if (auto held = hold_sessions(*tx, sessions, summary); !held) return std::unexpected(held.error());
  if (auto fixed = earn_fixed_months(*tx, fixed_pay, summary); !fixed) return std::unexpected(fixed.error());
  // The activity entry is written only when something was held or posted, so a run that finds
  // nothing to do leaves no entry.
  if (summary.sessions_held != 0 || summary.earnings_posted != 0) {
    std::string text =
        core::fill_template(activity::kSummaryInstructorPayDaily,
                            {std::to_string(summary.sessions_held), std::to_string(summary.earnings_posted)});
    if (auto logged = append_activity_log(*tx, activity::kInstructorPayDaily, std::nullopt, std::nullopt, text);
        !logged) {
      return std::unexpected(logged.error());
    }
  }
  // Salaries are worked out again here inside the transaction; the list that run_accrual collects
  // is used only to decide whether to begin one.
  auto salaries = accrue_salaries(*tx, std::nullopt, today);
  if (!salaries) return std::unexpected(salaries.error());
  summary.salaries_posted = *salaries;
  if (summary.salaries_posted != 0) {
    std::string text = core::fill_template(activity::kSummarySalaryAccrue, {std::to_string(summary.salaries_posted)});
    if (auto logged = append_activity_log(*tx, activity::kSalaryAccrue, std::nullopt, std::nullopt, text); !logged) {
      return std::unexpected(logged.error());
    }
  }
  if (auto committed = commit_write(std::move(*tx)); !committed) return std::unexpected(committed.error());
  return summary;
}

// All three collections read store.conn before any transaction begins. When sessions, fixed pay
// and salaries are all empty, zeros are returned and nothing is written.
StoreResult<AccrualSummary> run_accrual(Store& store, const core::CalendarDate& today) {
  const std::string today_text = core::format_date(today);
  auto sessions = collect_past_sessions(store.conn, today_text);
  if (!sessions) return std::unexpected(sessions.error());
  auto fixed_pay = collect_fixed_pay(store.conn, today);
  if (!fixed_pay) return std::unexpected(fixed_pay.error());
  auto salaries = due_salary_months(store.conn, std::nullopt, today);
  if (!salaries) return std::unexpected(salaries.error());
  if (sessions->empty() && fixed_pay->empty() && salaries->empty()) return AccrualSummary{};
  return write_accrual(store, *sessions, *fixed_pay, today);
}

// Any error from run_accrual is passed on unchanged, and the counts are dropped.
StoreResult<void> run_accrual_job(Store& store, const core::CalendarDate& today) {
  auto ran = run_accrual(store, today);
  if (!ran) return std::unexpected(ran.error());
  return {};
}

}  // namespace zuvo::store
