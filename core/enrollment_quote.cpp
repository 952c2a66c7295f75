// The enrolment quote: price, discount, fee lines, totals and the instalment plan.
#include "core/enrollment_quote.h"

#include <algorithm>

#include "core/billing_text.h"
#include "core/sent_choice.h"

namespace zuvo::core {
namespace {

constexpr std::uint8_t kLastBillingDay = 28;  // later days do not exist in every month

std::unexpected<QuoteError> refuse(QuoteError::Kind kind) { return std::unexpected(QuoteError{kind}); }

// A missing discount counts as zero. A percentage must lie between 0 and kWholePercent and is
// taken of the gross; a fixed amount must lie between 0 and the gross, so a fixed 600 on a gross
// of 500 is refused as discount_above_price.
std::expected<Dirhams, QuoteError> discount_amount(const std::optional<RequestedDiscount>& discount, Dirhams gross) {
  if (!discount) return kZeroDirhams;
  if (const BasisPoints* rate = std::get_if<BasisPoints>(&discount->value)) {
    if (*rate > kWholePercent || rate->value() < 0) return refuse(QuoteError::Kind::bad_discount);
    auto amount = percent_of(gross, *rate);
    if (!amount) return refuse(QuoteError::Kind::money_overflow);
    return *amount;
  }
  const Dirhams fixed = std::get<Dirhams>(discount->value);
  if (fixed.is_negative()) return refuse(QuoteError::Kind::bad_discount);
  if (fixed > gross) return refuse(QuoteError::Kind::discount_above_price);
  return fixed;
}

// Adds the fee lines and charges in request order; gives the fee total.
std::expected<Dirhams, QuoteError> add_fees(const EnrollRequest& request, const QuoteFacts& facts, EnrollQuote& quote) {
  MoneySum total;
  for (std::size_t i = 0; i < request.fee_items.size(); ++i) {
    const FeeRequest& wanted = request.fee_items[i];
    // facts.fees is matched to request.fee_items by position; a shorter list or a none entry
    // refuses the whole quote.
    if (i >= facts.fees.size() || !facts.fees[i]) return refuse(QuoteError::Kind::fee_unavailable);
    const FeeItemPrice& fee = *facts.fees[i];
    // Example: a default price of 25 at quantity 3 gives a line of 75; a quantity of 0 still adds
    // a line of 0.
    auto amount = checked_mul(fee.default_price_dh, wanted.qty);
    if (!amount) return refuse(QuoteError::Kind::money_overflow);
    // The quote line's label includes the quantity, while the fee charge keeps the bare name
    // because it is charged on its own.
    quote.lines.push_back(QuoteLine{fee_line_label(fee.name, wanted.qty), QuoteLineKind::fee, *amount});
    quote.fee_charges.push_back(FeeCharge{wanted.fee_item_id, fee.name, *amount});
    total.add(*amount);
  }
  auto fee_total = total.total();
  if (!fee_total) return refuse(QuoteError::Kind::money_overflow);
  return *fee_total;
}

// The course plan and the dues shown, where the fee total joins the first instalment.
std::expected<void, QuoteError> plan_dues(const EnrollRequest& request, Dirhams fee_total, EnrollQuote& quote) {
  // When nothing is owed for the course (a zero price or a full discount), no course plan is
  // built, and a positive fee total becomes the only due, on the first due date.
  if (!quote.net_dh.is_positive()) {
    if (fee_total.is_positive()) quote.installments.push_back({request.first_due_date, 1, fee_total});
    return {};
  }
  // Monthly groups ignore the plan asked for and always take the full plan.
  const PlanChoice plan = quote.pricing == Pricing::monthly ? PlanChoice::full() : request.plan;
  auto course = build_installment_plan(quote.net_dh, plan, request.first_due_date);
  if (!course) return std::unexpected(course.error());
  quote.course_installments = std::move(*course);
  quote.installments = quote.course_installments;
  // Example: with a first course instalment of 300 and fees of 50, the first due shown is 350,
  // while course_installments keeps 300.
  if (fee_total.is_positive()) {
    auto first = checked_add(quote.installments.front().amount_dh, fee_total);
    if (!first) return refuse(QuoteError::Kind::money_overflow);
    quote.installments.front().amount_dh = *first;
  }
  return {};
}

// One table serves both enum_text and parse_enum, so the two directions stay in step.
constexpr ChoiceText<DiscountKind> kDiscountKinds[] = {{DiscountKind::percent, "percent"},
                                                       {DiscountKind::fixed, "fixed"}};
}  // namespace

std::string_view enum_text(DiscountKind kind) { return text_in(kDiscountKinds, kind); }
bool parse_enum(std::string_view text, DiscountKind& out) { return parse_in(kDiscountKinds, text, out); }

std::string_view quote_line_kind_text(QuoteLineKind kind) {
  switch (kind) {
    case QuoteLineKind::price: return "price";
    case QuoteLineKind::discount: return "discount";
    case QuoteLineKind::fee: return "fee";
  }
  // Reached only for a value outside the three enumerators.
  return "price";
}

std::expected<EnrollQuote, QuoteError> quote_enrollment(const EnrollRequest& request, const QuoteFacts& facts) {
  EnrollQuote quote;
  quote.group = facts.group;
  quote.pricing = facts.group.pricing_type;
  quote.list_price_dh = facts.group.price_dh;
  // For a monthly group the gross comes from prorate_first_month, given the first due date and the
  // centre's setting; other groups take the list price as it is.
  quote.gross_dh = quote.pricing == Pricing::monthly
                       ? prorate_first_month(facts.group.price_dh, request.first_due_date, facts.prorate_first_month)
                       : facts.group.price_dh;
  // This is checked before the discount because the discount rules are measured against the gross.
  if (quote.gross_dh.is_negative()) return refuse(QuoteError::Kind::bad_plan);

  auto discount = discount_amount(request.discount, quote.gross_dh);
  if (!discount) return std::unexpected(discount.error());
  quote.discount_dh = *discount;
  quote.net_dh = Dirhams(quote.gross_dh.value() - discount->value());  // 0 <= discount <= gross
  // Only a positive discount adds a discount line; a discount of 0 leaves only the price and fee
  // lines.
  quote.has_discount = discount->is_positive();

  quote.lines.push_back(
      QuoteLine{course_label(facts.group.course_name, facts.group.group_name), QuoteLineKind::price, quote.gross_dh});
  if (quote.has_discount) {
    quote.lines.push_back(
        QuoteLine{discount_line_label(request.discount->reason), QuoteLineKind::discount, Dirhams(-discount->value())});
  }

  auto fee_total = add_fees(request, facts, quote);
  if (!fee_total) return std::unexpected(fee_total.error());
  // total_dh is the net course amount plus every fee, before the plan splits it into dues.
  auto total = checked_add(quote.net_dh, *fee_total);
  if (!total) return refuse(QuoteError::Kind::money_overflow);
  quote.total_dh = *total;

  if (auto planned = plan_dues(request, *fee_total, quote); !planned) return std::unexpected(planned.error());

  // Example: a first due on the 31st gives billing day 28; fixed-price groups leave billing_day
  // empty.
  if (quote.pricing == Pricing::monthly) quote.billing_day = std::min(request.first_due_date.day, kLastBillingDay);
  // A full group is flagged but not refused; a capacity of 0 reads as full whenever enrolled is 0
  // or more.
  quote.group_full = facts.group.enrolled >= facts.group.capacity;
  return quote;
}

}  // namespace zuvo::core
