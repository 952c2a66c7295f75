// How an instructor is paid for a class group: the rule's five kinds, the checks a rule must pass
// before it is stored (with their Arabic refusals), its stored text and the reading of a stored
// text back into a rule, falling back to the default rule for anything that is not a valid rule.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/money.h"

namespace zuvo::core {

enum class PayRuleKind { percent_collected, percent_billed, per_hour, per_session, fixed };
std::string_view pay_rule_kind_text(PayRuleKind kind);
// Exactly one of the five names (letter case counts, nothing trimmed).
std::optional<PayRuleKind> parse_pay_rule_kind(std::string_view text);

enum class FixedWhen { on_group_start, monthly };
std::string_view fixed_when_text(FixedWhen when);
std::optional<FixedWhen> parse_fixed_when(std::string_view text);

struct PercentCollected {
  BasisPoints percent_bp;
  friend bool operator==(const PercentCollected&, const PercentCollected&) = default;
};
struct PercentBilled {
  BasisPoints percent_bp;
  friend bool operator==(const PercentBilled&, const PercentBilled&) = default;
};
struct PerHour {
  Dirhams rate;
  friend bool operator==(const PerHour&, const PerHour&) = default;
};
struct PerSession {
  Dirhams rate;
  friend bool operator==(const PerSession&, const PerSession&) = default;
};
struct Fixed {
  Dirhams amount;
  FixedWhen when = FixedWhen::on_group_start;
  friend bool operator==(const Fixed&, const Fixed&) = default;
};

// A valid rule: percentages 0..10000 basis points, rates and amounts 0..kAmountLimit.
using PayRule = std::variant<PercentCollected, PercentBilled, PerHour, PerSession, Fixed>;

PayRuleKind pay_rule_kind(const PayRule& rule);

// The refusals of validate_pay_rule (an amount out of range is kInvalidAmountMessage).
inline constexpr std::string_view kPayRuleKindMessage = "اختر طريقة احتساب أجر المدرّب.";
inline constexpr std::string_view kPayRulePercentMessage = "نسبة المدرّب يجب أن تكون بين 0 و100٪.";
inline constexpr std::string_view kPayRuleAmountMessage = "اكتب مبلغ أجر المدرّب (صفر أو أكثر).";
inline constexpr std::string_view kPayRuleWhenMessage = "اختر متى يُستحق المبلغ الثابت: عند بدء المجموعة أو شهرياً.";

// A rule as sent, one member per key of its JSON object, before any check. The decoder fills it:
// `object` is true only for a JSON object (false for null, an absent value and every other type);
// a text member is set only when its JSON value is a text; a number member only when its value is
// a JSON integer (no fraction, no exponent, not a text) that fits in signed 64 bits. Every other
// key of the object is ignored.
struct PayRuleIn {
  bool object = false;
  std::optional<std::string> kind;
  std::optional<std::int64_t> percent_bp;
  std::optional<std::int64_t> rate;
  std::optional<std::int64_t> amount;
  std::optional<std::string> when;
};

// The checks in order: the kind; then the percentage (0..10000), or the rate (0 or more, at most
// kAmountLimit), or for a fixed amount first `when` and then the amount. The refusal is one of
// the four messages above, or kInvalidAmountMessage for a rate or amount above the limit.
std::expected<PayRule, std::string_view> validate_pay_rule(const PayRuleIn& input);

// {"kind":"percent_collected","percent_bp":0}: a person under it earns nothing.
PayRule default_pay_rule();

// The stored (normalised) text: compact, keys in alphabetical order, only the kind's own keys,
// e.g. {"amount":50000,"kind":"fixed","when":"monthly"}.
std::string pay_rule_text(const PayRule& rule);

// The members of one JSON text, read as a rule's object: none when the text is not exactly one
// JSON value (white space around it allowed). Reads the whole JSON grammar, so a stored text with
// keys of its own still reads; a text nested deeper than 256 levels counts as unreadable.
std::optional<PayRuleIn> read_pay_rule_text(std::string_view text);

// The rule a stored text stands for; a text that does not read, or reads as no valid rule (the
// column default '{}' included), is the default rule. Never fails.
PayRule normalize_pay_rule(std::string_view text);

}  // namespace zuvo::core
