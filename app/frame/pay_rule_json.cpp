// Reading and writing a pay rule's JSON object.
#include "app/frame/pay_rule_json.h"
#include "app/dispatch/json.h"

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

std::optional<std::int64_t> integer_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return whole_number(*it);
}

}  // namespace

core::PayRuleIn pay_rule_in_from_json(const Json& value) {
  core::PayRuleIn in;
  if (!value.is_object()) return in;
  in.object = true;
  in.kind = text_member(value, "kind");
  in.percent_bp = integer_member(value, "percent_bp");
  in.rate = integer_member(value, "rate");
  in.amount = integer_member(value, "amount");
  in.when = text_member(value, "when");
  return in;
}

Json pay_rule_to_json(const core::PayRule& rule) {
  Json out = Json::object();
  out["kind"] = std::string(core::pay_rule_kind_text(core::pay_rule_kind(rule)));
  std::visit(
      [&out](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, core::PercentCollected> || std::is_same_v<R, core::PercentBilled>) {
          out["percent_bp"] = r.percent_bp.value();
        } else if constexpr (std::is_same_v<R, core::PerHour> || std::is_same_v<R, core::PerSession>) {
          out["rate"] = r.rate.value();
        } else {
          out["amount"] = r.amount.value();
          out["when"] = std::string(core::fixed_when_text(r.when));
        }
      },
      rule);
  return out;
}

constinit const MemberOps Leaf<core::PayRuleIn>::ops{
    Presence::may_be_absent, [](const Json& value, void* member, const FieldContext&, Reading&) {
      *static_cast<core::PayRuleIn*>(member) = pay_rule_in_from_json(value);
    }};

namespace {

const core::PayRule& rule_at(const void* member) { return *static_cast<const core::PayRule*>(member); }

}  // namespace

// Keys in ascending order, like the rule's stored text, whichever way the record around it is written.
constinit const MemberOps Leaf<core::PayRule>::ops{
    Presence::required,
    nullptr,
    nullptr,
    nullptr,
    [](const void* member, Json& out) { out = pay_rule_to_json(rule_at(member)); },
    [](const void* member, OrderedJson& out) { out = OrderedJson(pay_rule_to_json(rule_at(member))); },
    [](const void* member, JsonTextWriter& out) { out.tree(pay_rule_to_json(rule_at(member))); }};

}  // namespace zuvo::app
