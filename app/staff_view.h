// The JSON forms of the staff records the page receives (an account row, the permission
// catalogue) and the refusal conversion of the staff commands, which names the input to mark.
#pragma once

#include "app/call.h"
#include "app/command_error.h"
#include "core/permissions.h"
#include "store/staff.h"

namespace zuvo::app {

// {id, full_name, username, role, status, last_login_at (only when set), permissions, overrides}.
OrderedJson staff_user_row_json(const store::StaffUserRow& row);
// {groups: [{key, label, permissions: [{key, label, hint?, needs_approval?, manager_only?}]}],
//  roles: [{role, label, description, grants}]}: false flags and absent hints are left out.
OrderedJson permission_catalog_json(const core::PermissionCatalog& catalog);
// store_error_to_command_error, then for validation a field taken from the message (password,
// username, full_name, role) and not_found for "not found" messages.
CommandError staff_error_to_command_error(const store::StoreError& error);

}  // namespace zuvo::app
