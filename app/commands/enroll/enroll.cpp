// Enrolling a student: the quote shown before the enrolment (price, discount and fee lines, the
// dues, the first month of a monthly group) and the enrolment itself, whose discount needs a
// manager's approval and whose first payment is answered with its receipt.
#include "app/commands/enroll/registry.h"
#include "app/commands/payments/receipt_view.h"
#include "app/frame/access.h"
#include "core/clock.h"

namespace zuvo::app {
namespace {

namespace perm = core::perm;

constexpr std::string_view kDiscountApprovalAction = "discount.grant";

// A monthly group's month: the first month is the first due (the centre may prorate it).
std::optional<MonthlyQuote> monthly_quote(const core::EnrollQuote& quote) {
  if (quote.pricing != core::Pricing::monthly) return std::nullopt;
  const core::Dirhams first_month =
      quote.installments.empty() ? core::kZeroDirhams : quote.installments.front().amount_dh;
  return MonthlyQuote{quote.billing_day.value_or(0), quote.list_price_dh, first_month};
}

// The page asks for a manager's approval only where the commit would take one: a discount asked
// by someone who may grant it but is not a manager.
bool approval_needed(const core::EnrollQuote& quote, const core::SignedInUser& user) {
  return quote.has_discount && user.role != core::Role::manager && user.permissions.contains(perm::enroll_discount);
}

Result<EnrollPreview> preview_enrollment(Work& work, const store::EnrollIn& input) {
  auto quote = store::preview_enrollment(work.conn(), input, core::business_today());
  if (!quote) return std::unexpected(quote.error());
  std::optional<MonthlyQuote> monthly = monthly_quote(*quote);
  const bool needs_approval = approval_needed(*quote, work.signed_in());
  return EnrollPreview{std::move(*quote), monthly, needs_approval};
}

// The approval of a discount, asked only when the request carries one; a manager acting alone
// gets an approval row in his own name.
Result<std::optional<std::string>> approve_discount(Work& work, const core::EnrollRequest& request,
                                                    const std::optional<ApprovalIn>& approval) {
  if (!request.discount) return std::optional<std::string>{};
  auto approved =
      authorize_with_approval(work.store(), work.signed_in(), perm::enroll_discount, approval, kDiscountApprovalAction);
  if (!approved) return std::unexpected(approved.error());
  return std::move(*approved);
}

Result<Enrolled> commit_enrollment(Work& work, const store::EnrollIn& input,
                                   const std::optional<ApprovalIn>& approval) {
  auto request = store::read_enroll_request(work.conn(), input, core::business_today());
  if (!request) return std::unexpected(request.error());
  auto approval_id = approve_discount(work, *request, approval);
  if (!approval_id) return std::unexpected(approval_id.error());
  const std::optional<store::PaymentIn> first_payment = store::first_payment_request(input);
  auto enrolled =
      work.write([&](store::WriteTx& tx) { return store::enroll_commit(tx, *request, first_payment, *approval_id); });
  if (!enrolled) return std::unexpected(enrolled.error());
  Enrolled answer{{enrolled->enrollment_id}, std::nullopt};
  if (enrolled->payment) {
    auto receipt = read_receipt(work.conn(), enrolled->payment->payment_id, core::business_today());
    if (!receipt) return std::unexpected(receipt.error());
    answer.receipt = std::move(*receipt);
  }
  return answer;
}

}  // namespace

std::vector<CommandEntry> enrollment_commands() {
  return {
      declare({.name = "enroll_preview", .check = Check::read(perm::enroll_create)}, preview_enrollment,
              arg::record<store::EnrollIn>("input")),
      declare({.name = "enroll_commit", .check = Check::write(perm::enroll_create)}, commit_enrollment,
              arg::record<store::EnrollIn>("input"), arg::approval()),
  };
}

}  // namespace zuvo::app
