// Writing a class group as JSON.
#include "app/commands/class_groups/groups_view.h"

#include "app/commands/class_groups/records.h"
#include "app/dispatch/json.h"
#include "app/frame/pay_rule_json.h"
#include "core/pay_rules.h"

namespace zuvo::app {

Json group_json(const store::GroupView& group) {
  Json out = write_record<Json>(group);
  // A stored text that is no valid rule shows as the default rule, as the pay rules read it.
  out["pay_rule"] = group.pay_rule ? pay_rule_to_json(core::normalize_pay_rule(*group.pay_rule)) : Json(nullptr);
  return out;
}

Result<Json> group_detail_json(store::Connection& conn, std::string_view group_id) {
  auto group = store::group_detail(conn, group_id);
  if (!group) return std::unexpected(group.error());
  return group_json(*group);
}

}  // namespace zuvo::app
