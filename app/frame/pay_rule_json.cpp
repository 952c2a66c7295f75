// Reading a pay rule's members from JSON and writing a rule as JSON.
#include "app/frame/pay_rule_json.h"

#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "app/frame/record.h"

namespace zuvo::app {
namespace {

std::optional<std::string> text_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::int64_t> number_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return whole_number(*it);
}

}  // namespace

core::PayRuleIn read_pay_rule(const Json& value) {
  core::PayRuleIn rule;
  if (!value.is_object()) return rule;
  rule.object = true;
  rule.kind = text_member(value, "kind");
  rule.percent_bp = number_member(value, "percent_bp");
  rule.rate = number_member(value, "rate");
  rule.amount = number_member(value, "amount");
  rule.when = text_member(value, "when");
  return rule;
}

Json pay_rule_json(const core::PayRule& rule) {
  Json out = Json::object();
  out["kind"] = std::string(core::pay_rule_kind_text(core::pay_rule_kind(rule)));
  std::visit(
      [&out](const auto& variant) {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, core::PercentCollected> || std::is_same_v<T, core::PercentBilled>) {
          out["percent_bp"] = variant.percent_bp.value();
        } else if constexpr (std::is_same_v<T, core::PerHour> || std::is_same_v<T, core::PerSession>) {
          out["rate"] = variant.rate.value();
        } else {
          out["amount"] = variant.amount.value();
          out["when"] = std::string(core::fixed_when_text(variant.when));
        }
      },
      rule);
  return out;
}

}  // namespace zuvo::app
