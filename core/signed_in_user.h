// The signed-in staff account as the commands see it: re-read from the database on every command,
// so its role and permissions are always those of the stored account.
#pragma once

#include <string>

#include "core/permissions.h"

namespace zuvo::core {

struct SignedInUser {
  std::string id;
  std::string full_name;
  std::string username;  // as stored, not as typed
  Role role = Role::receptionist;
  PermissionSet permissions;  // effective set of the role and its overrides

  // A manager passes every check; others hold the key in their set.
  bool holds(std::string_view key) const { return role == Role::manager || permissions.contains(key); }
};

}  // namespace zuvo::core
