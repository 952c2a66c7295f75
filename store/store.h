// The Store: the one database connection of the process with this device's series and the change
// journal's hybrid clock. It lives inside AppState's `db` lock; holding a `Store&` means holding
// that lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/connection.h"

namespace zuvo::store {

// This installation's device series, copied into every change-journal row.
inline constexpr std::string_view kDeviceSeries = "A";

struct Store {
  std::string device_series = std::string(kDeviceSeries);
  Connection conn;
  std::int64_t hlc_last_ms = 0;
  std::uint32_t hlc_counter = 0;
};

}  // namespace zuvo::store
