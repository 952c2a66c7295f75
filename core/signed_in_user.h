// The signed-in staff account as the commands see it.
#pragma once

#include <set>
#include <string>

namespace zuvo::core {

struct SignedInUser {
  std::string id;
  std::string full_name;
  std::string username;
  std::string role;
  std::set<std::string> permissions;  // held permission keys
};

}  // namespace zuvo::core
