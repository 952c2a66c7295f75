// Merging, checking and comparing centre profiles; no I/O.
#include "core/center_profile.h"

#include <array>
#include <cmath>

#include "core/text.h"

namespace zuvo::core {
namespace {

// Gives none both for an empty text and for one made only of blanks, so an optional field set to
// blanks is cleared rather than stored empty.
std::optional<std::string> trimmed_or_absent(const std::string& text) {
  std::string_view trimmed = trim(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// ASCII lower-casing is enough: an accent holding anything but ASCII is unreadable and refused.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Bytes outside A..Z, including every byte of a multi-byte character, pass through unchanged.
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Accepts only one form: 13 characters, "+218", then nine digits whose first is 9; every other
// form is refused, including a local form such as the one in the refusal message.
bool is_center_phone(std::string_view phone) {
  if (phone.size() != 13 || !phone.starts_with("+218") || phone[4] != '9') return false;
  for (char c : phone.substr(4)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Checks only that an "@" and a "." appear somewhere and that there is no space; their order and
// positions are not checked.
bool is_email(std::string_view email) {
  return email.find('@') != std::string_view::npos && email.find('.') != std::string_view::npos &&
         email.find(' ') == std::string_view::npos;
}

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> accepted) {
  for (std::string_view code : accepted) {
    if (value == code) return true;
  }
  return false;
}

// This is the WCAG 2.0 conversion of an sRGB channel byte to linear light: 0 gives 0 and 255 gives
// 1.
double linear_channel(unsigned value) {
  double s = value / 255.0;
  return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// An unsigned base-16 number with an optional single leading "+".
std::optional<std::uint32_t> parse_hex(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // relative_luminance passes six characters, so the value here is at most 0xFFFFFF.
    value = value * 16 + digit;
  }
  return value;
}

bool accent_is_readable_on_page(std::string_view accent) {
  // An accent that cannot be read as a colour is refused in the same way as one that is too light.
  auto accent_lum = relative_luminance(accent);
  if (!accent_lum) return false;
  // The accent must reach a contrast of at least 4.5 against both page backgrounds; these fixed
  // backgrounds always parse, so their luminance is dereferenced without a check.
  for (std::string_view background : {"#ffffff", "#fbfbf8"}) {
    if (contrast_ratio(*accent_lum, *relative_luminance(background)) < 4.5) return false;
  }
  return true;
}

// Logos are matched case-sensitively against these prefixes only; the base64 payload itself is not
// inspected.
constexpr std::array<std::string_view, 4> kLogoPrefixes = {"data:image/png;base64,", "data:image/jpeg;base64,",
                                                           "data:image/webp;base64,", "data:image/svg+xml;base64,"};

std::optional<RuleRefusal> check_logo(std::string_view logo) {
  bool known_type = false;
  for (std::string_view prefix : kLogoPrefixes) known_type = known_type || logo.starts_with(prefix);
  if (!known_type) return RuleRefusal{"الشعار يجب أن يكون صورة PNG أو JPG.", "logo"};
  // The limit counts the whole data URL text, prefix included.
  if (logo.size() > kMaxLogoBytes) return RuleRefusal{"حجم الشعار كبير. اختر صورة أصغر من 512 كيلوبايت.", "logo"};
  return std::nullopt;
}

}  // namespace

// billing is the one field that touches_center_fields leaves out, so it is checked here on its
// own.
bool CenterPatch::empty() const { return !touches_center_fields() && !billing; }

bool CenterPatch::touches_center_fields() const {
  return name || city || address || phones || email || logo_data_url || accent_primary || receipt_footer || digits ||
         show_zero_decimals || printers;
}

// Only the given fields change. The profile arrives as a copy and the merged copy is returned.
// Name and city are trimmed but kept even when blank, so a blank name stays blank for
// check_center_profile to refuse.
CenterProfile merge_center_patch(CenterProfile profile, const CenterPatch& patch) {
  if (patch.name) profile.name = std::string(trim(*patch.name));
  if (patch.city) profile.city = std::string(trim(*patch.city));
  if (patch.address) profile.address = trimmed_or_absent(*patch.address);
  if (patch.email) profile.email = trimmed_or_absent(*patch.email);
  if (patch.logo_data_url) profile.logo_data_url = trimmed_or_absent(*patch.logo_data_url);
  if (patch.receipt_footer) profile.receipt_footer = trimmed_or_absent(*patch.receipt_footer);
  // A given phone list replaces the old one whole, so an empty list clears every phone.
  if (patch.phones) {
    profile.phones.clear();
    for (const std::string& phone : *patch.phones) {
      if (auto kept = trimmed_or_absent(phone)) profile.phones.push_back(std::move(*kept));
    }
  }
  if (patch.accent_primary) profile.accent_primary = ascii_lower(trim(*patch.accent_primary));
  // Digits, the zero-decimals flag, billing and printers are copied as sent, with no trimming or
  // case change, so the checks see the codes exactly as typed.
  if (patch.digits) profile.digits = *patch.digits;
  if (patch.show_zero_decimals) profile.show_zero_decimals = *patch.show_zero_decimals;
  if (patch.billing) profile.billing = *patch.billing;
  if (patch.printers) profile.printers = *patch.printers;
  return profile;
}

std::optional<RuleRefusal> check_center_profile(const CenterProfile& profile) {
  // Length is counted after trimming, so a two-letter name padded with spaces is still refused.
  const std::size_t name_chars = char_count(trim(profile.name));
  if (name_chars < 3) return RuleRefusal{"اكتب اسم المركز.", "name"};
  if (name_chars > 80) return RuleRefusal{"اسم المركز طويل جداً.", "name"};
  // Each check returns at the first rule broken, so only one refusal is reported at a time.
  if (!accent_is_readable_on_page(profile.accent_primary)) {
    return RuleRefusal{"هذا اللون فاتح جداً، والنص فوقه لن يُقرأ بوضوح. اختر درجة أغمق.", "accent_primary"};
  }
  for (const std::string& phone : profile.phones) {
    if (!is_center_phone(phone)) return RuleRefusal{"رقم الهاتف غير صحيح. مثال: 0912345678", "phones"};
  }
  // A present but empty email passes; merging a blank email already turns it into none.
  if (profile.email && !profile.email->empty() && !is_email(*profile.email)) {
    return RuleRefusal{"البريد الإلكتروني غير صحيح.", "email"};
  }
  if (profile.logo_data_url) {
    if (auto refused = check_logo(*profile.logo_data_url)) return refused;
  }
  // Codes are compared exactly, so a code that differs only in case is refused.
  if (!is_one_of(profile.digits, {"western", "arabic_indic"})) return RuleRefusal{"اختيار الأرقام غير صالح.", "digits"};
  if (!is_one_of(profile.printers.receipt_paper, {"80mm", "58mm", "a4"})) {
    return RuleRefusal{"مقاس الورق غير صالح.", "receipt_paper"};
  }
  const Billing& billing = profile.billing;
  if (!is_one_of(billing.first_month_mode, {"full", "prorate_days"})) {
    return RuleRefusal{"اختيار غير صالح.", "first_month_mode"};
  }
  if (!is_one_of(billing.default_refund_policy, {"ask", "none", "fixed", "percent"})) {
    return RuleRefusal{"اختيار غير صالح.", "default_refund_policy"};
  }
  // A refund value may be absent. When it is given it may not be negative, and under the percent
  // policy it may not exceed 10000.
  if (billing.refund_value &&
      (*billing.refund_value < 0 || (billing.default_refund_policy == "percent" && *billing.refund_value > 10000))) {
    return RuleRefusal{"القيمة غير صالحة.", "refund_value"};
  }
  return std::nullopt;
}

std::optional<double> relative_luminance(std::string_view colour) {
  std::string_view text = trim(colour);
  while (text.starts_with('#')) text.remove_prefix(1);
  std::string six;
  if (text.size() == 6) {
    six = std::string(text);
  } else if (text.size() == 3) {
    // A three-digit colour is widened digit by digit, so "fff" becomes "ffffff".
    for (char c : text) six.append(2, c);
  } else {
    return std::nullopt;
  }
  auto value = parse_hex(six);
  if (!value) return std::nullopt;
  const double red = linear_channel((*value >> 16) & 0xFF);
  const double green = linear_channel((*value >> 8) & 0xFF);
  const double blue = linear_channel(*value & 0xFF);
  // The channels are weighted with the WCAG coefficients, so pure white gives 1 and pure black
  // gives 0.
  return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

// The order of the arguments does not matter. Example: luminances 1 and 0 give (1 + 0.05) / (0 +
// 0.05) = 21, the highest ratio possible.
double contrast_ratio(double luminance_a, double luminance_b) {
  const double lighter = std::max(luminance_a, luminance_b);
  const double darker = std::min(luminance_a, luminance_b);
  return (lighter + 0.05) / (darker + 0.05);
}

// Each group adds at most one label even when several of its fields changed, so the result holds
// between zero and seven labels.
std::vector<std::string> center_change_labels(const CenterProfile& before, const CenterProfile& after) {
  std::vector<std::string> labels;
  auto note = [&](bool changed, const char* label) {
    if (changed) labels.emplace_back(label);
  };
  note(before.name != after.name, "الاسم");
  note(before.logo_data_url != after.logo_data_url, "الشعار");
  note(before.accent_primary != after.accent_primary, "اللون");
  note(before.city != after.city || before.address != after.address || before.phones != after.phones ||
           before.email != after.email,
       "بيانات الاتصال");
  note(before.receipt_footer != after.receipt_footer, "نص الإيصال");
  note(before.printers != after.printers || before.digits != after.digits ||
           before.show_zero_decimals != after.show_zero_decimals,
       "الطباعة والأرقام");
  note(before.billing != after.billing, "سياسات الرسوم والاسترجاع");
  return labels;
}

// Email, digits, the zero-decimals flag, printers and billing are not compared, so a change
// limited to them reports no branding change.
bool branding_changed(const CenterProfile& before, const CenterProfile& after) {
  return before.name != after.name || before.logo_data_url != after.logo_data_url ||
         before.accent_primary != after.accent_primary || before.receipt_footer != after.receipt_footer ||
         before.phones != after.phones || before.city != after.city || before.address != after.address;
}

}  // namespace zuvo::core
