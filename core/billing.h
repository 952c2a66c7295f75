// The vocabulary of enrolment, billing and payments: the payment methods, the kinds of charge with
// the income account each is posted to, and the chart codes that dues, payments and advance
// credit move between.
#pragma once

#include <string_view>

#include "core/accounts.h"

namespace zuvo::core {

inline constexpr AccountCode kStudentsReceivable = 1300;  // what students owe
inline constexpr AccountCode kStudentsAdvance = 2200;     // money received beyond what was due
inline constexpr AccountCode kCourseFees = 4100;
inline constexpr AccountCode kMonthlyFees = 4150;
inline constexpr AccountCode kExtraFees = 4200;
inline constexpr AccountCode kDiscountsGiven = 4500;

// How money is handed over or paid back: in cash from a cash box, or by bank transfer.
enum class PaymentMethod { cash, transfer };

// "cash" or "transfer"; parsing takes exactly these (letter case included).
std::string_view enum_text(PaymentMethod method);
bool parse_enum(std::string_view text, PaymentMethod& out);
// The asset account the money moves through: 1100 for cash, 1200 for a transfer.
AccountCode payment_method_account(PaymentMethod method);

// What a student is charged for. The schema also knows "opening", which nothing here raises.
enum class ChargeKind { course, monthly, fee_item };

std::string_view charge_kind_text(ChargeKind kind);
// 4100 for a course, 4150 for a month, 4200 for a fee item.
AccountCode charge_income_account(ChargeKind kind);

}  // namespace zuvo::core
