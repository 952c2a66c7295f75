// Enrolling a student into a class group: the input record, the request built from it, the
// quote priced from what the store reads (group, centre billing setting, fee items), and the
// commit that writes the enrolment with its course or first-month charge, its fee charges, the
// activity row and an optional first payment, inside the caller's write transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/enrollment_quote.h"
#include "core/money.h"
#include "core/sent_choice.h"
#include "store/forward.h"
#include "store/payments/payments.h"
#include "store/store_error.h"

namespace zuvo::store {

struct DiscountIn {
  core::SentChoice<core::DiscountKind> kind;  // anything but percent means a fixed amount
  std::optional<std::string> type_id;         // read only to learn the discount type's scope
  std::int64_t value = 0;                     // basis points or dirhams; below 1 drops the discount
  std::string reason;
};

struct FeeIn {
  std::string fee_item_id;
  std::uint32_t qty = 0;
};

struct FirstPaymentIn {
  core::Dirhams amount;  // below 1: no payment is taken
  core::SentChoice<core::PaymentMethod> method;
  std::optional<std::string> transfer_ref;
};

// The enrolment as the page sends it to both the preview and the commit.
struct EnrollIn {
  std::string student_id;
  std::string group_id;
  // Instalments only when asked for by name; anything else, unknown texts included, is one payment.
  core::SentChoice<core::PlanChoice::Kind> plan;
  std::optional<std::uint32_t> installments_count;  // absent: 3
  std::optional<std::string> first_due_date;        // YYYY-MM-DD; absent: today
  std::optional<DiscountIn> discount;
  std::vector<FeeIn> fee_items;  // absent: none
  std::optional<FirstPaymentIn> first_payment;
};

// Whether the discount was picked from a discount type billed every month.
StoreResult<bool> load_discount_scope(Connection& conn, const EnrollIn& input);

// The request: the due date read (refused with "التاريخ غير صحيح.", field "date"), the plan, the
// discount kept only from a value of 1 up, the fee items in order.
StoreResult<core::EnrollRequest> build_enroll_request(const EnrollIn& input, bool discount_every_month,
                                                      const core::CalendarDate& today);

// load_discount_scope, then build_enroll_request.
StoreResult<core::EnrollRequest> read_enroll_request(Connection& conn, const EnrollIn& input,
                                                     const core::CalendarDate& today);

// Reads the group ("اختر مجموعة." when there is none), the billing setting and the fee items, and
// prices the request; the quote's refusals are Domain errors with their texts ("بند الرسوم غير
// متاح." names the field fee_item_id).
StoreResult<core::EnrollQuote> quote_enrollment(Connection& conn, const core::EnrollRequest& request);

// What the preview shows: the request read and priced. Writes nothing.
StoreResult<core::EnrollQuote> preview_enrollment(Connection& conn, const EnrollIn& input,
                                                  const core::CalendarDate& today);

// The first payment of the input as a payment of the enrolled student; none below 1 dirham.
std::optional<PaymentIn> first_payment_request(const EnrollIn& input);

struct EnrollOutcome {
  std::string enrollment_id;
  std::optional<PaymentOutcome> payment;  // the first payment, when one was taken
};

// Prices the request again and refuses, in this order: a cancelled or completed group, a full
// group, a discount without `approval_id` (which the command obtained from a manager), an unknown
// student, a first payment for another student. Then writes everything in the transaction.
StoreResult<EnrollOutcome> enroll_commit(WriteTx& tx, const core::EnrollRequest& request,
                                         const std::optional<PaymentIn>& first_payment,
                                         const std::optional<std::string>& approval_id);

}  // namespace zuvo::store
