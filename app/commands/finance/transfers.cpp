// Transfers between money accounts and their dated list.
#include "app/commands/finance/registry.h"
#include "core/clock.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

// The two bounds go to the store as text. A store failure becomes a command error, and the list
// comes back in the store's order.
Result<std::vector<store::TransferView>> list_transfers(Work& work, const DateBound& from, const DateBound& to) {
  auto views = store::list_transfers(work.conn(), from.text(), to.text());
  if (!views) return std::unexpected(store_error_to_command_error(views.error()));
  return std::move(*views);
}

Result<store::TransferView> create_transfer(Work& work, const store::TransferIn& input) {
  // The business day is read once, before the write, and handed to the store together with the
  // input.
  const core::CalendarDate today = core::business_today();
  auto id = work.write([&](store::WriteTx& tx) { return store::create_transfer(tx, input, today); });
  if (!id) return std::unexpected(id.error());
  // The write has committed by here, so a failed read-back is answered as an error even though the
  // transfer stands. An id that loads nothing answers not_found.
  auto view = store::load_transfer_view(work.conn(), *id);
  if (!view) return std::unexpected(store_error_to_command_error(view.error()));
  if (!*view) return std::unexpected(not_found_error("لم يُعثر على التحويل."));
  return std::move(**view);
}

}  // namespace

// transfers_list accepts either of two permissions. transfer_create is a write under
// transfers_create, and its refusals are named through finance_error.
std::vector<CommandEntry> transfer_commands() {
  return {
      declare({.name = "transfers_list", .check = Check::either(perm::accounts_view, perm::transfers_create)},
              list_transfers, arg::date_bound("from"), arg::date_bound("to")),
      declare({.name = "transfer_create", .check = Check::write(perm::transfers_create), .errors = finance_error},
              create_transfer, arg::record<store::TransferIn>("input")),
  };
}

}  // namespace zuvo::app
