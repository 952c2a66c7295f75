// The monthly charge job: brings every monthly enrolment of a group still running up to date at
// the group's price, one write transaction per month charged, each posted on `today` and rolled
// forward past locked days. Months due while the price is 0 write no charge: after the charges,
// one transaction marks those enrolments billed through them, so no later price reaches back.
// Run at start-up, before a group is completed or cancelled, and for one group before its price
// changes; writes no activity row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/calendar.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// Gives the number of months charged. Stops at the first failure; months committed before it
// stay. The caller has exclusive use of the store and holds no transaction open.
StoreResult<std::uint32_t> generate_monthly_charges(Store& store, const std::optional<std::string>& user_id,
                                                    const core::CalendarDate& today);

// The same for the enrolments of one group.
StoreResult<std::uint32_t> generate_group_monthly_charges(Store& store, const std::optional<std::string>& user_id,
                                                          const std::string& group_id, const core::CalendarDate& today);

}  // namespace zuvo::store
