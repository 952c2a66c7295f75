// Taking a payment: the preview of how an amount would be spread over the student's open dues,
// and the payment itself, answered with its receipt.
#include "app/commands/payments/receipt_view.h"
#include "app/commands/payments/registry.h"
#include "core/clock.h"

namespace zuvo::app {

namespace {

namespace perm = core::perm;

// The preview's amount: a whole number from 0 up; a negative one is refused by the bridge.
constexpr arg::Arg<std::uint64_t> kPreviewAmount{"amount"};

Result<store::PaymentPreview> preview_payment(Work& work, const std::string& student_id, const std::uint64_t& amount) {
  if (amount > static_cast<std::uint64_t>(core::kAmountLimit)) {
    return std::unexpected(validation_error(std::string(core::kInvalidAmountMessage), "amount"));
  }
  auto preview = store::preview_payment(work.conn(), student_id, core::Dirhams(static_cast<std::int64_t>(amount)),
                                        core::business_today());
  if (!preview) return std::unexpected(preview.error());
  return std::move(*preview);
}

Result<store::ReceiptView> take_payment(Work& work, const store::PaymentIn& input) {
  auto paid = work.write([&](store::WriteTx& tx) { return store::commit_payment(tx, input); });
  if (!paid) return std::unexpected(paid.error());
  auto receipt = read_receipt(work.conn(), paid->payment_id, core::business_today());
  if (!receipt) return std::unexpected(receipt.error());
  return std::move(*receipt);
}

}  // namespace

std::vector<CommandEntry> payment_commands() {
  return {
      declare({.name = "payment_preview", .check = Check::read(perm::payments_take)}, preview_payment,
              arg::text("studentId"), kPreviewAmount),
      declare({.name = "payment_commit", .check = Check::write(perm::payments_take)}, take_payment,
              arg::record<store::PaymentIn>("input")),
  };
}

}  // namespace zuvo::app
