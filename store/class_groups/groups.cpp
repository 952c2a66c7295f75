// Reading groups into their one view.
#include "store/class_groups/groups.h"

#include <utility>

#include "core/text.h"
#include "store/connection.h"

namespace zuvo::store {

// Trimming only decides whether the column counts as empty; a kept column is returned untrimmed.
// For example, " null " and "   " give none, while "NULL" is kept because the comparison is
// case-sensitive.
std::optional<std::string> own_pay_rule_text(const std::optional<std::string>& column) {
  if (!column) return std::nullopt;
  const std::string_view trimmed = core::trim(*column);
  if (trimmed.empty() || trimmed == "null") return std::nullopt;
  return *column;
}

StoreResult<std::optional<std::string>> load_own_pay_rule(Connection& conn, std::string_view group_id) {
  auto column = conn.query_one("SELECT pay_rule FROM class_group WHERE id = ?1", {group_id},
                               [](Row& row) { return row.opt_text(0); });
  if (!column) return std::unexpected(column.error());
  return *column ? own_pay_rule_text(**column) : std::nullopt;
}

StoreResult<GroupView> group_detail(Connection& conn, std::string_view group_id) {
  auto found = conn.query_one(
      "SELECT g.id, g.course_id, c.name, g.name, g.pricing_type, g.price_dh, g.capacity, "
      "(SELECT count(*) FROM enrollment e WHERE e.group_id = g.id AND e.status IN ('active','frozen')), "
      "g.start_date, g.end_date, g.status, coalesce(g.instructor_id, ''), coalesce(i.full_name, ''), g.pay_rule "
      "FROM class_group g JOIN course c ON c.id = g.course_id LEFT JOIN instructor i ON i.id = g.instructor_id "
      "WHERE g.id = ?1",
      {group_id}, [](Row& row) {
        GroupView view;
        view.id = row.text(0);
        view.course_id = row.text(1);
        view.course_name = row.text(2);
        view.name = row.text(3);
        view.pricing_type = row.text(4);
        view.price = row.dirhams(5);
        view.capacity = row.i64(6);
        view.enrolled = row.i64(7);
        view.start_date = row.text(8);
        view.end_date = row.opt_text(9);
        view.status = row.text(10);
        view.instructor_id = row.text(11);
        view.instructor_name = row.text(12);
        // Column 13 passes through the same filter as load_own_pay_rule, so the detail view and
        // the save's change check treat blank or "null" texts alike.
        view.pay_rule = own_pay_rule_text(row.opt_text(13));
        return view;
      });
  if (!found) return std::unexpected(found.error());
  if (!*found) {
    // A missing group is reported as a storage-level binding error, not as a domain refusal with a
    // field.
    return std::unexpected(
        StoreError::sqlite(binding_error("no class group with its course for id " + std::string(group_id))));
  }
  auto slots = conn.query(
      "SELECT weekday, start_time, end_time, coalesce(room_id, '') FROM schedule_slot WHERE group_id = ?1 "
      "ORDER BY weekday, start_time",
      {group_id}, [](Row& row) {
        // GroupSlotView's members are declared end, room_id, start, weekday, so columns 2, 3, 1, 0
        // fill them by position.
        return GroupSlotView{row.text(2), row.text(3), row.text(1), row.i64(0)};
      });
  if (!slots) return std::unexpected(slots.error());
  GroupView view = std::move(**found);
  view.slots = std::move(*slots);
  return view;
}

// ?1 is bound once and used twice. When status is none it binds NULL, the first arm holds, and
// every group matches. Each id is then read again through group_detail, which costs two more
// queries per group.
StoreResult<std::vector<GroupView>> list_groups(Connection& conn, const std::optional<std::string>& status) {
  auto ids = conn.query_text_list("SELECT id FROM class_group WHERE ?1 IS NULL OR status = ?1 ORDER BY start_date DESC",
                                  {status});
  if (!ids) return std::unexpected(ids.error());
  std::vector<GroupView> groups;
  groups.reserve(ids->size());
  for (const std::string& id : *ids) {
    auto view = group_detail(conn, id);
    // The first group that fails its detail read ends the whole list. This includes a group whose
    // course row is missing, which the id query alone does not exclude.
    if (!view) return std::unexpected(view.error());
    groups.push_back(std::move(*view));
  }
  return groups;
}

}  // namespace zuvo::store
