// Chart codes, the free expense code, account-number masking.
#include "core/accounts.h"

#include <array>

#include "core/text.h"

namespace zuvo::core {

// Any text other than exactly "bank", the empty text included, maps to the cash account.
AccountCode money_account_code(std::string_view kind) { return kind == "bank" ? kBankAccount : kCashAccount; }

// Takes a 64-bit code, so a value too large for AccountCode is rejected rather than cut down to 16
// bits.
bool is_chart_code(std::int64_t code) {
  constexpr std::array<std::int64_t, 14> fixed = {1100, 1200, 1300, 2100, 2200, 3100, 4100,
                                                  4150, 4200, 4500, 4600, 4900, 5100, 5900};
  if (code >= kExpenseCodeMin && code <= kExpenseCodeMax) return true;
  for (std::int64_t known : fixed) {
    if (known == code) return true;
  }
  return false;
}

// Codes in `taken` outside 5250..5880 play no part.
std::optional<AccountCode> pick_free_expense_code(const std::set<AccountCode>& taken) {
  // The first pass tries round codes only: 5250, 5260, up to 5880, 64 codes in all.
  for (int code = kNewCategoryCodeMin; code <= kNewCategoryCodeMax; code += 10) {
    if (!taken.contains(static_cast<AccountCode>(code))) return static_cast<AccountCode>(code);
  }
  // Reached only when every round code is taken. It fills gaps such as 5251, lowest first.
  for (int code = kNewCategoryCodeMin; code <= kNewCategoryCodeMax; ++code) {
    if (!taken.contains(static_cast<AccountCode>(code))) return static_cast<AccountCode>(code);
  }
  return std::nullopt;
}

// For example, " 12-3456 789 " keeps the digits 123456789 and becomes "•••• 6789". A stored "••••
// 6789" gives the digits 6789 again and so maps to itself.
std::optional<std::string> mask_account_no(const std::optional<std::string>& typed) {
  std::optional<std::string> trimmed = trim_optional_text(typed);
  if (!trimmed) return std::nullopt;
  std::string digits = digits_only(fold_arabic_digits(*trimmed));
  // Text without any digit is kept trimmed but unmasked.
  if (digits.empty()) return trimmed;
  if (digits.size() > 4) digits = digits.substr(digits.size() - 4);
  return "•••• " + digits;
}

// Any kind other than "bank" gets the cash-box label.
std::string_view money_account_kind_label(std::string_view kind) { return kind == "bank" ? "حساب مصرفي" : "خزينة"; }

}  // namespace zuvo::core
