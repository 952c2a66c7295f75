// Pay rules: the checks and their order, the stored text, and reading stored texts back.
#include "core/pay_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvo::core {
namespace {

// Builds input that counts as a JSON object with only a kind; a default-built PayRuleIn stands for
// a text that is not an object.
PayRuleIn object(std::optional<std::string> kind) {
  PayRuleIn in;
  in.object = true;
  in.kind = std::move(kind);
  return in;
}

// The normalised text of a rule, or the refusal's text.
std::string outcome(const PayRuleIn& in) {
  // Folds success and refusal into one string, so each case compares either the normalised text or
  // the refusal message.
  auto rule = validate_pay_rule(in);
  return rule ? pay_rule_text(*rule) : std::string(rule.error());
}

TEST(PayRules, ValidationRefusesInItsOrderAndNormalises) {
  // Builds an object of the given kind, then lets the case's lambda fill in the other members.
  auto with = [](std::string kind, auto set) {
    PayRuleIn in = object(std::move(kind));
    set(in);
    return in;
  };
  auto none = [](PayRuleIn&) {};
  struct Case {
    const char* name;
    PayRuleIn in;
    std::string_view expected;
  };
  // The kind is checked first and must match exactly, with no other case and no spaces. For fixed
  // rules "when" is checked before the amount: a bad "when" with a negative amount reports "when".
  // kAmountLimit itself passes, but above it gives the invalid-amount message. Zero rates are
  // accepted. Members foreign to the kind, like percent_bp on per_hour, are dropped.
  const Case cases[] = {
      {"not an object", PayRuleIn{}, kPayRuleKindMessage},
      {"kind missing", object(std::nullopt), kPayRuleKindMessage},
      {"kind in other case",
       with("Fixed",
            [](PayRuleIn& in) {
              in.amount = 100;
              in.when = "monthly";
            }),
       kPayRuleKindMessage},
      {"kind with spaces", with(" per_hour", [](PayRuleIn& in) { in.rate = 1; }), kPayRuleKindMessage},
      {"full percentage", with("percent_billed", [](PayRuleIn& in) { in.percent_bp = 10000; }),
       R"({"kind":"percent_billed","percent_bp":10000})"},
      {"percentage above 100", with("percent_billed", [](PayRuleIn& in) { in.percent_bp = 10001; }),
       kPayRulePercentMessage},
      {"negative percentage", with("percent_collected", [](PayRuleIn& in) { in.percent_bp = -1; }),
       kPayRulePercentMessage},
      {"percentage not an integer", with("percent_collected", none), kPayRulePercentMessage},
      {"zero rate", with("per_session", [](PayRuleIn& in) { in.rate = 0; }), R"({"kind":"per_session","rate":0})"},
      {"hourly rate",
       with("per_hour",
            [](PayRuleIn& in) {
              in.rate = 15000;
              in.percent_bp = 5;
            }),
       R"({"kind":"per_hour","rate":15000})"},
      {"rate missing", with("per_hour", none), kPayRuleAmountMessage},
      {"negative rate", with("per_session", [](PayRuleIn& in) { in.rate = -1; }), kPayRuleAmountMessage},
      {"rate at the limit", with("per_session", [](PayRuleIn& in) { in.rate = kAmountLimit; }),
       R"({"kind":"per_session","rate":1000000000000})"},
      {"rate above the limit", with("per_hour", [](PayRuleIn& in) { in.rate = kAmountLimit + 1; }),
       kInvalidAmountMessage},
      {"when before amount",
       with("fixed",
            [](PayRuleIn& in) {
              in.amount = -5;
              in.when = "sometimes";
            }),
       kPayRuleWhenMessage},
      {"when missing", with("fixed", [](PayRuleIn& in) { in.amount = 5; }), kPayRuleWhenMessage},
      {"fixed amount missing", with("fixed", [](PayRuleIn& in) { in.when = "monthly"; }), kPayRuleAmountMessage},
      {"fixed amount above the limit",
       with("fixed",
            [](PayRuleIn& in) {
              in.when = "on_group_start";
              in.amount = kAmountLimit + 1;
            }),
       kInvalidAmountMessage},
      {"fixed monthly",
       with("fixed",
            [](PayRuleIn& in) {
              // In every expected text the members appear in alphabetical key order: amount, kind,
              // when.
              in.when = "monthly";
              in.amount = 50000;
            }),
       R"({"amount":50000,"kind":"fixed","when":"monthly"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.in), c.expected);
  }
  // The default rule is percent_collected at 0 bp.
  EXPECT_EQ(pay_rule_text(default_pay_rule()), R"({"kind":"percent_collected","percent_bp":0})");
}

TEST(PayRules, StoredTextsReadBackOrFallBackToTheDefault) {
  // Any stored text that is not a readable valid rule normalises to the default rule instead of
  // failing.
  const std::string fallback = R"({"kind":"percent_collected","percent_bp":0})";
  struct Case {
    const char* stored;
    std::string expected;
  };
  const Case cases[] = {
      {"{}", fallback},
      {"", fallback},
      {"not json", fallback},
      {"null", fallback},
      {R"({"rate":15000,"kind":"per_hour","note":"x"})", R"({"kind":"per_hour","rate":15000})"},
      {" \n{\"kind\":\"per_session\",\"rate\":7}\t ", R"({"kind":"per_session","rate":7})"},
      // members of any JSON type may stand beside the rule's own
      {R"({"kind":"percent_billed","x":[1,{"a":null,"b":[true,false]}],"percent_bp":2500,"y":-1.5e+3})",
       R"({"kind":"percent_billed","percent_bp":2500})"},
      // escapes in keys and texts are decoded
      {R"({"\u006bind":"fixed","when":"mon\u0074hly","amount":9})", R"({"amount":9,"kind":"fixed","when":"monthly"})"},
      // the later of two equal keys counts
      {R"({"kind":"per_hour","rate":1,"rate":2})", R"({"kind":"per_hour","rate":2})"},
      // numbers that are not integers, and numbers given as text, are no amounts
      {R"({"kind":"per_hour","rate":4000.0})", fallback},
      {R"({"kind":"per_hour","rate":1e3})", fallback},
      {R"({"kind":"percent_billed","percent_bp":"4000"})", fallback},
      {R"({"kind":"per_hour","rate":-0})", R"({"kind":"per_hour","rate":0})"},
      {R"({"kind":"per_hour","rate":9223372036854775808})", fallback},
      // a valid rule followed by anything else does not read
      {R"({"kind":"per_hour","rate":1} x)", fallback},
      {R"({"kind":"per_hour","rate":1},)", fallback},
      {R"({"kind":"per_hour","rate":01})", fallback},
      {R"({"kind":"per_hour" "rate":1})", fallback},
      {R"({"kind":"per_hour","rate":1,})", fallback},
      {R"({"kind":"per_hour","rate":1,"n":"\x"})", fallback},
      {R"({"kind":"per_hour","rate":1,"n":"\ud800"})", fallback},
      {"{\"kind\":\"per_hour\",\"rate\":1,\"n\":\"\xff\"}", fallback},
      {"{\"kind\":\"per_hour\",\"rate\":1,\"n\":\"a\tb\"}", fallback},
      {R"({"kind":"per_hour","rate":1,"n":"\ud83d\ude00 ok"})", R"({"kind":"per_hour","rate":1})"},
      {R"({"kind":"per_hour","rate":1,"n":"\"\\\/\b\f\n\r\t"})", R"({"kind":"per_hour","rate":1})"},
  };
  // Extra members, escapes and the last of duplicate keys are accepted. Non-integers, numbers
  // given as text, leading zeros, values past int64, trailing text and broken strings or escapes
  // all fall back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(pay_rule_text(normalize_pay_rule(c.stored)), c.expected);
  }
  // Nesting beyond the reader's depth is unreadable rather than a crash.
  const std::string deep =
      R"({"kind":"per_hour","rate":1,"n":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // 100,000 nested arrays fall back to the default, while 200 still read; the reader's limit lies
  // somewhere between.
  EXPECT_EQ(pay_rule_text(normalize_pay_rule(deep)), fallback);
  const std::string shallow =
      R"({"kind":"per_hour","rate":1,"n":)" + std::string(200, '[') + std::string(200, ']') + "}";
  EXPECT_EQ(pay_rule_text(normalize_pay_rule(shallow)), R"({"kind":"per_hour","rate":1})");
}

TEST(PayRules, EveryStoredTextReadsAsTheRuleItWasWrittenFrom) {
  const PayRule rules[] = {PercentCollected{BasisPoints(4000)},
                           PercentBilled{BasisPoints(1)},
                           PerHour{Dirhams(15000)},
                           PerSession{Dirhams(0)},
                           Fixed{Dirhams(50000), FixedWhen::monthly},
                           Fixed{Dirhams(7), FixedWhen::on_group_start}};
  for (const PayRule& rule : rules) {
    SCOPED_TRACE(pay_rule_text(rule));
    // Each kind, and both fixed whens, survive writing to text and reading back as an equal rule.
    EXPECT_EQ(normalize_pay_rule(pay_rule_text(rule)), rule);
  }
}

}  // namespace
}  // namespace zuvo::core
