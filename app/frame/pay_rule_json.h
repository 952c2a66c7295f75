// An instructor pay rule on the wire: the page's JSON value read into the members the pay rules
// check, and a checked rule written back as its JSON object tagged by `kind`. Shared by every
// command that takes or shows a pay rule (class groups, instructors).
#pragma once

#include "app/dispatch/json.h"
#include "core/pay_rules.h"

namespace zuvo::app {

// The members of a rule as sent, unchecked: a JSON object gives its `kind` and `when` when they
// are texts and its `percent_bp`, `rate` and `amount` when they are whole numbers in the signed
// 64-bit range; any other value (null included) is no object. Other keys are ignored.
core::PayRuleIn read_pay_rule(const Json& value);

// {"kind": ..., and only that kind's members}: percent_bp, rate, or amount with when.
Json pay_rule_json(const core::PayRule& rule);

}  // namespace zuvo::app
