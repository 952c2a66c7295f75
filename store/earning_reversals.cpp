// Cancelling earnings (a voided receipt, credit taken back) and recording the pause of a reopened
// group, inside the caller's write transaction.
#include <utility>
#include <variant>

#include "core/ids.h"
#include "core/pay_earnings.h"
#include "store/earnings.h"
#include "store/pay_hooks.h"
#include "store/pay_rules.h"

namespace zuvo::store {

// For each earning given, posts an adjustment of the opposite amount for the same instructor and
// group, and gives how many were actually written.
StoreResult<std::uint32_t> post_earning_reversal(WriteTx& tx, const std::vector<EarningRef>& earnings,
                                                 std::string_view tag, std::string_view description,
                                                 std::string_view business_date) {
  std::uint32_t written = 0;
  for (const EarningRef& earning : earnings) {
    // Negation fails only when the amount has no opposite in range; that stops the whole list with
    // the invalid-amount error.
    auto opposite = core::checked_neg(earning.amount_dh);
    if (!opposite) return std::unexpected(domain_error(core::kInvalidAmountMessage));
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
    // A zero amount, or an identical reversal posted before, writes nothing and is not counted.
    if (*posted) ++written;
  }
  return written;
}

StoreResult<void> reverse_payment_earnings(WriteTx& tx, std::string_view payment_id, std::string_view business_date) {
  // Only payment-sourced earnings whose source id is one of this payment's allocation rows.
  auto earnings = find_earnings(tx.conn(), EarningsOf::payment_allocations, payment_id);
  if (!earnings) return std::unexpected(earnings.error());
  // With nothing to cancel, the receipt is not read at all.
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
  // A payment that has earnings but no matching document or student row is a store error, not a
  // case of nothing to do.
  if (!*receipt) return std::unexpected(StoreError::sqlite(binding_error("query returned no rows")));
  // The description names the voided receipt's number and the student.
  std::string description = "إلغاء الإيصال " + (*receipt)->display_no + " \u2014 " + (*receipt)->student_name;
  auto reversed = post_earning_reversal(tx, *earnings, "void", description, business_date);
  if (!reversed) return std::unexpected(reversed.error());
  return {};
}

StoreResult<void> record_group_pause(WriteTx& tx, std::string_view group_id, const core::CalendarDate& today) {
  auto pay = load_group_pay_rule(tx.conn(), group_id);
  if (!pay) return std::unexpected(pay.error());
  // A group with no pay rule, or with a rule that is not a monthly fixed amount, records no pause.
  if (!*pay) return {};
  const auto* fixed = std::get_if<core::Fixed>(&(*pay)->rule);
  if (!fixed || fixed->when != core::FixedWhen::monthly) return {};

  auto start_text = tx.conn().query_one("SELECT start_date FROM class_group WHERE id = ?1", {group_id},
                                        [](Row& row) { return row.text(0); });
  if (!start_text) return std::unexpected(start_text.error());
  std::optional<core::CalendarDate> start = *start_text ? core::parse_date(**start_text) : std::nullopt;
  // A group with no start date, or one that does not parse, records nothing.
  if (!start) return {};

  auto source_ids = tx.conn().query_text_list(
      "SELECT source_id FROM instructor_earning WHERE source = 'fixed' AND group_id = ?1", {group_id});
  if (!source_ids) return std::unexpected(source_ids.error());
  // The span comes from the start date, the time the rule was set, the latest month already paid
  // as a fixed earning, and today. No span means no gap to record.
  auto span =
      core::group_pause_span(*start, (*pay)->rule_set_at, core::latest_fixed_month(group_id, *source_ids), today);
  if (!span) return {};

  std::string id = core::new_id();
  const std::string from = core::format_date(span->first);
  const std::string to = core::format_date(span->second);
  // The pause row and its change-journal entry are written together, with a fixed reason text.
  auto inserted = exec_journaled(
      tx, "INSERT INTO group_pause(id, group_id, from_date, to_date, reason, created_at) VALUES (?1,?2,?3,?4,?5,?6)",
      {id, group_id, from, to, "المجموعة كانت منتهية", tx.now_text()}, "group_pause", id, JournalOp::Insert,
      Fields{{"from", from}, {"group_id", group_id}, {"to", to}});
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

}  // namespace zuvo::store
