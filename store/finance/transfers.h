// Transfers between two money accounts: validated, posted as one balanced entry between the two
// accounts' asset codes, recorded append-only, and listed by date.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

struct TransferIn {
  std::string from_account_id;
  std::string to_account_id;
  core::Dirhams amount;
  core::CalendarDate date;
  std::optional<std::string> note;
};

struct TransferView {
  std::string id;
  std::string date;
  std::string from_name;
  std::string to_name;
  std::string by;
  std::optional<std::string> note;
  core::Dirhams amount;
};

// Validates (amount, distinct accounts, date not after today, both accounts found and active,
// the source's funds) and records the transfer; gives the new transfer's id.
StoreResult<std::string> create_transfer(WriteTx& tx, const TransferIn& input, const core::CalendarDate& today);

StoreResult<std::optional<TransferView>> load_transfer_view(Connection& conn, std::string_view id);
// Newest date first, the later-recorded first within a date; at most 2000.
StoreResult<std::vector<TransferView>> list_transfers(Connection& conn, const std::optional<std::string>& from,
                                                      const std::optional<std::string>& to);

}  // namespace zuvo::store
