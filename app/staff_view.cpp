// Staff rows and the catalogue as JSON, and the staff commands' error conversion.
#include "app/staff_view.h"

namespace zuvo::app {

OrderedJson staff_user_row_json(const store::StaffUserRow& row) {
  OrderedJson out = OrderedJson::object();
  out["id"] = row.id;
  out["full_name"] = row.full_name;
  out["username"] = row.username;
  out["role"] = core::role_key(row.role);
  out["status"] = row.status;
  // When no login is recorded, the key is left out rather than written as null.
  if (row.last_login_at) out["last_login_at"] = *row.last_login_at;
  OrderedJson keys = OrderedJson::array();
  for (std::string_view key : row.permissions) keys.push_back(key);
  out["permissions"] = std::move(keys);
  OrderedJson overrides = OrderedJson::object();
  // Each override becomes a key in an object whose value is true or false.
  for (const auto& [key, granted] : row.overrides) overrides[key] = granted;
  out["overrides"] = std::move(overrides);
  return out;
}

OrderedJson permission_catalog_json(const core::PermissionCatalog& catalog) {
  OrderedJson groups = OrderedJson::array();
  for (const core::PermissionGroup& group : catalog.groups) {
    OrderedJson entries = OrderedJson::array();
    for (const core::PermissionEntry& entry : group.permissions) {
      OrderedJson item = OrderedJson::object();
      item["key"] = entry.key;
      item["label"] = entry.label;
      if (entry.hint) item["hint"] = *entry.hint;
      // A flag is written only when it is true, so the page must treat a missing flag as false.
      if (entry.needs_approval) item["needs_approval"] = true;
      if (entry.manager_only) item["manager_only"] = true;
      entries.push_back(std::move(item));
    }
    OrderedJson out = OrderedJson::object();
    out["key"] = group.key;
    out["label"] = group.label;
    out["permissions"] = std::move(entries);
    groups.push_back(std::move(out));
  }
  OrderedJson roles = OrderedJson::array();
  for (const core::RoleInfo& info : catalog.roles) {
    OrderedJson out = OrderedJson::object();
    out["role"] = core::role_key(info.role);
    out["label"] = info.label;
    out["description"] = info.description;
    OrderedJson grants = OrderedJson::array();
    for (std::string_view key : info.grants) grants.push_back(key);
    out["grants"] = std::move(grants);
    roles.push_back(std::move(out));
  }
  OrderedJson answer = OrderedJson::object();
  answer["groups"] = std::move(groups);
  answer["roles"] = std::move(roles);
  return answer;
}

CommandError staff_error_to_command_error(const store::StoreError& error) {
  CommandError out = store_error_to_command_error(error);
  // Only validation refusals are refined. Every other code comes back exactly as
  // store_error_to_command_error made it.
  if (out.code != ErrorCode::validation) return out;
  // Each pair links a phrase that can appear in the Arabic message to the input field the page
  // should mark.
  static constexpr std::pair<std::string_view, std::string_view> kFieldByWords[] = {
      {"كلمة المرور", "password"},
      {"اسم المستخدم", "username"},
      {"الاسم الكامل", "full_name"},
      {"مدير نظام", "role"},
  };
  // The first phrase found, in table order, names the field. A message with both the first and the
  // second phrase marks "password". When no phrase matches, the field is left as the conversion
  // set it.
  for (const auto& [words, field] : kFieldByWords) {
    if (out.message_ar.find(words) != std::string::npos) {
      out.field = std::string(field);
      break;
    }
  }
  // This check runs apart from the field match. A validation message containing this phrase turns
  // into not_found and keeps any field set above.
  if (out.message_ar.find("لم يُعثر") != std::string::npos) out.code = ErrorCode::not_found;
  return out;
}

}  // namespace zuvo::app
