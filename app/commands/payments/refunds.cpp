// Paying a student's advance credit back, always under a manager's approval, answered with the
// refund voucher the page prints.
#include "app/commands/payments/registry.h"
#include "app/frame/access.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

Result<store::CreditRefundOutcome> refund_credit(Work& work, const store::CreditRefundIn& input,
                                                 const std::optional<ApprovalIn>&) {
  auto refunded =
      work.write([&](store::WriteTx& tx) { return store::refund_student_credit(tx, *work.approval_id(), input); });
  if (!refunded) return std::unexpected(refunded.error());
  return std::move(*refunded);
}

}  // namespace

std::vector<CommandEntry> credit_refund_commands() {
  return {
      declare(
          {.name = "credit_refund", .check = Check::approval(perm::credit_refund, "credit.refund", kNeedsApprovalText)},
          refund_credit, arg::record<store::CreditRefundIn>("input"), arg::approval()),
  };
}

}  // namespace zuvo::app
