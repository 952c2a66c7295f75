// Balances, statements and payout vouchers of paid persons.
#include "store/pay/balances.h"

#include <unordered_map>
#include <utility>

#include "store/connection.h"
#include "store/pay/rules.h"
#include "store/students/students.h"

namespace zuvo::store {
namespace {

// Column order here is the order `read_person_row` reads by index. `list_instructor_balances` and
// `load_statement` each append their own FROM and WHERE to it, so a column added here must be
// added to the reader at the same position.
constexpr std::string_view kPersonSelect = "SELECT id, full_name, kind, job_title, default_pay_rule, status";

// Column 3, `job_title`, is the only one read as optional; every other column is read as text.
PersonRow read_person_row(Row& row) {
  return PersonRow{row.text(0), row.text(1), row.text(2), row.opt_text(3), row.text(4), row.text(5)};
}

// A person's earnings: their sum, and their sums by group (earnings without a group count in the sum
// only).
struct PersonEarned {
  // Sum of every earning row of the person, grouped or not, checked for overflow as each row is
  // added.
  core::Dirhams total;
  // Keyed by group id. Each key holds one sum because the query groups by person and group, so
  // `emplace` never meets a key already present.
  std::unordered_map<std::string, core::Dirhams> by_group;
};

// Every person's earnings (one person's when `person_id` is given), read in one grouped pass: the
// list reads every person's anyway, and one pass beats three index walks per person.
StoreResult<std::unordered_map<std::string, PersonEarned>> earned_by_person(Connection& conn,
                                                                            std::optional<std::string_view> person_id) {
  // One row of the grouped query: a person's sum for one group, or for their earnings without a
  // group when `group` is empty.
  struct Raw {
    std::string person;
    std::optional<std::string> group;
    core::Dirhams amount;
  };
  auto read = [](Row& row) { return Raw{row.text(0), row.opt_text(1), row.dirhams(2)}; };
  // Both queries group by person and group. A person with earnings in two groups plus some
  // ungrouped ones gives three rows. Passing an id only narrows the rows read.
  auto rows = person_id ? conn.query(
                              "SELECT instructor_id, group_id, sum(amount_dh) FROM instructor_earning "
                              "WHERE instructor_id = ?1 GROUP BY instructor_id, group_id",
                              {*person_id}, read)
                        : conn.query(
                              "SELECT instructor_id, group_id, sum(amount_dh) FROM instructor_earning "
                              "GROUP BY instructor_id, group_id",
                              {}, read);
  // A failed query, a sum too large for the database included, goes through `money_overflow_or`
  // before being returned.
  if (!rows) return std::unexpected(money_overflow_or(rows.error()));
  std::unordered_map<std::string, PersonEarned> earned;
  for (Raw& raw : *rows) {
    // `operator[]` creates a zero `PersonEarned` on the person's first row, so later rows add to
    // it.
    PersonEarned& person = earned[raw.person];
    // Example: a row of 300 for a group and a row of -50 without one give a total of 250. A sum
    // past the `Dirhams` range stops the whole read with the money-overflow text.
    auto total = core::checked_add(person.total, raw.amount);
    if (!total) return std::unexpected(domain_error(core::kMoneyOverflowText));
    person.total = *total;
    // Ungrouped rows are left out of `by_group`, so the group sums can add up to less than
    // `total`.
    if (raw.group) person.by_group.emplace(std::move(*raw.group), raw.amount);
  }
  return earned;
}

// Every person's valid payouts summed (one person's when `person_id` is given).
StoreResult<std::unordered_map<std::string, core::Dirhams>> paid_by_person(Connection& conn,
                                                                           std::optional<std::string_view> person_id) {
  // A person with no valid payout has no row and so no key; callers read a missing key as 0.
  auto read = [](Row& row) { return std::pair{row.text(0), row.dirhams(1)}; };
  auto rows = person_id ? conn.query(
                              "SELECT instructor_id, sum(amount_dh) FROM payout WHERE status = 'valid' "
                              "AND instructor_id = ?1 GROUP BY instructor_id",
                              {*person_id}, read)
                        : conn.query(
                              "SELECT instructor_id, sum(amount_dh) FROM payout WHERE status = 'valid' "
                              "GROUP BY instructor_id",
                              {}, read);
  if (!rows) return std::unexpected(money_overflow_or(rows.error()));
  // The GROUP BY gives each person id once, so building the map drops no row.
  return std::unordered_map<std::string, core::Dirhams>(rows->begin(), rows->end());
}

// Every class group as a balance row names it, by course and group name.
struct GroupLabel {
  std::string id;
  std::string name;  // "{course} — {group}"
  // Empty when the group keeps no rule of its own; `groups_of` then falls back on the person's
  // default rule.
  std::optional<std::string> rule;
  std::string instructor_id;
  bool current = false;  // planned or open
};

// Ordered by course name, then group name. `groups_of` walks this list in order, so every balance
// row lists its groups the same way.
StoreResult<std::vector<GroupLabel>> group_labels(Connection& conn) {
  return conn.query(
      "SELECT g.id, c.name || ' — ' || g.name, g.pay_rule, g.instructor_id, g.status IN ('planned','open') "
      "FROM class_group g JOIN course c ON c.id = g.course_id ORDER BY c.name, g.name",
      {}, [](Row& row) {
        return GroupLabel{row.text(0), row.text(1), row.opt_text(2), row.text(3), row.flag(4)};
      });
}

// The planned or open groups the person teaches now and every group the person has earned in, in
// the labels' order; none for staff.
std::vector<InstructorGroupPay> groups_of(const PersonRow& person, const PersonEarned& earned,
                                          const std::vector<GroupLabel>& labels) {
  std::vector<InstructorGroupPay> groups;
  if (person.kind == "staff") return groups;
  for (const GroupLabel& label : labels) {
    auto found = earned.by_group.find(label.id);
    // A group counts as taught only while it is planned or open and assigned to this person. A
    // finished group, or one now assigned to someone else, shows only if the person earned in it.
    const bool teaches = label.current && label.instructor_id == person.id;
    if (!teaches && found == earned.by_group.end()) continue;
    // A group without a set rule uses the person's `default_pay_rule` text. Either text goes
    // through `normalize_pay_rule`, so the row carries a parsed rule.
    const std::string& text = group_rule_is_set(label.rule) ? *label.rule : person.default_pay_rule;
    // Earned is 0 for a group the person teaches but has not yet earned in.
    groups.push_back(InstructorGroupPay{label.id, label.name, core::normalize_pay_rule(text),
                                        found == earned.by_group.end() ? core::Dirhams(0) : found->second});
  }
  return groups;
}

// The people's balance rows (one person's when `person_id` is given), in the people's order.
StoreResult<std::vector<InstructorBalance>> balances_of(Connection& conn, const std::vector<PersonRow>& people,
                                                        std::optional<std::string_view> person_id) {
  // The three reads run once before the loop, so their count does not grow with the number of
  // people. With `person_id` the two sums read only that person's rows, while the labels are
  // always read whole.
  auto earned = earned_by_person(conn, person_id);
  if (!earned) return std::unexpected(earned.error());
  auto paid = paid_by_person(conn, person_id);
  if (!paid) return std::unexpected(paid.error());
  auto labels = group_labels(conn);
  if (!labels) return std::unexpected(labels.error());
  // Used for a person with no earning rows: total 0 and no group sums.
  const PersonEarned none{};
  std::vector<InstructorBalance> balances;
  for (const PersonRow& person : people) {
    auto own = earned->find(person.id);
    const PersonEarned& person_earned = own == earned->end() ? none : own->second;
    auto own_paid = paid->find(person.id);
    // Example: earned 1000 and valid payouts 400 give owed 600. A person with earnings but no
    // payouts gets paid 0.
    const OwedSums sums{person_earned.total, own_paid == paid->end() ? core::Dirhams(0) : own_paid->second};
    auto owed = owed_of(sums);
    // An owed figure that does not fit stops the whole list, not just this person's row.
    if (!owed) return std::unexpected(owed.error());
    // Exactly one row per person, in the input order. `list_instructor_balances` pairs people and
    // rows by index, and `load_statement` takes `front()`.
    balances.push_back(InstructorBalance{person.id, person.full_name, person.kind, person.job_title, sums.earned,
                                         sums.paid, *owed, groups_of(person, person_earned, *labels)});
  }
  return balances;
}

}  // namespace

StoreResult<OwedSums> owed_sums(Connection& conn, std::string_view person_id) {
  // `coalesce` turns the sum over no rows into 0, so an id with no earnings gives 0 rather than an
  // error.
  auto earned = conn.query_int("SELECT coalesce(sum(amount_dh), 0) FROM instructor_earning WHERE instructor_id = ?1",
                               {person_id});
  if (!earned) return std::unexpected(money_overflow_or(earned.error()));
  // Only payouts with status `valid` count; void ones leave the paid sum.
  auto paid = conn.query_int(
      "SELECT coalesce(sum(amount_dh), 0) FROM payout WHERE instructor_id = ?1 AND status = 'valid'", {person_id});
  if (!paid) return std::unexpected(money_overflow_or(paid.error()));
  return OwedSums{core::Dirhams(*earned), core::Dirhams(*paid)};
}

StoreResult<core::Dirhams> owed_of(const OwedSums& sums) {
  // Example: earned 500 and paid 700 give -200, which is kept. Only a result outside the `Dirhams`
  // range is refused.
  auto owed = core::checked_sub(sums.earned, sums.paid);
  if (!owed) return std::unexpected(domain_error(core::kMoneyOverflowText));
  return *owed;
}

// Two plain sums instead of `balances_of`, so one person's owed figure needs neither the grouped
// scan nor the group labels.
StoreResult<core::Dirhams> owed_amount(Connection& conn, std::string_view person_id) {
  auto sums = owed_sums(conn, person_id);
  if (!sums) return std::unexpected(sums.error());
  return owed_of(*sums);
}

StoreResult<std::vector<InstructorBalance>> list_instructor_balances(Connection& conn) {
  // Ordered by full name; `balances_of` keeps that order.
  auto people = conn.query(std::string(kPersonSelect) + " FROM instructor ORDER BY full_name", {}, read_person_row);
  if (!people) return std::unexpected(people.error());
  auto all = balances_of(conn, *people, std::nullopt);
  if (!all) return std::unexpected(all.error());
  std::vector<InstructorBalance> balances;
  // The indexes line up because `balances_of` returns one row per person in the same order.
  for (std::size_t i = 0; i < people->size(); ++i) {
    // Example: an inactive person owed 0 is dropped, while an inactive one owed 120 or -120 stays.
    // An active person stays whatever the owed figure is.
    if ((*people)[i].status == "active" || !(*all)[i].owed.is_zero()) balances.push_back(std::move((*all)[i]));
  }
  return balances;
}

StoreResult<InstructorStatement> load_statement(Connection& conn, std::string_view person_id) {
  auto person =
      conn.query_one(std::string(kPersonSelect) + " FROM instructor WHERE id = ?1", {person_id}, read_person_row);
  if (!person) return std::unexpected(person.error());
  // `query_one` gives an empty optional when no row matches; that becomes the not-found refusal.
  if (!*person) return std::unexpected(missing_record_error("لم يُعثر على المدرّب."));
  // Passing `person_id` limits the grouped sums to this person. With one person in, the result
  // holds one row, which the return takes with `front()`.
  auto balance = balances_of(conn, {**person}, person_id);
  if (!balance) return std::unexpected(balance.error());

  // Left joins keep earnings without a group, whose name `coalesce` turns to empty. `rowid` orders
  // rows created at the same instant.
  auto earnings = conn.query(
      "SELECT e.id, e.created_at, coalesce(c.name || ' — ' || g.name, ''), e.source, e.description_ar, e.amount_dh "
      "FROM instructor_earning e LEFT JOIN class_group g ON g.id = e.group_id LEFT JOIN course c ON c.id = g.course_id "
      "WHERE e.instructor_id = ?1 ORDER BY e.created_at DESC, e.rowid DESC",
      {person_id}, [](Row& row) {
        return EarningRow{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.dirhams(5)};
      });
  if (!earnings) return std::unexpected(earnings.error());

  // Every payout of the person, whatever its status, newest first.
  auto payout_ids = conn.query_text_list(
      "SELECT id FROM payout WHERE instructor_id = ?1 ORDER BY created_at DESC, rowid DESC", {person_id});
  if (!payout_ids) return std::unexpected(payout_ids.error());
  std::vector<PayoutView> payouts;
  for (const std::string& id : *payout_ids) {
    // Each payout is read through `load_payout`, so statement and voucher share one shape. An id
    // that reads as none is left out of the list.
    auto view = load_payout(conn, id);
    if (!view) return std::unexpected(view.error());
    if (*view) payouts.push_back(std::move(**view));
  }
  return InstructorStatement{std::move(balance->front()), std::move(*earnings), std::move(payouts)};
}

StoreResult<std::optional<PayoutView>> load_payout(Connection& conn, std::string_view payout_id) {
  // The inner joins need both the document row and the instructor row. The left join on
  // `staff_user` keeps a payout whose issuer is unknown, its name coalesced to empty.
  return conn.query_one(
      "SELECT p.id, d.display_no, p.instructor_id, i.full_name, p.amount_dh, p.method, p.transfer_ref, p.note, "
      "p.created_at, coalesce(u.full_name, ''), p.owed_before_dh, p.owed_after_dh, p.status FROM payout p "
      "JOIN document d ON d.id = p.document_id JOIN instructor i ON i.id = p.instructor_id "
      "LEFT JOIN staff_user u ON u.id = p.created_by WHERE p.id = ?1",
      {payout_id}, [](Row& row) {
        // Fields are read in select order. The owed-before and owed-after figures are the stored
        // ones, not recomputed.
        return PayoutView{row.text(0),     row.text(1),     row.text(2),     row.text(3), row.dirhams(4),
                          row.text(5),     row.opt_text(6), row.opt_text(7), row.text(8), row.text(9),
                          row.dirhams(10), row.dirhams(11), row.text(12)};
      });
}

}  // namespace zuvo::store
