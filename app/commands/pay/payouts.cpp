// Paying a person what is owed, and reading a payout voucher back.
#include "app/commands/pay/registry.h"
#include "core/clock.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

constexpr std::string_view kPayoutNotFound = "لم يُعثر على سند الصرف.";

// Both pay and payout_get use this. A store failure becomes a command error, and an id that loads
// no payout answers not_found with kPayoutNotFound.
Result<store::PayoutView> voucher(store::Connection& conn, std::string_view id) {
  auto view = store::load_payout(conn, id);
  if (!view) return std::unexpected(store_error_to_command_error(view.error()));
  if (!*view) return std::unexpected(not_found_error(std::string(kPayoutNotFound)));
  return std::move(**view);
}

Result<store::PayoutView> pay(Work& work, const store::PayoutIn& input) {
  // The payout is prepared outside the write, with the signed-in user and the business day. The
  // prepared request carries the payout id that the voucher is read back by.
  auto request = store::prepare_payout(work.conn(), input, work.signed_in().id, core::business_today());
  if (!request) return std::unexpected(request.error());
  auto paid = work.write([&](store::WriteTx& tx) { return store::create_payout(tx, *request); });
  if (!paid) return std::unexpected(paid.error());
  return voucher(work.conn(), request->payout_id);
}

Result<store::PayoutView> get_voucher(Work& work, const std::string& id) { return voucher(work.conn(), id); }

}  // namespace

// payout_get accepts either pay_view or pay_payout, so a user who may pay can read a voucher back
// without the view permission.
std::vector<CommandEntry> payout_commands() {
  return {
      declare({.name = "payout_create", .check = Check::write(perm::pay_payout)}, pay,
              arg::record<store::PayoutIn>("input")),
      declare({.name = "payout_get", .check = Check::either(perm::pay_view, perm::pay_payout)}, get_voucher,
              arg::text("id")),
  };
}

}  // namespace zuvo::app
