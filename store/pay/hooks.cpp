// What class groups, billing and payments ask of instructor pay: the earnings that charges, money
// collected and group starts create, cancelling earnings (a voided receipt, credit taken back) and
// recording the pause of a reopened group, inside the caller's write transaction.
#include "store/pay/hooks.h"

#include <utility>
#include <variant>

#include "core/ids.h"
#include "core/pay_earnings.h"
#include "store/connection.h"
#include "store/journal_fields.h"
#include "store/pay/earnings.h"
#include "store/pay/rules.h"
#include "store/store.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Only course and monthly fees earn a share; fee items never do.
bool charge_kind_earns(std::string_view kind) { return kind == "course" || kind == "monthly"; }

// A student id with no row gives an empty name rather than a refusal, so the description still
// forms.
StoreResult<std::string> student_name(Connection& conn, std::string_view student_id) {
  auto name =
      conn.query_one("SELECT full_name FROM student WHERE id = ?1", {student_id}, [](Row& row) { return row.text(0); });
  if (!name) return std::unexpected(name.error());
  return name->value_or(std::string());
}

// The percentage of the group's rule when it is of kind `Rule` (billed or collected), else none.
template <class Rule>
StoreResult<std::optional<std::pair<GroupPay, core::BasisPoints>>> percent_rule(Connection& conn,
                                                                                std::string_view group_id) {
  // A group with no stored pay rule gives none, so no share is posted.
  auto pay = load_group_pay_rule(conn, group_id);
  if (!pay) return std::unexpected(pay.error());
  if (!*pay) return std::nullopt;
  // `get_if` yields the rule only when its variant holds `Rule`. A billed rule asked for as
  // collected gives none, so each hook posts only under its own kind of rule.
  const auto* rule = std::get_if<Rule>(&(*pay)->rule);
  if (!rule) return std::nullopt;
  const core::BasisPoints bp = rule->percent_bp;
  // The group pay is moved out so the caller gets the instructor id along with the rate.
  return std::pair{std::move(**pay), bp};
}

// Posts the share as the instructor's earning, described "{p}% من {what} — {name}".
StoreResult<void> post_share(WriteTx& tx, const GroupPay& pay, std::string_view group_id, core::BasisPoints bp,
                             core::Dirhams share, EarningSource source, std::string_view source_id,
                             std::string_view what, std::string_view name, const core::CalendarDate& date) {
  // The earning carries the group and the caller's source id, so a repeated call for the same
  // event writes nothing more.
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

StoreResult<void> earn_on_charge(WriteTx& tx, const BilledCharge& charge) {
  // Fee items and charges not tied to a group earn nothing; this is not an error.
  if (!charge_kind_earns(charge.kind) || !charge.group_id) return {};
  auto rule = percent_rule<core::PercentBilled>(tx.conn(), *charge.group_id);
  if (!rule) return std::unexpected(rule.error());
  if (!*rule) return {};
  const auto& [pay, bp] = **rule;
  // The share is taken from the charge's net amount at the billed rate. A `pay_share` failure is
  // passed on as a field error.
  auto share = core::pay_share(charge.net, bp);
  if (!share) return std::unexpected(field_error(share.error().message_ar, share.error().field));
  auto name = student_name(tx.conn(), charge.student_id);
  if (!name) return std::unexpected(name.error());
  // Using `charge_id` as the source id keeps one earning per charge and instructor.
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
  // The group comes from the enrollment behind the installment's charge, and the charge kind
  // decides whether it earns.
  auto charged = tx.conn().query_one(
      "SELECT e.group_id, c.kind FROM installment i JOIN charge c ON c.id = i.charge_id "
      "JOIN enrollment e ON e.id = c.enrollment_id WHERE i.id = ?1",
      {installment_id}, [](Row& row) {
        return Charged{row.opt_text(0), row.text(1)};
      });
  if (!charged) return std::unexpected(charged.error());
  // An unknown installment, an enrollment without a group, or a kind that does not earn all return
  // without writing.
  if (!*charged || !(*charged)->group_id || !charge_kind_earns((*charged)->kind)) return {};
  const std::string& group_id = *(*charged)->group_id;
  auto rule = percent_rule<core::PercentCollected>(tx.conn(), group_id);
  if (!rule) return std::unexpected(rule.error());
  if (!*rule) return {};
  const auto& [pay, bp] = **rule;
  // The share is taken from the amount collected, not from the charge.
  auto share = core::pay_share(amount, bp);
  if (!share) return std::unexpected(field_error(share.error().message_ar, share.error().field));
  // `source_id` is the caller's key for this collection. `find_earnings` later looks these up by
  // payment allocation or credit application id.
  return post_share(tx, pay, group_id, bp, *share, EarningSource::payment, source_id, description, student_name,
                    business_date);
}

StoreResult<void> earn_fixed_at_group_start(WriteTx& tx, std::string_view group_id, const core::CalendarDate& date) {
  auto pay = load_group_pay_rule(tx.conn(), group_id);
  if (!pay) return std::unexpected(pay.error());
  if (!*pay) return {};
  const auto* fixed = std::get_if<core::Fixed>(&(*pay)->rule);
  // Monthly fixed rules and amounts that are not positive return without writing.
  if (!fixed || fixed->when != core::FixedWhen::on_group_start || !fixed->amount.is_positive()) return {};
  NewEarning earning{
      (*pay)->instructor_id, std::string(group_id),        EarningSource::fixed,    std::string(group_id) + ":start",
      fixed->amount,         "مبلغ ثابت عند بدء المجموعة", core::format_date(date), core::kInstructorPayAccount};
  auto posted = post_instructor_earning(tx, earning);
  if (!posted) return std::unexpected(posted.error());
  return {};
}

StoreResult<std::vector<EarningRef>> find_earnings(Connection& conn, EarningsOf which, std::string_view param) {
  // Both cases read only earnings with source `payment`, the source `earn_on_installment` writes.
  auto read = [](Row& row) { return EarningRef{row.text(0), row.text(1), row.opt_text(2), row.dirhams(3)}; };
  switch (which) {
    case EarningsOf::payment_allocations:
      return conn.query(
          "SELECT id, instructor_id, group_id, amount_dh FROM instructor_earning WHERE source = 'payment' AND "
          "source_id IN (SELECT id FROM payment_allocation WHERE payment_id = ?1)",
          {param}, read);
    case EarningsOf::credit_applications:
      return conn.query(
          "SELECT id, instructor_id, group_id, amount_dh FROM instructor_earning WHERE source = 'payment' AND "
          "source_id IN (SELECT id FROM credit_application WHERE journal_entry_id = ?1)",
          {param}, read);
  }
  // Reached only for a value outside the listed cases; it gives an empty list.
  return std::vector<EarningRef>{};
}

StoreResult<std::uint32_t> post_earning_reversal(WriteTx& tx, const std::vector<EarningRef>& earnings,
                                                 std::string_view tag, std::string_view description,
                                                 std::string_view business_date) {
  // Counts only cancels actually written. An earning already reversed under the same tag comes
  // back as none and is not counted.
  std::uint32_t written = 0;
  for (const EarningRef& earning : earnings) {
    // Negation fails only when the amount has no opposite within range; that is refused as an
    // invalid amount.
    auto opposite = core::checked_neg(earning.amount_dh);
    if (!opposite) return std::unexpected(domain_error(core::kInvalidAmountMessage));
    // Example: an earning of 40 for group G becomes -40 for G with key "void:{earning id}".
    // Voiding the same receipt twice posts the cancel once.
    NewEarning cancel{earning.instructor_id,
                      earning.group_id,
                      EarningSource::adjustment,
                      std::string(tag) + ":" + earning.id,
                      *opposite,
                      std::string(description),
                      std::string(business_date),
                      core::kInstructorPayAccount};
    auto posted = post_instructor_earning(tx, cancel);
    if (!posted) return std::unexpected(posted.error());
    if (*posted) ++written;
  }
  return written;
}

StoreResult<void> reverse_payment_earnings(WriteTx& tx, std::string_view payment_id, std::string_view business_date) {
  auto earnings = find_earnings(tx.conn(), EarningsOf::payment_allocations, payment_id);
  if (!earnings) return std::unexpected(earnings.error());
  // Returns before reading the receipt when nothing was earned, so a payment with no shares needs
  // no receipt row.
  if (earnings->empty()) return {};
  struct Receipt {
    std::string display_no;
    std::string student_name;
  };
  auto receipt = tx.conn().query_one(
      "SELECT d.display_no, s.full_name FROM payment p JOIN document d ON d.id = p.document_id "
      "JOIN student s ON s.id = p.student_id WHERE p.id = ?1",
      {payment_id}, [](Row& row) {
        return Receipt{row.text(0), row.text(1)};
      });
  if (!receipt) return std::unexpected(receipt.error());
  // A payment that earned shares but has no receipt row is reported as a binding error.
  if (!*receipt) return std::unexpected(StoreError::sqlite(binding_error("query returned no rows")));
  std::string description = "إلغاء الإيصال " + (*receipt)->display_no + " \u2014 " + (*receipt)->student_name;
  // The tag `void` makes these cancel keys distinct from those of any other tag.
  auto reversed = post_earning_reversal(tx, *earnings, "void", description, business_date);
  if (!reversed) return std::unexpected(reversed.error());
  return {};
}

StoreResult<void> record_group_pause(WriteTx& tx, std::string_view group_id, const core::CalendarDate& today) {
  auto pay = load_group_pay_rule(tx.conn(), group_id);
  if (!pay) return std::unexpected(pay.error());
  if (!*pay) return {};
  const auto* fixed = std::get_if<core::Fixed>(&(*pay)->rule);
  // Only groups paid a fixed monthly amount record pauses.
  if (!fixed || fixed->when != core::FixedWhen::monthly) return {};

  auto start_text = tx.conn().query_one("SELECT start_date FROM class_group WHERE id = ?1", {group_id},
                                        [](Row& row) { return row.text(0); });
  if (!start_text) return std::unexpected(start_text.error());
  // A missing group row or an unparseable start date leaves `start` empty, and nothing is
  // recorded.
  std::optional<core::CalendarDate> start = *start_text ? core::parse_date(**start_text) : std::nullopt;
  if (!start) return {};

  // The keys of the group's fixed earnings let `latest_fixed_month` find the last month earned for
  // this group.
  auto source_ids = tx.conn().query_text_list(
      "SELECT source_id FROM instructor_earning WHERE source = 'fixed' AND group_id = ?1", {group_id});
  if (!source_ids) return std::unexpected(source_ids.error());
  // `group_pause_span` takes the start date, when the rule was set, the latest fixed month and
  // today. No span means no pause row.
  auto span =
      core::group_pause_span(*start, (*pay)->rule_set_at, core::latest_fixed_month(group_id, *source_ids), today);
  if (!span) return {};

  std::string id = core::new_id();
  const std::string from = core::format_date(span->first);
  const std::string to = core::format_date(span->second);
  // The pause row is journaled with its group and span, in the caller's transaction.
  auto inserted = exec_journaled(
      tx, "INSERT INTO group_pause(id, group_id, from_date, to_date, reason, created_at) VALUES (?1,?2,?3,?4,?5,?6)",
      {id, group_id, from, to, "المجموعة كانت منتهية", tx.now_text()}, "group_pause", id, JournalOp::Insert,
      Fields{{"from", from}, {"group_id", group_id}, {"to", to}});
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

}  // namespace zuvo::store
