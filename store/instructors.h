// The people the centre pays (instructors and staff) as the catalogue lists read them. The pay
// subsystem owns the table's writing and extends this module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace zuvo::store {

struct Instructor {
  std::string id;
  std::string kind;  // "instructor" or "staff"
  std::string full_name;
  std::string phone;  // empty when none is stored
  std::optional<std::string> job_title;
  std::optional<std::string> specialties;
  std::string default_pay_rule;  // the stored JSON text of the pay rule
  std::optional<core::Dirhams> salary_dh;
  std::optional<std::string> salary_start;
  std::string status;
};

// Every person, every kind and status, ordered by full name.
StoreResult<std::vector<Instructor>> list_instructors(Connection& conn);

}  // namespace zuvo::store
