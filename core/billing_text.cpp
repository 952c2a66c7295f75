// Month names, charge and line labels, and the percent text.
#include "core/billing_text.h"

namespace zuvo::core {

// The month is a uint8_t, so 0 and 13..255 all give the empty view.
std::string_view arabic_month_name(std::uint8_t month) {
  static constexpr std::string_view names[] = {"يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
                                               "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
  if (month < 1 || month > 12) return {};
  return names[month - 1];
}

// For an out-of-range month the name is empty, which leaves two spaces between "شهر" and the year.
std::string month_name_ar(const CalendarDate& date) {
  return "شهر " + std::string(arabic_month_name(date.month)) + " " + std::to_string(date.year);
}

std::string course_label(std::string_view course_name, std::string_view group_name) {
  return std::string(course_name) + " — " + std::string(group_name);
}

// Takes the label that course_label already built, so every month of a group carries the same
// stem.
std::string monthly_charge_label(std::string_view course_label, const CalendarDate& billed_month) {
  return std::string(course_label) + " · " + month_name_ar(billed_month);
}

// With count 1 the instalment number is left out. seq is not checked against count.
std::string installment_label(std::string_view charge_label, std::uint32_t seq, std::size_t count) {
  if (count == 1) return std::string(charge_label);
  return std::string(charge_label) + " · القسط " + std::to_string(seq) + " من " + std::to_string(count);
}

// A quantity of 0 also gives the bare name.
std::string fee_line_label(std::string_view name, std::uint32_t qty) {
  if (qty <= 1) return std::string(name);
  return std::string(name) + " × " + std::to_string(qty);
}

// Only a completely empty reason gets the bare word. A reason of spaces is kept as typed.
std::string discount_line_label(std::string_view reason) {
  return reason.empty() ? std::string("خصم") : "خصم — " + std::string(reason);
}

// bp counts hundredths of a percent. The whole percent comes first, then the two hundredths
// digits.
std::string percent_text(std::uint32_t bp) {
  std::string text = std::to_string(bp / 100);
  const std::uint32_t rest = bp % 100;
  if (rest == 0) return text;
  // A trailing zero is dropped: 1250 has rest 50, which gives "12.5".
  if (rest % 10 == 0) return text + "." + std::to_string(rest / 10);
  // A rest under 10 gets its leading zero: 1205 gives "12.05", and 5 gives "0.05".
  return text + "." + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace zuvo::core
