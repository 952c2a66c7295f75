// A class group as its commands answer it.
#include "app/commands/class_groups/groups_view.h"

#include <utility>

#include "core/pay_rules.h"

namespace zuvo::app {

GroupDetail group_detail(store::GroupView group) {
  GroupDetail out{std::move(group)};
  // Only a stored rule text is normalized into rule; a group without one keeps rule empty.
  if (out.pay_rule) out.rule = core::normalize_pay_rule(*out.pay_rule);
  return out;
}

Result<GroupDetail> load_group_detail(store::Connection& conn, std::string_view group_id) {
  auto group = store::group_detail(conn, group_id);
  // Any failure to read the group is passed on unchanged.
  if (!group) return std::unexpected(group.error());
  return group_detail(std::move(*group));
}

}  // namespace zuvo::app
