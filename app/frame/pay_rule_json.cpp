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

// A member counts only when its key is present and holds a JSON string; a number or null under the
// key gives none, the same as an absent key.
std::optional<std::string> text_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Goes through whole_number, so 4000.0, 1e3, "4000" and an integer above the signed 64-bit maximum
// all give none here rather than a refusal.
std::optional<std::int64_t> integer_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return whole_number(*it);
}

}  // namespace

// A value that is not an object comes back with `object` false and every member none; what that
// means is left to the pay rules.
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

void write_pay_rule(const core::PayRule& rule, JsonTextWriter& out) {
  // Members in ascending key order: amount, kind, percent_bp, rate, when.
  const std::string_view kind = core::pay_rule_kind_text(core::pay_rule_kind(rule));
  auto member = [&out](std::string_view key, std::int64_t value) {
    out.key(key);
    out.integer(value);
  };
  out.begin_object();
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        // Only a fixed rule has an amount, and "amount" sorts before "kind", so it has to be
        // written ahead of the kind key to keep the keys ascending.
        if constexpr (std::is_same_v<R, core::Fixed>) member("amount", r.amount.value());
        out.key("kind");
        out.string(kind);
        if constexpr (std::is_same_v<R, core::PercentCollected> || std::is_same_v<R, core::PercentBilled>) {
          member("percent_bp", r.percent_bp.value());
        } else if constexpr (std::is_same_v<R, core::PerHour> || std::is_same_v<R, core::PerSession>) {
          member("rate", r.rate.value());
        } else {
          // The remaining alternative writes `when`, so a fixed rule comes out as amount, kind,
          // when.
          out.key("when");
          out.string(core::fixed_when_text(r.when));
        }
      },
      rule);
  out.end_object();
}

// An absent key leaves the member as it is; null or any other value goes through
// pay_rule_in_from_json and is never refused here.
constinit const MemberOps Leaf<core::PayRuleIn>::ops{
    Presence::may_be_absent, [](const Json& value, void* member, const FieldContext&, Reading&) {
      *static_cast<core::PayRuleIn*>(member) = pay_rule_in_from_json(value);
    }};

namespace {

const core::PayRule& rule_at(const void* member) { return *static_cast<const core::PayRule*>(member); }

}  // namespace

// Keys in ascending order, like the rule's stored text, whichever way the record around it is written.
constinit const MemberOps Leaf<core::PayRule>::ops{
    Presence::required, nullptr, nullptr, nullptr,
    [](const void* member, JsonTextWriter& out) { write_pay_rule(rule_at(member), out); }};

}  // namespace zuvo::app
