// The JSON form of an instructor pay rule: a value as the page sends it, read into the members the
// pay rules check (every judgement stays with core::validate_pay_rule), and a valid rule written
// back as its object, keys in ascending order like its stored text; and both as record members.
#pragma once

#include "app/dispatch/json_fwd.h"
#include "app/frame/record.h"
#include "core/pay_rules.h"

namespace zuvo::app {

// Any JSON value. Only an object is a rule's object: its `kind` and `when` count when they are
// texts, its `percent_bp`, `rate` and `amount` when they are JSON integers within the signed
// 64-bit range (4000.0, 1e3 and "4000" are not); every other member is ignored.
core::PayRuleIn pay_rule_in_from_json(const Json& value);

// {"kind":"per_hour","rate":15000}, {"amount":50000,"kind":"fixed","when":"monthly"}, ...
void write_pay_rule(const core::PayRule& rule, JsonTextWriter& out);

// A pay rule as sent may be any JSON value (absent and null included); the pay rules judge it.
template <>
struct Leaf<core::PayRuleIn> {
  static const MemberOps ops;
};

// A valid rule, written as its object; only ever written.
template <>
struct Leaf<core::PayRule> {
  static const MemberOps ops;
};
template <>
inline constexpr bool kWriteOnly<core::PayRule> = true;

}  // namespace zuvo::app
