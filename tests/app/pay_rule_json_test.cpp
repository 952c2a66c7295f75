// The pay rule's JSON codec: what a sent value gives the pay rules to judge (only JSON integers
// count as numbers, only texts as texts), and a valid rule written back exactly as it is stored.
#include "app/frame/pay_rule_json.h"
#include "app/dispatch/json.h"

#include <gtest/gtest.h>

namespace zuvo::app {
namespace {

std::string rule_text(const core::PayRule& rule) {
  JsonTextWriter out;
  write_pay_rule(rule, out);
  return out.take().text;
}

TEST(PayRuleJson, ReadsTheRulesMembersAndLeavesEverythingElseForTheChecks) {
  struct Case {
    const char* sent;
    const char* verdict;  // the normalised rule, or the refusal
  };
  const Case cases[] = {
      {R"({"rate":15000,"kind":"per_hour","note":"x"})", R"({"kind":"per_hour","rate":15000})"},
      {R"({"kind":"percent_billed","percent_bp":10000})", R"({"kind":"percent_billed","percent_bp":10000})"},
      {R"({"kind":"fixed","amount":50000,"when":"monthly"})", R"({"amount":50000,"kind":"fixed","when":"monthly"})"},
      {R"({"kind":"percent_billed","percent_bp":4000.0})", "نسبة المدرّب يجب أن تكون بين 0 و100٪."},
      {R"({"kind":"percent_billed","percent_bp":"4000"})", "نسبة المدرّب يجب أن تكون بين 0 و100٪."},
      {R"({"kind":"per_session","rate":1e3})", "اكتب مبلغ أجر المدرّب (صفر أو أكثر)."},
      {R"({"kind":"per_session","rate":9223372036854775808})", "اكتب مبلغ أجر المدرّب (صفر أو أكثر)."},
      {R"({"kind":"per_session","rate":1000000000001})", "المبلغ غير صالح."},
      {R"({"kind":"fixed","amount":5,"when":1})", "اختر متى يُستحق المبلغ الثابت: عند بدء المجموعة أو شهرياً."},
      {R"({"kind":["per_hour"],"rate":5})", "اختر طريقة احتساب أجر المدرّب."},
      {R"(["per_hour",5])", "اختر طريقة احتساب أجر المدرّب."},
      {"null", "اختر طريقة احتساب أجر المدرّب."},
  };
  for (const Case& c : cases) {
    auto rule = core::validate_pay_rule(pay_rule_in_from_json(Json::parse(c.sent)));
    const std::string verdict = rule ? rule_text(*rule) : std::string(rule.error());
    EXPECT_EQ(verdict, c.verdict) << c.sent;
    if (rule) {
      EXPECT_EQ(rule_text(*rule), core::pay_rule_text(*rule));
    }
  }
}

}  // namespace
}  // namespace zuvo::app
