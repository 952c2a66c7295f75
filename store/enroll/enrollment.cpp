// The enrolment request, its quote and its commit.
#include "store/enroll/enrollment.h"

#include "core/billing.h"
#include "core/billing_text.h"
#include "core/ids.h"
#include "core/monthly_billing.h"
#include "core/text.h"
#include "store/activity_log.h"
#include "store/catalog/center.h"
#include "store/connection.h"
#include "store/dates.h"
#include "store/enroll/charges.h"
#include "store/journal_fields.h"
#include "store/ledger.h"
#include "store/store.h"
#include "store/students/students.h"
#include "store/write_tx.h"

namespace zuvo::store {
namespace {

// Used when equal instalments are chosen without a count.
constexpr std::uint32_t kDefaultInstallments = 3;

// Only an unavailable fee is tied to a form field (fee_item_id); every other refusal is a plain
// domain error.
StoreError quote_refusal(const core::QuoteError& error) {
  if (error.kind == core::QuoteError::Kind::fee_unavailable) return field_error(error.text(), "fee_item_id");
  return domain_error(error.text());
}

StoreResult<std::optional<core::GroupQuoteRow>> load_group_quote_row(Connection& conn, std::string_view group_id) {
  // The seventh column counts active and frozen enrolments as places taken; enrolments in other
  // statuses do not count.
  return conn.query_one(
      "SELECT g.id, c.name, g.name, g.pricing_type, g.price_dh, g.capacity, (SELECT count(*) FROM enrollment e "
      "WHERE e.group_id = g.id AND e.status IN ('active','frozen')), g.start_date, g.status FROM class_group g "
      "JOIN course c ON c.id = g.course_id WHERE g.id = ?1",
      {group_id}, [](Row& row) {
        // The stored texts are held to their lists by the schema; any other would be a group that
        // meets and is priced as a whole course, as it always was.
        return core::GroupQuoteRow{row.text(0),
                                   row.text(1),
                                   row.text(2),
                                   core::parse_pricing_type(row.text(3)).value_or(core::PricingType::fixed),
                                   row.dirhams(4),
                                   row.i64(5),
                                   row.i64(6),
                                   row.text(7),
                                   core::parse_group_status(row.text(8)).value_or(core::GroupStatus::open)};
      });
}

// One price per requested fee item, none for an item unknown or no longer offered.
StoreResult<std::vector<std::optional<core::FeeItemPrice>>> load_fee_prices(Connection& conn,
                                                                            const core::EnrollRequest& request) {
  // One slot per requested fee item, in request order, so each price lines up with its request; an
  // unknown or inactive item leaves its slot empty.
  std::vector<std::optional<core::FeeItemPrice>> prices;
  for (const core::FeeRequest& fee : request.fee_items) {
    auto price = conn.query_one("SELECT name, default_price_dh FROM fee_item WHERE id = ?1 AND active = 1",
                                {fee.fee_item_id}, [](Row& row) {
                                  return core::FeeItemPrice{row.text(0), row.dirhams(1)};
                                });
    if (!price) return std::unexpected(price.error());
    prices.push_back(std::move(*price));
  }
  return prices;
}

// The checks run in this order and the first one that fails is the refusal: group cancelled or
// completed, group full, discount without approval, student not found, first payment for another
// student.
StoreResult<void> refuse_what_may_not_be_enrolled(Connection& conn, const core::EnrollRequest& request,
                                                  const core::EnrollQuote& quote,
                                                  const std::optional<PaymentIn>& first_payment,
                                                  const std::optional<std::string>& approval_id) {
  if (quote.group.status == core::GroupStatus::cancelled || quote.group.status == core::GroupStatus::completed) {
    return std::unexpected(domain_error("المجموعة ملغاة أو منتهية؛ لا تقبل تسجيلات جديدة."));
  }
  if (quote.group_full) return std::unexpected(domain_error("المجموعة ممتلئة. يمكنك إضافة الطالب إلى قائمة الانتظار."));
  // Any positive discount needs an approval id, whatever its size.
  if (quote.discount_dh.is_positive() && !approval_id)
    return std::unexpected(domain_error("الخصم يحتاج موافقة المدير."));
  auto student = get_student(conn, request.student_id);
  if (!student) return std::unexpected(student.error());
  if (!*student) return std::unexpected(domain_error("لم يُعثر على الطالب."));
  if (first_payment && first_payment->student_id != request.student_id) {
    return std::unexpected(domain_error("الدفعة الأولى يجب أن تكون للطالب نفسه الذي يُسجَّل."));
  }
  return {};
}

// The discount repeated on every later month: only an approved discount picked from an
// every-month type on a monthly group; otherwise later months are billed in full.
struct MonthlyDiscount {
  // When the discount repeats, exactly one of bp and dh is set, following the requested value's
  // kind; when it does not repeat, all four fields are none.
  std::optional<core::BasisPoints> bp;
  std::optional<core::Dirhams> dh;
  std::optional<std::string> reason;
  std::optional<std::string> approval_id;
};

MonthlyDiscount monthly_discount_of(const core::EnrollRequest& request, const core::EnrollQuote& quote,
                                    const std::optional<std::string>& approval_id) {
  // All four must hold: a discount was asked for, it came out above zero, the group bills monthly,
  // and the discount's type repeats every month.
  if (!request.discount || !quote.discount_dh.is_positive() || quote.pricing != core::Pricing::monthly ||
      !request.discount_every_month) {
    return {};
  }
  MonthlyDiscount discount{.reason = request.discount->reason, .approval_id = approval_id};
  // A percentage repeats as a percentage, and a fixed amount repeats as that amount.
  if (const auto* bp = std::get_if<core::BasisPoints>(&request.discount->value)) {
    discount.bp = *bp;
  } else {
    discount.dh = std::get<core::Dirhams>(request.discount->value);
  }
  return discount;
}

StoreResult<void> insert_enrollment(WriteTx& tx, const std::string& id, const core::EnrollRequest& request,
                                    const core::EnrollQuote& quote, const MonthlyDiscount& discount) {
  std::optional<std::int64_t> billing_day;
  if (quote.billing_day) billing_day = *quote.billing_day;
  // A monthly enrolment's first month is billed here, also when it costs nothing and writes no
  // charge; the monthly job starts after it.
  std::optional<std::string> billed_through_month;
  // For monthly pricing this is the YYYY-MM of the first due date; for other pricing it stays
  // null.
  if (quote.pricing == core::Pricing::monthly) billed_through_month = core::period_month_text(request.first_due_date);
  // The enrolment row and its change journal; the journal records the group and the monthly
  // discount.
  auto inserted = exec_journaled(
      tx,
      "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, enrolled_on, billing_day, "
      "monthly_discount_bp, monthly_discount_dh, monthly_discount_reason, monthly_discount_approval_id, created_at, "
      "billed_through_month) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)",
      {id, request.student_id, request.group_id, core::pricing_type_text(quote.group.pricing_type), quote.list_price_dh,
       core::format_date(request.first_due_date), billing_day, discount.bp, discount.dh, discount.reason,
       discount.approval_id, tx.now_text(), billed_through_month},
      "enrollment", id, JournalOp::Insert,
      Fields{
          {"group_id", request.group_id}, {"monthly_discount_bp", discount.bp}, {"monthly_discount_dh", discount.dh}});
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

// The whole course (fixed price) or the first month (monthly group); nothing for a free group.
StoreResult<void> charge_course(WriteTx& tx, const std::string& enrollment_id, const core::EnrollRequest& request,
                                const core::EnrollQuote& quote, const std::optional<std::string>& approval_id,
                                const core::CalendarDate& day) {
  // A group with gross 0 writes no charge, because the ledger refuses a charge whose gross is 0.
  if (!quote.gross_dh.is_positive()) return {};
  // Decides the charge kind, label and period month: one month for a monthly group, the whole
  // course otherwise.
  const bool monthly = quote.pricing == core::Pricing::monthly;
  const std::string label = core::course_label(quote.group.course_name, quote.group.group_name);
  NewCharge charge{
      .student_id = request.student_id,
      .enrollment_id = enrollment_id,
      .group_id = request.group_id,
      .kind = monthly ? core::ChargeKind::monthly : core::ChargeKind::course,
      .label = monthly ? core::monthly_charge_label(label, request.first_due_date) : label,
      .gross_dh = quote.gross_dh,
      .discount_dh = quote.discount_dh,
      .discount_reason = request.discount ? std::optional(request.discount->reason) : std::nullopt,
      .approval_id = approval_id,
      .period_month = monthly ? std::optional(core::period_month_text(request.first_due_date)) : std::nullopt,
      .fee_item_id = std::nullopt,
      .installments = quote.course_installments,
      .posting_date = day};
  auto posted = post_charge(tx, charge);
  if (!posted) return std::unexpected(posted.error());
  return {};
}

// Each fee item on its own charge, due on the first due date. A fee of 0 (a quantity of 0 or a
// free item) is shown by the quote but owes nothing, so it writes no charge.
StoreResult<void> charge_fees(WriteTx& tx, const std::string& enrollment_id, const core::EnrollRequest& request,
                              const core::EnrollQuote& quote, const core::CalendarDate& day) {
  for (const core::FeeCharge& fee : quote.fee_charges) {
    // A fee item of zero is skipped but still appears in the quote.
    if (!fee.amount_dh.is_positive()) continue;
    NewCharge charge{.student_id = request.student_id,
                     .enrollment_id = enrollment_id,
                     .group_id = request.group_id,
                     .kind = core::ChargeKind::fee_item,
                     .label = fee.name,
                     .gross_dh = fee.amount_dh,
                     .discount_dh = core::kZeroDirhams,
                     .fee_item_id = fee.fee_item_id,
                     .installments = {core::PlannedInstallment{request.first_due_date, 1, fee.amount_dh}},
                     .posting_date = day};
    if (auto posted = post_charge(tx, charge); !posted) return std::unexpected(posted.error());
  }
  return {};
}

}  // namespace

StoreResult<bool> load_discount_scope(Connection& conn, const EnrollIn& input) {
  // A discount without a type never repeats; a type id that is not found also gives false.
  if (!input.discount || !input.discount->type_id) return false;
  auto scope = conn.query_one("SELECT scope FROM discount_type WHERE id = ?1", {*input.discount->type_id},
                              [](Row& row) { return row.text(0); });
  if (!scope) return std::unexpected(scope.error());
  return *scope && **scope == "every_month";
}

StoreResult<core::EnrollRequest> build_enroll_request(const EnrollIn& input, bool discount_every_month,
                                                      const core::CalendarDate& today) {
  core::EnrollRequest request;
  request.today = today;
  // The first due date is today unless the input gives one.
  request.first_due_date = today;
  if (input.first_due_date) {
    auto due = core::parse_date(*input.first_due_date);
    // A given date that does not parse is refused on the "date" field.
    if (!due) return std::unexpected(field_error(kBadDateMessage, "date"));
    request.first_due_date = *due;
  }
  // Any plan kind other than equal instalments means paying in full.
  request.plan = input.plan == core::PlanChoice::Kind::equal_installments
                     ? core::PlanChoice::equal_installments(input.installments_count.value_or(kDefaultInstallments))
                     : core::PlanChoice::full();
  // A discount value below 1 is treated as no discount at all.
  if (input.discount && input.discount->value >= 1) {
    const DiscountIn& asked = *input.discount;
    const bool percent = asked.kind == core::DiscountKind::percent;
    // Only a fixed amount is checked against the money limit here; a percentage is passed on as
    // basis points.
    if (!percent && !core::within_amount_limit(asked.value)) {
      return std::unexpected(field_error(core::kInvalidAmountMessage, "discount"));
    }
    request.discount = percent ? core::RequestedDiscount{core::BasisPoints(asked.value), asked.reason}
                               : core::RequestedDiscount{core::Dirhams(asked.value), asked.reason};
  }
  // Fee requests are copied in order, which is the order load_fee_prices later follows.
  for (const FeeIn& fee : input.fee_items) request.fee_items.push_back(core::FeeRequest{fee.fee_item_id, fee.qty});
  request.student_id = input.student_id;
  request.group_id = input.group_id;
  request.discount_every_month = discount_every_month;
  return request;
}

StoreResult<core::EnrollRequest> read_enroll_request(Connection& conn, const EnrollIn& input,
                                                     const core::CalendarDate& today) {
  // The discount type's scope is read first because build_enroll_request needs it.
  auto every_month = load_discount_scope(conn, input);
  if (!every_month) return std::unexpected(every_month.error());
  return build_enroll_request(input, *every_month, today);
}

StoreResult<core::EnrollQuote> quote_enrollment(Connection& conn, const core::EnrollRequest& request) {
  auto group = load_group_quote_row(conn, request.group_id);
  if (!group) return std::unexpected(group.error());
  if (!*group) return std::unexpected(domain_error("اختر مجموعة."));
  // The facts start with no proration and no fee prices; fixed-price groups never read the billing
  // settings.
  core::QuoteFacts facts{std::move(**group), false, {}};
  // A centre row that cannot be read charges the first month in full.
  if (facts.group.pricing_type == core::PricingType::monthly)
    facts.prorate_first_month = load_billing_settings(conn).value_or(false);
  auto fees = load_fee_prices(conn, request);
  if (!fees) return std::unexpected(fees.error());
  facts.fees = std::move(*fees);
  auto quote = core::quote_enrollment(request, facts);
  if (!quote) return std::unexpected(quote_refusal(quote.error()));
  return std::move(*quote);
}

// Reads only, building the same request and quote that enroll_commit would, without writing
// anything.
StoreResult<core::EnrollQuote> preview_enrollment(Connection& conn, const EnrollIn& input,
                                                  const core::CalendarDate& today) {
  auto request = read_enroll_request(conn, input, today);
  if (!request) return std::unexpected(request.error());
  return quote_enrollment(conn, *request);
}

std::optional<PaymentIn> first_payment_request(const EnrollIn& input) {
  // No first payment was asked for, or its amount is below 1: there is nothing to pay.
  if (!input.first_payment || input.first_payment->amount.value() < 1) return std::nullopt;
  const FirstPaymentIn& paid = *input.first_payment;
  // The payment takes the enrolment's student id, which passes the same-student check in
  // enroll_commit.
  return PaymentIn{input.student_id, paid.amount, paid.method, paid.transfer_ref};
}

StoreResult<EnrollOutcome> enroll_commit(WriteTx& tx, const core::EnrollRequest& request,
                                         const std::optional<PaymentIn>& first_payment,
                                         const std::optional<std::string>& approval_id) {
  // The quote is worked out again inside the write transaction, so capacity and prices are those
  // at commit time, not at preview.
  auto quote = quote_enrollment(tx.conn(), request);
  if (!quote) return std::unexpected(quote.error());
  if (auto refused = refuse_what_may_not_be_enrolled(tx.conn(), request, *quote, first_payment, approval_id);
      !refused) {
    return std::unexpected(refused.error());
  }
  EnrollOutcome outcome{core::new_id(), std::nullopt};
  // One business date, from the transaction's clock, for every charge this enrolment posts.
  const core::CalendarDate day = tx_business_date(tx);
  const MonthlyDiscount discount = monthly_discount_of(request, *quote, approval_id);
  // The enrolment row is written before its charges, which store its id.
  if (auto row = insert_enrollment(tx, outcome.enrollment_id, request, *quote, discount); !row) {
    return std::unexpected(row.error());
  }
  if (auto course = charge_course(tx, outcome.enrollment_id, request, *quote, approval_id, day); !course) {
    return std::unexpected(course.error());
  }
  if (auto fees = charge_fees(tx, outcome.enrollment_id, request, *quote, day); !fees) {
    return std::unexpected(fees.error());
  }
  // The summary shows the course and group label and the quote's total.
  const std::string summary = core::fill_template(
      activity::kSummaryEnroll,
      {core::course_label(quote->group.course_name, quote->group.group_name), core::money_text(quote->total_dh)});
  // The approval id goes to the activity log only when there is one.
  if (auto logged = append_activity_log(tx, activity::kEnroll, "enrollment", outcome.enrollment_id, summary,
                                        approval_id ? std::optional<std::string_view>(*approval_id) : std::nullopt);
      !logged) {
    return std::unexpected(logged.error());
  }
  if (first_payment) {
    // The first payment is committed last, after every charge of this enrolment is written; its
    // result is returned with the enrolment id.
    auto paid = commit_payment(tx, *first_payment);
    if (!paid) return std::unexpected(paid.error());
    outcome.payment = std::move(*paid);
  }
  return outcome;
}

}  // namespace zuvo::store
