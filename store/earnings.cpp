// Posting an earning, and the earnings that billing, payments and group starts create.
#include "store/earnings.h"

#include <array>
#include <utility>
#include <variant>

#include "core/ids.h"
#include "core/pay_earnings.h"
#include "store/ledger.h"
#include "store/pay_hooks.h"
#include "store/pay_rules.h"

namespace zuvo::store {
namespace {

// The texts stored in instructor_earning.source. The queries in this file match 'payment' and
// 'fixed' literally, so those two texts must stay as written.
constexpr std::array<std::pair<EarningSource, std::string_view>, 6> kSourceNames = {{
    {EarningSource::payment, "payment"},
    {EarningSource::charge, "charge"},
    {EarningSource::session, "session"},
    {EarningSource::fixed, "fixed"},
    {EarningSource::salary, "salary"},
    {EarningSource::adjustment, "adjustment"},
}};

// Only course and monthly fees earn a share; fee items never do.
bool charge_kind_earns(std::string_view kind) { return kind == "course" || kind == "monthly"; }

// An unknown student gives an empty name, not an error, so the earning's description simply ends
// after the dash.
StoreResult<std::string> student_name(Connection& conn, std::string_view student_id) {
  auto name =
      conn.query_one("SELECT full_name FROM student WHERE id = ?1", {student_id}, [](Row& row) { return row.text(0); });
  if (!name) return std::unexpected(name.error());
  return name->value_or(std::string());
}

// The duplicate key is (source, source id, instructor), so the same source can still earn once for
// each different instructor.
StoreResult<bool> already_earned(Connection& conn, const NewEarning& earning) {
  auto count = conn.query_int(
      "SELECT count(*) FROM instructor_earning WHERE source = ?1 AND source_id = ?2 AND instructor_id = ?3",
      {earning_source_text(earning.source), earning.source_id, earning.instructor_id});
  if (!count) return std::unexpected(count.error());
  return *count > 0;
}

// The percentage of the group's rule when it is of kind `Rule` (billed or collected), else none.
template <class Rule>
StoreResult<std::optional<std::pair<GroupPay, core::BasisPoints>>> percent_rule(Connection& conn,
                                                                                std::string_view group_id) {
  // Gives the GroupPay and its percentage only when the rule's variant holds Rule. A group without
  // a rule, or with another kind of rule, gives none, which callers treat as nothing to earn.
  auto pay = load_group_pay_rule(conn, group_id);
  if (!pay) return std::unexpected(pay.error());
  if (!*pay) return std::nullopt;
  const auto* rule = std::get_if<Rule>(&(*pay)->rule);
  if (!rule) return std::nullopt;
  const core::BasisPoints bp = rule->percent_bp;
  // The GroupPay is moved out so the caller has the instructor id without reading the rule again.
  return std::pair{std::move(**pay), bp};
}

// Posts the share as the instructor's earning, described "{p}% من {what} — {name}".
StoreResult<void> post_share(WriteTx& tx, const GroupPay& pay, std::string_view group_id, core::BasisPoints bp,
                             core::Dirhams share, EarningSource source, std::string_view source_id,
                             std::string_view what, std::string_view name, const core::CalendarDate& date) {
  // The earning goes to the instructor pay account and is dated with the given date as text.
  NewEarning earning{pay.instructor_id,
                     std::string(group_id),
                     source,
                     std::string(source_id),
                     share,
                     core::percent_text(bp) + "% من " + std::string(what) + " \u2014 " + std::string(name),
                     core::format_date(date),
                     core::kInstructorPayAccount};
  auto posted = post_instructor_earning(tx, earning);
  if (!posted) return std::unexpected(posted.error());
  return {};
}

}  // namespace

// Linear search over the six pairs; a value not listed gives an empty text.
std::string_view earning_source_text(EarningSource source) {
  for (const auto& [value, name] : kSourceNames) {
    if (value == source) return name;
  }
  return {};
}

// Gives the new earning row's id, or none when nothing was written.
StoreResult<std::optional<std::string>> post_instructor_earning(WriteTx& tx, const NewEarning& earning) {
  // A zero amount writes nothing: no entry and no row.
  if (earning.amount.is_zero()) return std::nullopt;
  auto earned = already_earned(tx.conn(), earning);
  if (!earned) return std::unexpected(earned.error());
  // An earning already posted for this source and instructor makes the call a no-op, so a hook
  // that runs a second time writes nothing more.
  if (*earned) return std::nullopt;

  // The balanced lines are built in core; a failure there becomes a domain error.
  auto lines = core::earning_lines(earning.instructor_id, earning.group_id, earning.amount, earning.expense_account);
  if (!lines) return std::unexpected(domain_error(lines.error()));
  auto entry =
      core::make_entry_draft(core::new_id(), core::EntryKind::earning, earning.description_ar, std::move(*lines));
  if (!entry) return std::unexpected(ledger_error_to_store_error(entry.error()));
  // The business date text is checked before anything is written, so a bad date stops the call
  // with no entry posted.
  auto date = check_posting_date(tx, earning.business_date);
  if (!date) return std::unexpected(date.error());
  // The ledger entry is posted first so that the earning row can point at it through
  // journal_entry_id.
  if (auto posted = post_journal_entry(tx, *entry, *date, std::nullopt); !posted) {
    return std::unexpected(posted.error());
  }

  // The earning row gets its own id, separate from the entry's id.
  std::string id = core::new_id();
  std::string_view source = earning_source_text(earning.source);
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO instructor_earning(id, instructor_id, group_id, source, source_id, amount_dh, description_ar, "
      "business_date, journal_entry_id, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
      {id, earning.instructor_id, earning.group_id, source, earning.source_id, earning.amount, earning.description_ar,
       *date, entry->id, tx.now_text()},
      "instructor_earning", id, JournalOp::Insert,
      Fields{{"amount_dh", earning.amount},
             {"group_id", earning.group_id},
             {"instructor_id", earning.instructor_id},
             {"source", source},
             {"source_id", earning.source_id}});
  if (!inserted) return std::unexpected(inserted.error());
  return id;
}

StoreResult<void> earn_on_charge(WriteTx& tx, const BilledCharge& charge) {
  // Fee items and charges without a group never earn. This repeats the kind check that post_charge
  // makes before calling here.
  if (!charge_kind_earns(charge.kind) || !charge.group_id) return {};
  // Only a percent-of-billed rule pays on a charge; a percent-of-collected rule pays through
  // earn_on_installment instead.
  auto rule = percent_rule<core::PercentBilled>(tx.conn(), *charge.group_id);
  if (!rule) return std::unexpected(rule.error());
  if (!*rule) return {};
  const auto& [pay, bp] = **rule;
  // The share is taken from the net, after the discount.
  auto share = core::pay_share(charge.net, bp);
  if (!share) return std::unexpected(field_error(share.error().message_ar, share.error().field));
  auto name = student_name(tx.conn(), charge.student_id);
  if (!name) return std::unexpected(name.error());
  // The charge id is the source id, so one charge earns at most once per instructor.
  return post_share(tx, pay, *charge.group_id, bp, *share, EarningSource::charge, charge.charge_id,
                    "رسوم «" + charge.label + "»", *name, charge.business_date);
}

StoreResult<void> earn_on_installment(WriteTx& tx, std::string_view source_id, std::string_view installment_id,
                                      core::Dirhams amount, std::string_view description, std::string_view student_name,
                                      const core::CalendarDate& business_date) {
  struct Charged {
    std::optional<std::string> group_id;
    std::string kind;
  };
  // Walks from the instalment to its charge and then to the enrolment, to find the group and the
  // charge kind.
  auto charged = tx.conn().query_one(
      "SELECT e.group_id, c.kind FROM installment i JOIN charge c ON c.id = i.charge_id "
      "JOIN enrollment e ON e.id = c.enrollment_id WHERE i.id = ?1",
      {installment_id}, [](Row& row) {
        return Charged{row.opt_text(0), row.text(1)};
      });
  if (!charged) return std::unexpected(charged.error());
  // No earning when the instalment is not found, its enrolment has no group, or its charge is a
  // fee item.
  if (!*charged || !(*charged)->group_id || !charge_kind_earns((*charged)->kind)) return {};
  const std::string& group_id = *(*charged)->group_id;
  auto rule = percent_rule<core::PercentCollected>(tx.conn(), group_id);
  if (!rule) return std::unexpected(rule.error());
  if (!*rule) return {};
  const auto& [pay, bp] = **rule;
  // The share is taken from the amount collected, not from the charge's net.
  auto share = core::pay_share(amount, bp);
  if (!share) return std::unexpected(field_error(share.error().message_ar, share.error().field));
  // The source id is the caller's, an allocation or credit-application id; find_earnings matches
  // those ids later to reverse the earning.
  return post_share(tx, pay, group_id, bp, *share, EarningSource::payment, source_id, description, student_name,
                    business_date);
}

StoreResult<void> earn_fixed_at_group_start(WriteTx& tx, std::string_view group_id, const core::CalendarDate& date) {
  auto pay = load_group_pay_rule(tx.conn(), group_id);
  if (!pay) return std::unexpected(pay.error());
  if (!*pay) return {};
  const auto* fixed = std::get_if<core::Fixed>(&(*pay)->rule);
  // Only a fixed amount that is paid at group start and is above zero.
  if (!fixed || fixed->when != core::FixedWhen::on_group_start || !fixed->amount.is_positive()) return {};
  // The source id "group id:start" makes the start earning unique per group and instructor, so
  // starting the same group again writes nothing.
  NewEarning earning{
      (*pay)->instructor_id, std::string(group_id),        EarningSource::fixed,    std::string(group_id) + ":start",
      fixed->amount,         "مبلغ ثابت عند بدء المجموعة", core::format_date(date), core::kInstructorPayAccount};
  auto posted = post_instructor_earning(tx, earning);
  if (!posted) return std::unexpected(posted.error());
  return {};
}

StoreResult<std::vector<EarningRef>> find_earnings(Connection& conn, EarningsOf which, std::string_view param) {
  // Columns in order: earning id, instructor, group (may be null) and amount.
  auto read = [](Row& row) { return EarningRef{row.text(0), row.text(1), row.opt_text(2), row.dirhams(3)}; };
  switch (which) {
    case EarningsOf::payment_allocations:
      // Earnings posted from the allocation rows of the given payment.
      return conn.query(
          "SELECT id, instructor_id, group_id, amount_dh FROM instructor_earning WHERE source = 'payment' AND "
          "source_id IN (SELECT id FROM payment_allocation WHERE payment_id = ?1)",
          {param}, read);
    case EarningsOf::credit_applications:
      // Earnings posted when credit was applied under the given journal entry.
      return conn.query(
          "SELECT id, instructor_id, group_id, amount_dh FROM instructor_earning WHERE source = 'payment' AND "
          "source_id IN (SELECT id FROM credit_application WHERE journal_entry_id = ?1)",
          {param}, read);
  }
  // Reached only for a value outside the two enumerators.
  return std::vector<EarningRef>{};
}

}  // namespace zuvo::store
