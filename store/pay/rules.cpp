// Reading a group's pay rule.
#include "store/pay/rules.h"

#include <type_traits>

#include "core/text.h"
#include "store/connection.h"
#include "store/journal_fields.h"

namespace zuvo::store {

// A group's own rule counts only when present, non-blank after trimming, and not the literal text
// "null". Otherwise the instructor's default rule applies.
bool group_rule_is_set(const std::optional<std::string>& stored) {
  if (!stored) return false;
  std::string_view trimmed = core::trim(*stored);
  return !trimmed.empty() && trimmed != "null";
}

// Returns none when no group has this id or when its instructor row is missing, because of the
// inner join. The rule text, whichever applies, goes through normalize_pay_rule.
StoreResult<std::optional<GroupPay>> load_group_pay_rule(Connection& conn, std::string_view group_id) {
  struct Stored {
    std::string instructor_id;
    std::optional<std::string> group_rule;
    std::string default_rule;
    std::optional<std::string> set_at;
  };
  auto stored = conn.query_one(
      "SELECT g.instructor_id, g.pay_rule, i.default_pay_rule, g.pay_rule_set_at FROM class_group g "
      "JOIN instructor i ON i.id = g.instructor_id WHERE g.id = ?1",
      {group_id}, [](Row& row) {
        return Stored{row.text(0), row.opt_text(1), row.text(2), row.opt_text(3)};
      });
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return std::optional<GroupPay>();
  Stored& found = **stored;
  const std::string& rule_text = group_rule_is_set(found.group_rule) ? *found.group_rule : found.default_rule;
  std::optional<core::CalendarDate> set_at;
  // Only the first 10 characters are parsed, so a stored value with a time after the date still
  // gives its day. Text that does not parse leaves set_at as none.
  if (found.set_at) set_at = core::parse_date(std::string_view(*found.set_at).substr(0, 10));
  return GroupPay{std::move(found.instructor_id), core::normalize_pay_rule(rule_text), set_at};
}

// `kind` is always set. The percent rules add percent_bp, and per-hour and per-session rules add
// rate. Every other variant falls to the last branch and must have `amount` and `when` to compile.
Fields pay_rule_fields(const core::PayRule& rule) {
  Fields fields{{"kind", core::pay_rule_kind_text(core::pay_rule_kind(rule))}};
  std::visit(
      [&fields](const auto& variant) {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, core::PercentCollected> || std::is_same_v<T, core::PercentBilled>) {
          fields.set("percent_bp", variant.percent_bp);
        } else if constexpr (std::is_same_v<T, core::PerHour> || std::is_same_v<T, core::PerSession>) {
          fields.set("rate", variant.rate);
        } else {
          fields.set("amount", variant.amount);
          fields.set("when", core::fixed_when_text(variant.when));
        }
      },
      rule);
  return fields;
}

}  // namespace zuvo::store
