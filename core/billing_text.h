// The Arabic texts that billing writes onto charges, instalments, quote lines and earnings: month
// names, the labels every caller shares, and a basis-point rate written as a percent number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/calendar.h"

namespace zuvo::core {

// "يناير" .. "ديسمبر" for months 1..12; the empty text for any other number.
std::string_view arabic_month_name(std::uint8_t month);
// "شهر مارس 2025": the month's name and the year.
std::string month_name_ar(const CalendarDate& date);

// "course — group": the label of a fixed-price course charge and the stem of every month's.
std::string course_label(std::string_view course_name, std::string_view group_name);
// "course — group · شهر مارس 2025": the label of one month of a monthly group.
std::string monthly_charge_label(std::string_view course_label, const CalendarDate& billed_month);
// The charge label alone for a charge of one instalment, else "label · القسط 2 من 3".
std::string installment_label(std::string_view charge_label, std::uint32_t seq, std::size_t count);
// The quote's fee line: the bare name for a quantity of 0 or 1, else "name × qty".
std::string fee_line_label(std::string_view name, std::uint32_t qty);
// The quote's discount line: "خصم", or "خصم — reason" when a reason was typed.
std::string discount_line_label(std::string_view reason);

// A rate as a percent number without the sign: 4000 -> "40", 1250 -> "12.5", 1234 -> "12.34",
// 5 -> "0.05", 0 -> "0".
std::string percent_text(std::uint32_t bp);

}  // namespace zuvo::core
