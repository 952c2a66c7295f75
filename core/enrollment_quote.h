// Pricing an enrolment: from the request (plan, discount, fee items, first due date) and the facts
// read about the group and the fee items, the quote with its price, discount and fee lines, the
// course's instalment plan and the dues shown to the user. Pure: the store reads the facts.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/calendar.h"
#include "core/group_rules.h"
#include "core/installment_plan.h"
#include "core/money.h"

namespace zuvo::core {

// How a discount is given: a percentage in basis points, or a fixed amount in dirhams.
enum class DiscountKind { percent, fixed };
// "percent" or "fixed"; parsing takes exactly these.
std::string_view enum_text(DiscountKind kind);
bool parse_enum(std::string_view text, DiscountKind& out);

// A discount asked for: a percentage or a fixed amount, with the reason as typed.
struct RequestedDiscount {
  std::variant<BasisPoints, Dirhams> value;
  std::string reason;
};

struct FeeRequest {
  std::string fee_item_id;
  std::uint32_t qty = 0;
};

// An enrolment request as the quote and the commit read it.
struct EnrollRequest {
  std::string student_id;
  std::string group_id;
  std::vector<FeeRequest> fee_items;          // in the order wanted
  std::optional<RequestedDiscount> discount;  // only a value of at least 1 is kept
  PlanChoice plan;
  CalendarDate first_due_date;
  CalendarDate today;
  bool discount_every_month = false;  // the discount's type has the scope every_month
};

// The group as the quote reads it.
struct GroupQuoteRow {
  std::string id;
  std::string course_name;
  std::string group_name;
  PricingType pricing_type = PricingType::fixed;
  Dirhams price_dh;
  std::int64_t capacity = 0;
  std::int64_t enrolled = 0;  // active and frozen enrolments
  std::string start_date;
  GroupStatus status = GroupStatus::open;
};

struct FeeItemPrice {
  std::string name;
  Dirhams default_price_dh;
};

// What the store read for a quote.
struct QuoteFacts {
  GroupQuoteRow group;
  bool prorate_first_month = false;  // the centre's billing setting
  // One per requested fee item, in request order; none when the item is unknown or not offered.
  std::vector<std::optional<FeeItemPrice>> fees;
};

using Pricing = PricingType;

enum class QuoteLineKind { price, discount, fee };
// "price", "discount", "fee".
std::string_view quote_line_kind_text(QuoteLineKind kind);
inline std::string_view enum_text(QuoteLineKind kind) { return quote_line_kind_text(kind); }

struct QuoteLine {
  std::string label;
  QuoteLineKind kind = QuoteLineKind::price;
  Dirhams amount_dh;  // negative for the discount line
};

// One requested fee item, charged on its own at the commit.
struct FeeCharge {
  std::string fee_item_id;
  std::string name;  // without the quantity
  Dirhams amount_dh;
};

struct EnrollQuote {
  Pricing pricing = Pricing::fixed;
  Dirhams list_price_dh;
  Dirhams gross_dh;  // the course amount before discount (the prorated first month for a monthly group)
  Dirhams discount_dh;
  Dirhams net_dh;
  std::vector<QuoteLine> lines;
  std::vector<FeeCharge> fee_charges;
  std::vector<PlannedInstallment> course_installments;  // the plan of net_dh alone
  std::vector<PlannedInstallment> installments;         // the dues shown: the fee total joins the first
  Dirhams total_dh;
  std::optional<std::uint8_t> billing_day;  // monthly groups: the first due day, at most 28
  bool has_discount = false;
  bool group_full = false;
  GroupQuoteRow group;
};

// Prices the request; refusals in the order they are met: a negative price (bad_plan), the
// discount (bad_discount, discount_above_price), each fee item (fee_unavailable, overflow), the
// totals (overflow), then the plan (bad_plan, too_small) and the fees joining the first due.
std::expected<EnrollQuote, QuoteError> quote_enrollment(const EnrollRequest& request, const QuoteFacts& facts);

}  // namespace zuvo::core
