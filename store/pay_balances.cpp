// Balances, statements and payout vouchers of paid persons.
#include "store/pay_balances.h"

#include "store/pay_rules.h"
#include "store/students.h"

namespace zuvo::store {
namespace {

// This is the shared column list. Callers append their own FROM and WHERE, so read_person_row's
// positions 0 to 5 match for both list_instructor_balances and load_statement.
constexpr std::string_view kPersonSelect = "SELECT id, full_name, kind, job_title, default_pay_rule, status";

PersonRow read_person_row(Row& row) {
  return PersonRow{row.text(0), row.text(1), row.text(2), row.opt_text(3), row.text(4), row.text(5)};
}

// Builds one balance from the earned and paid sums, the person's group list and owed = earned −
// paid. Any error is passed up unchanged.
StoreResult<InstructorBalance> balance_of(Connection& conn, const PersonRow& person) {
  auto sums = owed_sums(conn, person.id);
  if (!sums) return std::unexpected(sums.error());
  auto groups = list_instructor_groups(conn, person);
  if (!groups) return std::unexpected(groups.error());
  auto owed = owed_of(*sums);
  if (!owed) return std::unexpected(owed.error());
  return InstructorBalance{person.id,    person.full_name, person.kind, person.job_title,
                           sums->earned, sums->paid,       *owed,       std::move(*groups)};
}

}  // namespace

StoreResult<OwedSums> owed_sums(Connection& conn, std::string_view person_id) {
  // coalesce turns a person with no earning rows into 0 instead of NULL. Query errors go through
  // money_overflow_or, as for the other money sums here.
  auto earned = conn.query_int("SELECT coalesce(sum(amount_dh), 0) FROM instructor_earning WHERE instructor_id = ?1",
                               {person_id});
  if (!earned) return std::unexpected(money_overflow_or(earned.error()));
  // Only payouts whose status is 'valid' are counted as paid, so payouts in any other status do
  // not lower what is owed.
  auto paid = conn.query_int(
      "SELECT coalesce(sum(amount_dh), 0) FROM payout WHERE instructor_id = ?1 AND status = 'valid'", {person_id});
  if (!paid) return std::unexpected(money_overflow_or(paid.error()));
  return OwedSums{core::Dirhams(*earned), core::Dirhams(*paid)};
}

StoreResult<core::Dirhams> owed_of(const OwedSums& sums) {
  // checked_sub catches overflow and turns it into the money overflow refusal. Example: earned
  // 1500 and paid 1000 give an owed amount of 500.
  auto owed = core::checked_sub(sums.earned, sums.paid);
  if (!owed) return std::unexpected(domain_error(core::kMoneyOverflowText));
  return *owed;
}

StoreResult<core::Dirhams> owed_amount(Connection& conn, std::string_view person_id) {
  auto sums = owed_sums(conn, person_id);
  if (!sums) return std::unexpected(sums.error());
  return owed_of(*sums);
}

// Lists the groups the person teaches that are still planned or open. It also lists any group the
// person has earnings in, even if the group is closed or now taught by someone else. The earned
// column sums only this person's earnings in that group.
StoreResult<std::vector<InstructorGroupPay>> list_instructor_groups(Connection& conn, const PersonRow& person) {
  struct Raw {
    std::string id;
    std::string name;
    std::optional<std::string> rule;
    core::Dirhams earned;
  };
  auto rows = conn.query(
      "SELECT g.id, c.name || ' — ' || g.name, g.pay_rule, "
      "(SELECT coalesce(sum(e.amount_dh), 0) FROM instructor_earning e WHERE e.group_id = g.id AND "
      "e.instructor_id = ?1) FROM class_group g JOIN course c ON c.id = g.course_id "
      "WHERE (g.instructor_id = ?1 AND g.status IN ('planned','open')) OR "
      "g.id IN (SELECT group_id FROM instructor_earning WHERE instructor_id = ?1 AND group_id IS NOT NULL) "
      "ORDER BY c.name, g.name",
      {person.id}, [](Row& row) {
        return Raw{row.text(0), row.text(1), row.opt_text(2), row.dirhams(3)};
      });
  if (!rows) return std::unexpected(money_overflow_or(rows.error()));
  std::vector<InstructorGroupPay> groups;
  // The query still runs for staff, so its errors are reported, but staff always get an empty
  // group list.
  if (person.kind == "staff") return groups;
  for (Raw& raw : *rows) {
    // The rule in force is the group's own stored text when group_rule_is_set accepts it,
    // otherwise the person's default_pay_rule. Either text is normalised before it is returned.
    const std::string& text = group_rule_is_set(raw.rule) ? *raw.rule : person.default_pay_rule;
    groups.push_back(
        InstructorGroupPay{std::move(raw.id), std::move(raw.name), core::normalize_pay_rule(text), raw.earned});
  }
  return groups;
}

StoreResult<std::vector<InstructorBalance>> list_instructor_balances(Connection& conn) {
  auto people = conn.query(std::string(kPersonSelect) + " FROM instructor ORDER BY full_name", {}, read_person_row);
  if (!people) return std::unexpected(people.error());
  std::vector<InstructorBalance> balances;
  for (const PersonRow& person : *people) {
    auto balance = balance_of(conn, person);
    if (!balance) return std::unexpected(balance.error());
    // An inactive person is kept only while the owed amount is not zero, so an unsettled balance
    // stays visible after the person leaves.
    if (person.status == "active" || !balance->owed.is_zero()) balances.push_back(std::move(*balance));
  }
  return balances;
}

StoreResult<InstructorStatement> load_statement(Connection& conn, std::string_view person_id) {
  auto person =
      conn.query_one(std::string(kPersonSelect) + " FROM instructor WHERE id = ?1", {person_id}, read_person_row);
  if (!person) return std::unexpected(person.error());
  // An empty result from query_one means no instructor has this id.
  if (!*person) return std::unexpected(missing_record_error("لم يُعثر على المدرّب."));
  auto balance = balance_of(conn, **person);
  if (!balance) return std::unexpected(balance.error());

  // The LEFT JOINs keep earnings that have no group, such as salary earnings; coalesce gives them
  // an empty group name. Rows are newest first, and rowid breaks ties between equal timestamps.
  auto earnings = conn.query(
      "SELECT e.id, e.created_at, coalesce(c.name || ' — ' || g.name, ''), e.source, e.description_ar, e.amount_dh "
      "FROM instructor_earning e LEFT JOIN class_group g ON g.id = e.group_id LEFT JOIN course c ON c.id = g.course_id "
      "WHERE e.instructor_id = ?1 ORDER BY e.created_at DESC, e.rowid DESC",
      {person_id}, [](Row& row) {
        return EarningRow{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.dirhams(5)};
      });
  if (!earnings) return std::unexpected(earnings.error());

  auto payout_ids = conn.query_text_list(
      "SELECT id FROM payout WHERE instructor_id = ?1 ORDER BY created_at DESC, rowid DESC", {person_id});
  if (!payout_ids) return std::unexpected(payout_ids.error());
  std::vector<PayoutView> payouts;
  // Each payout is loaded through load_payout, so statement entries match the single-payout view.
  // An id that load_payout does not return is skipped, not treated as an error.
  for (const std::string& id : *payout_ids) {
    auto view = load_payout(conn, id);
    if (!view) return std::unexpected(view.error());
    if (*view) payouts.push_back(std::move(**view));
  }
  return InstructorStatement{std::move(*balance), std::move(*earnings), std::move(payouts)};
}

StoreResult<std::optional<PayoutView>> load_payout(Connection& conn, std::string_view payout_id) {
  // The inner joins mean a payout whose document or instructor row is missing reads as none. The
  // issuer is a left join, shown as '' when created_by names no staff_user.
  return conn.query_one(
      "SELECT p.id, d.display_no, p.instructor_id, i.full_name, p.amount_dh, p.method, p.transfer_ref, p.note, "
      "p.created_at, coalesce(u.full_name, ''), p.owed_before_dh, p.owed_after_dh, p.status FROM payout p "
      "JOIN document d ON d.id = p.document_id JOIN instructor i ON i.id = p.instructor_id "
      "LEFT JOIN staff_user u ON u.id = p.created_by WHERE p.id = ?1",
      {payout_id}, [](Row& row) {
        return PayoutView{row.text(0),     row.text(1),     row.text(2),     row.text(3), row.dirhams(4),
                          row.text(5),     row.opt_text(6), row.opt_text(7), row.text(8), row.text(9),
                          row.dirhams(10), row.dirhams(11), row.text(12)};
      });
}

}  // namespace zuvo::store
