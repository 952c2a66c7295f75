// The Store: the one database connection of the process with its WAL checkpointer, this device's
// series and the change journal's hybrid clock. It lives inside AppState's `db` lock; holding a
// `Store&` means holding that lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/connection.h"

namespace zuvo::store {

class WalCheckpointer;
// Stops and deletes a checkpointer; defined beside it, so that this header need not know it.
struct WalCheckpointerDelete {
  void operator()(WalCheckpointer* checkpointer) const;
};
using WalCheckpointerPtr = std::unique_ptr<WalCheckpointer, WalCheckpointerDelete>;

// This installation's device series, copied into every change-journal row.
inline constexpr std::string_view kDeviceSeries = "A";

struct Store {
  std::string device_series = std::string(kDeviceSeries);
  Connection conn;
  std::int64_t hlc_last_ms = 0;
  std::uint32_t hlc_counter = 0;
  // Copies the WAL into the database file off the writer's path (none: the engine's automatic
  // checkpoint). Declared after `conn`, so it is gone, its WAL hook with it, before `conn` closes.
  WalCheckpointerPtr checkpointer;
};

}  // namespace zuvo::store
