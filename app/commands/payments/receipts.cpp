// Receipts: one receipt for display and printing, the receipts of a business day and/or a
// student, and the void of a receipt issued in error under a manager's approval.
#include "app/commands/payments/receipt_view.h"
#include "app/commands/payments/registry.h"
#include "app/frame/access.h"
#include "core/clock.h"
#include "store/payments/receipt_void.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

Result<store::ReceiptView> get_receipt(Work& work, const std::string& id) {
  auto view = read_receipt(work.conn(), id, core::business_today());
  if (!view) return std::unexpected(view.error());
  return std::move(*view);
}

// Neither filter is judged: a date in another form, or a student that does not exist, simply
// matches nothing.
Result<std::vector<store::ReceiptView>> list_receipts(Work& work, const std::optional<std::string>& date,
                                                      const std::optional<std::string>& student_id) {
  auto ids = store::list_receipt_ids(work.conn(), date, student_id);
  if (!ids) return std::unexpected(ids.error());
  auto views = read_receipts(work.conn(), *ids, core::business_today());
  if (!views) return std::unexpected(views.error());
  return std::move(*views);
}

Result<store::ReceiptView> void_receipt(Work& work, const std::string& id, const std::optional<ApprovalIn>& approval) {
  const store::ReceiptVoid request{id, approval ? approval->reason : std::string(store::kManagerVoidReason),
                                   *work.approval_id()};
  auto voided = work.write([&](store::WriteTx& tx) { return store::void_receipt(tx, request); });
  if (!voided) return std::unexpected(voided.error());
  return get_receipt(work, id);
}

}  // namespace

std::vector<CommandEntry> receipt_commands() {
  return {
      declare({.name = "receipt_get", .check = Check::read(perm::receipts_view)}, get_receipt, arg::text("id")),
      declare({.name = "receipts_list", .check = Check::read(perm::receipts_view)}, list_receipts,
              arg::optional_text("date"), arg::optional_text("studentId")),
      declare(
          {.name = "receipt_void", .check = Check::approval(perm::receipts_void, "receipt.void", kNeedsApprovalText)},
          void_receipt, arg::text("id"), arg::approval()),
  };
}

}  // namespace zuvo::app
