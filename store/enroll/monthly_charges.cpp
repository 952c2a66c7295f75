// Charging the months a monthly enrolment owes.
#include "store/enroll/monthly_charges.h"

#include <set>
#include <vector>

#include "core/billing_text.h"
#include "core/monthly_billing.h"
#include "store/connection.h"
#include "store/dates.h"
#include "store/enroll/charges.h"
#include "store/journal_fields.h"
#include "store/money_overflow.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Filled by position from the query in monthly_enrollments, so the field order here, the column
// order of kSelect and the initialiser order in `read` must stay in step.
struct MonthlyEnrollmentRow {
  std::string enrollment_id;
  std::string student_id;
  std::string group_id;
  std::string label;       // "course — group"
  core::Dirhams price_dh;  // the group's current monthly price
  std::string enrolled_on;
  std::optional<std::int64_t> billing_day;
  std::optional<std::string> end_date;
  std::optional<std::int64_t> monthly_discount_bp;
  std::optional<core::Dirhams> monthly_discount_dh;
  std::optional<std::string> monthly_discount_reason;
  std::optional<std::string> monthly_discount_approval_id;
  std::optional<std::string> billed_through_month;  // YYYY-MM
};

// Every monthly enrolment that may still owe months, oldest enrolment first; `group_id` narrows it
// to one group's.
StoreResult<std::vector<MonthlyEnrollmentRow>> monthly_enrollments(Connection& conn,
                                                                   const std::optional<std::string>& group_id) {
  // The CASE gives end_date as the group's end date when there is one and the enrolment has no
  // stop date or stopped later; otherwise it gives the stop date, which may itself be null. So a
  // group ending after the enrolment stopped yields the stop date. Only monthly enrolments that
  // are active, frozen or stopped, in groups neither cancelled nor completed, are read.
  static constexpr std::string_view kSelect =
      "SELECT e.id, e.student_id, e.group_id, c.name || ' — ' || g.name, g.price_dh, e.enrolled_on, e.billing_day, "
      "CASE WHEN g.end_date IS NOT NULL AND (e.stopped_on IS NULL OR g.end_date < e.stopped_on) THEN g.end_date "
      "ELSE e.stopped_on END, e.monthly_discount_bp, e.monthly_discount_dh, e.monthly_discount_reason, "
      "e.monthly_discount_approval_id, e.billed_through_month FROM enrollment e JOIN class_group g ON g.id = "
      "e.group_id "
      "JOIN course c ON c.id = g.course_id WHERE e.pricing_type = 'monthly' "
      "AND e.status IN ('active','frozen','stopped') AND g.status NOT IN ('cancelled','completed')";
  // Builds the row positionally: column 4 is read as dirhams, and columns 6 to 12 may be null.
  const auto read = [](Row& row) {
    return MonthlyEnrollmentRow{row.text(0),      row.text(1),      row.text(2),     row.text(3),    row.dirhams(4),
                                row.text(5),      row.opt_i64(6),   row.opt_text(7), row.opt_i64(8), row.opt_dirhams(9),
                                row.opt_text(10), row.opt_text(11), row.opt_text(12)};
  };
  // kSelect ends inside its WHERE clause, so the group filter is appended as one more AND before
  // the ORDER BY.
  if (group_id) return conn.query(std::string(kSelect) + " AND e.group_id = ?1 ORDER BY e.rowid", {*group_id}, read);
  return conn.query(std::string(kSelect) + " ORDER BY e.rowid", {}, read);
}

// What the enrolment owes month by month: its stored dates, freezes and months already charged.
StoreResult<core::MonthlyTerms> monthly_terms(Connection& conn, const MonthlyEnrollmentRow& row) {
  // Only monthly charges count as months already charged; the set also folds any repeated
  // period_month into one.
  auto charged = conn.query_text_list("SELECT period_month FROM charge WHERE enrollment_id = ?1 AND kind = 'monthly'",
                                      {row.enrollment_id});
  if (!charged) return std::unexpected(charged.error());
  struct StoredFreeze {
    std::string from;
    std::optional<std::string> to;
  };
  auto freezes = conn.query("SELECT from_date, to_date FROM enrollment_freeze WHERE enrollment_id = ?1",
                            {row.enrollment_id}, [](Row& r) {
                              return StoredFreeze{r.text(0), r.opt_text(1)};
                            });
  if (!freezes) return std::unexpected(freezes.error());

  core::MonthlyTerms terms;
  terms.charged_months = std::set<std::string>(charged->begin(), charged->end());
  for (const StoredFreeze& stored : *freezes) {
    // A stored date that does not parse fails the whole read, and through charge_enrollment it
    // stops the run.
    auto from = parse_store_date(stored.from);
    if (!from) return std::unexpected(from.error());
    // A freeze without a to_date stays open-ended.
    core::FreezeRange freeze{*from, std::nullopt};
    if (stored.to) {
      auto to = parse_store_date(*stored.to);
      if (!to) return std::unexpected(to.error());
      freeze.to = *to;
    }
    terms.freezes.push_back(freeze);
  }
  auto enrolled_on = parse_store_date(row.enrolled_on);
  if (!enrolled_on) return std::unexpected(enrolled_on.error());
  terms.enrolled_on = *enrolled_on;
  terms.billing_day = row.billing_day;
  if (row.end_date) {
    auto end = parse_store_date(*row.end_date);
    if (!end) return std::unexpected(end.error());
    terms.end_date = *end;
  }
  if (row.billed_through_month) {
    // billed_through_month is stored as YYYY-MM, so "-01" is appended to parse it as a full date;
    // a failure is reported with the stored text rather than the parser's error.
    auto through = parse_store_date(*row.billed_through_month + "-01");
    if (!through) return std::unexpected(domain_error("bad date " + *row.billed_through_month));
    terms.billed_through = *through;
  }
  return terms;
}

// One month in its own transaction, rolled forward past locked days to today at the earliest.
StoreResult<void> charge_month(Store& store, const std::optional<std::string>& user_id, NewCharge charge,
                               const core::CalendarDate& today) {
  // Each month gets its own transaction and commit, so a failure on a later month leaves the
  // earlier ones written.
  auto tx = begin_write(store, user_id, today);
  if (!tx) return std::unexpected(tx.error());
  if (auto posted = post_charge(*tx, charge); !posted) return std::unexpected(posted.error());
  return commit_write(std::move(*tx));
}

// An enrolment whose months due cost nothing: no charge is written, the enrolment is marked
// billed through the last of them, so a later price never reaches back to them.
struct FreeMonths {
  std::string enrollment_id;
  std::string through_month;  // YYYY-MM
};

// All the run's free months in one transaction: they post nothing, so one commit serves them all.
StoreResult<void> settle_free_months(Store& store, const std::optional<std::string>& user_id,
                                     const std::vector<FreeMonths>& settled) {
  // Opened without `today`, unlike charge_month.
  auto tx = begin_write(store, user_id);
  if (!tx) return std::unexpected(tx.error());
  for (const FreeMonths& free : settled) {
    // Writes the update and journals the one changed field.
    auto written = exec_journaled(*tx, "UPDATE enrollment SET billed_through_month = ?2 WHERE id = ?1",
                                  {free.enrollment_id, free.through_month}, "enrollment", free.enrollment_id,
                                  JournalOp::Update, Fields{{"billed_through_month", free.through_month}});
    if (!written) return std::unexpected(written.error());
  }
  return commit_write(std::move(*tx));
}

// Bills the months the enrolment owes at the group's price; gives how many were charged. Months
// that cost nothing are added to `free` instead.
StoreResult<std::uint32_t> charge_enrollment(Store& store, const std::optional<std::string>& user_id,
                                             const MonthlyEnrollmentRow& row, const core::CalendarDate& today,
                                             std::vector<FreeMonths>& free) {
  // The terms are read on the store connection, outside any write transaction.
  auto terms = monthly_terms(store.conn, row);
  if (!terms) return std::unexpected(terms.error());
  const std::vector<core::CalendarDate> months = core::due_months(*terms, today);
  if (months.empty()) return 0u;
  // A price of 0 or below charges nothing. Only the last due month is recorded, because
  // billed_through covers every month up to it.
  if (row.price_dh.value() < 1) {
    free.push_back(FreeMonths{row.enrollment_id, core::period_month_text(months.back())});
    return 0u;
  }
  // The discount is worked out once from the stored basis points or dirhams and applies to every
  // month; money_checked turns an overflow into an error, and so does the subtraction below.
  auto discount = money_checked(core::monthly_discount(row.price_dh, row.monthly_discount_bp, row.monthly_discount_dh));
  if (!discount) return std::unexpected(discount.error());
  auto net = money_checked(core::checked_sub(row.price_dh, *discount));
  if (!net) return std::unexpected(net.error());
  // The discount reason and approval are carried only when the discount is above zero.
  const bool discounted = discount->is_positive();

  std::uint32_t charged = 0;
  for (const core::CalendarDate& month : months) {
    NewCharge charge{.student_id = row.student_id,
                     .enrollment_id = row.enrollment_id,
                     .group_id = row.group_id,
                     .kind = core::ChargeKind::monthly,
                     .label = core::monthly_charge_label(row.label, month),
                     .gross_dh = row.price_dh,
                     .discount_dh = *discount,
                     .discount_reason = discounted ? row.monthly_discount_reason : std::nullopt,
                     .approval_id = discounted ? row.monthly_discount_approval_id : std::nullopt,
                     .period_month = core::period_month_text(month),
                     .fee_item_id = std::nullopt,
                     .installments = {},
                     .posting_date = today};
    // The net falls due on the month itself as instalment 1. A month discounted to nothing still
    // posts a charge, with its gross and discount, but with no instalment.
    if (net->is_positive()) charge.installments.push_back(core::PlannedInstallment{month, 1, *net});
    // On failure the loop stops before counting this month; earlier months of this enrolment are
    // already committed.
    if (auto done = charge_month(store, user_id, std::move(charge), today); !done) return std::unexpected(done.error());
    ++charged;
  }
  return charged;
}

StoreResult<std::uint32_t> charge_enrollments(Store& store, const std::optional<std::string>& user_id,
                                              const std::optional<std::string>& group_id,
                                              const core::CalendarDate& today) {
  // The enrolments are read once, before any charge is written.
  auto rows = monthly_enrollments(store.conn, group_id);
  if (!rows) return std::unexpected(rows.error());
  std::uint32_t charged = 0;
  std::vector<FreeMonths> free;
  for (const MonthlyEnrollmentRow& row : *rows) {
    // Free months are gathered across all enrolments. An error here returns before
    // settle_free_months runs, so none of the run's free months are marked.
    auto months = charge_enrollment(store, user_id, row, today, free);
    if (!months) return std::unexpected(months.error());
    charged += *months;
  }
  // No transaction is opened when no enrolment was free.
  if (!free.empty()) {
    if (auto settled = settle_free_months(store, user_id, free); !settled) return std::unexpected(settled.error());
  }
  return charged;
}

}  // namespace

StoreResult<std::uint32_t> generate_monthly_charges(Store& store, const std::optional<std::string>& user_id,
                                                    const core::CalendarDate& today) {
  return charge_enrollments(store, user_id, std::nullopt, today);
}

StoreResult<std::uint32_t> generate_group_monthly_charges(Store& store, const std::optional<std::string>& user_id,
                                                          const std::string& group_id,
                                                          const core::CalendarDate& today) {
  return charge_enrollments(store, user_id, group_id, today);
}

}  // namespace zuvo::store
