// Pay rules: their checks, their stored text and the reading of a stored text.
#include "core/pay_rules.h"

#include <array>
#include <utility>

#include "core/text.h"

namespace zuvo::core {
namespace {

// One table serves both pay_rule_kind_text and parse_pay_rule_kind, so a kind's stored name and
// its accepted name cannot differ. Both lookups search by value, so the order of the rows does not
// matter to them.
constexpr std::array<std::pair<PayRuleKind, std::string_view>, 5> kKindNames = {{
    {PayRuleKind::percent_collected, "percent_collected"},
    {PayRuleKind::percent_billed, "percent_billed"},
    {PayRuleKind::per_hour, "per_hour"},
    {PayRuleKind::per_session, "per_session"},
    {PayRuleKind::fixed, "fixed"},
}};

// Bounds are inclusive, and an absent value fails. With high 10000, 10000 passes, while 10001 and
// a missing member both return false.
bool in_range(const std::optional<std::int64_t>& value, std::int64_t low, std::int64_t high) {
  return value && *value >= low && *value <= high;
}

// A rate or amount: missing, fractional or negative is the amount message; above the limit is
// "المبلغ غير صالح.".
std::expected<Dirhams, std::string_view> check_money(const std::optional<std::int64_t>& value) {
  // A missing value also covers a text, fractional or exponent number, because the reader sets a
  // number member only for a JSON integer. The negative test runs first, so -5 gets the amount
  // message and never the limit message; zero passes.
  if (!value || *value < 0) return std::unexpected(kPayRuleAmountMessage);
  if (*value > kAmountLimit) return std::unexpected(kInvalidAmountMessage);
  return Dirhams(*value);
}

// ---- a reader of the JSON grammar (RFC 8259) that keeps only the top-level members a rule has

constexpr int kMaxDepth = 256;

// What a member's value turned out to be.
struct Scalar {
  // The type stays `other` for literals, nested containers and non-integer numbers, so keep()
  // stores an empty member for them.
  enum class Type { text, integer, other } type = Type::other;
  std::string text;
  // This is empty when an integer overflows while the type is still `integer`. keep() then stores
  // an empty member, so an oversized later duplicate clears an earlier valid one.
  std::optional<std::int64_t> integer;  // a JSON integer that fits in signed 64 bits
};

// The reader is single-use: pos_ only moves forward through text_. Because text_ is a view, the
// text must outlive the reader. read_pay_rule_text builds one for a single read().
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Only a top-level object fills members. Any other value is checked for grammar only and gives a
  // PayRuleIn with object false, which validate_pay_rule refuses with the kind message. Trailing
  // non-space text such as "{} x" makes the whole text unreadable.
  std::optional<PayRuleIn> read() {
    PayRuleIn out;
    skip_space();
    if (peek() == '{') {
      out.object = true;
      // The top-level object's member values are read at depth 1.
      if (!object_members(&out)) return std::nullopt;
    } else if (!value(nullptr, 0)) {
      return std::nullopt;
    }
    skip_space();
    if (pos_ != text_.size()) return std::nullopt;
    return out;
  }

 private:
  // Past the end this returns '\0', which no caller's expected character matches. In value() it
  // falls to number(), which then fails.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool at_end() const { return pos_ >= text_.size(); }
  bool take(char c) {
    // The at_end test stops the '\0' that peek returns past the end from ever counting as a match.
    if (peek() != c || at_end()) return false;
    ++pos_;
    return true;
  }
  void skip_space() {
    // Only the four JSON white-space bytes are skipped.
    while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  // The top-level object; each member's value is kept when its key is one of the rule's.
  bool object_members(PayRuleIn* rule) {
    // read() has already seen '{' here.
    ++pos_;  // '{'
    skip_space();
    // "{}" yields object true with every member empty, which validation refuses and
    // normalize_pay_rule turns into the default rule.
    if (take('}')) return true;
    for (;;) {
      skip_space();
      std::string key;
      // Keys must be strings. Duplicate keys are allowed and handled in keep().
      if (!string(&key)) return false;
      skip_space();
      if (!take(':')) return false;
      skip_space();
      Scalar scalar;
      if (!value(&scalar, 1)) return false;
      // keep() runs per member in text order, which is why the last duplicate wins.
      keep(rule, key, scalar);
      skip_space();
      if (take(',')) continue;
      // A trailing comma such as {"a":1,} fails, because after ',' the loop demands another key
      // string.
      return take('}');
    }
  }

  // A later member with the same key replaces an earlier one.
  static void keep(PayRuleIn* rule, const std::string& key, const Scalar& scalar) {
    // A non-text value clears a text member. For example, {"kind":"fixed","kind":1} leaves kind
    // empty.
    auto text = scalar.type == Scalar::Type::text ? std::optional<std::string>(scalar.text) : std::nullopt;
    auto integer = scalar.type == Scalar::Type::integer ? scalar.integer : std::nullopt;
    // Keys must match exactly. An unknown key reaches none of these assignments and changes
    // nothing.
    if (key == "kind") rule->kind = text;
    if (key == "when") rule->when = text;
    if (key == "percent_bp") rule->percent_bp = integer;
    if (key == "rate") rule->rate = integer;
    if (key == "amount") rule->amount = integer;
  }

  // Any value; `scalar` (when given) learns what it was.
  bool value(Scalar* scalar, int depth) {
    // Each container level adds one to the depth. Beyond kMaxDepth the whole text is unreadable,
    // which bounds the recursion through nested() and value().
    if (depth > kMaxDepth) return false;
    switch (peek()) {
      case '{': return nested('}', true, depth);
      case '[': return nested(']', false, depth);
      case '"': {
        std::string text;
        if (!string(&text)) return false;
        if (scalar) {
          scalar->type = Scalar::Type::text;
          scalar->text = std::move(text);
        }
        return true;
      }
      // Only the word itself is checked. "trueX" passes here and then fails at the caller's ',' or
      // closing-bracket test.
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      // The default branch covers '-', digits and every other byte. number() refuses anything that
      // cannot start a number.
      default: return number(scalar);
    }
  }

  // An object or array below the top level, read for its grammar only.
  bool nested(char close, bool with_keys, int depth) {
    // Skips the opening bracket. Values below the top level are read with no Scalar, so nothing in
    // them is kept.
    ++pos_;
    skip_space();
    if (take(close)) return true;
    for (;;) {
      skip_space();
      if (with_keys) {
        if (!string(nullptr)) return false;
        skip_space();
        if (!take(':')) return false;
        skip_space();
      }
      if (!value(nullptr, depth + 1)) return false;
      skip_space();
      if (take(',')) continue;
      return take(close);
    }
  }

  bool literal(std::string_view word) {
    // substr clamps at the end, so a truncated "tru" compares unequal instead of reading past the
    // text.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // Follows the JSON number grammar: optional minus, no plus, no leading zeros. In "01" only the
  // '0' is taken, and the caller then fails on the '1'; a lone "-" fails here.
  bool number(Scalar* scalar) {
    const std::size_t start = pos_;
    take('-');
    if (take('0')) {
      // a leading zero stands alone
    } else if (is_digit(peek())) {
      while (!at_end() && is_digit(peek())) ++pos_;
    } else {
      return false;
    }
    // "5.0" and "1e2" are not integers, so validation treats them as missing and gives the amount
    // message.
    bool integer = true;
    if (take('.')) {
      integer = false;
      if (at_end() || !is_digit(peek())) return false;
      while (!at_end() && is_digit(peek())) ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      integer = false;
      ++pos_;
      // The exponent sign is optional and may be '+' or '-'.
      if (!take('+')) take('-');
      if (at_end() || !is_digit(peek())) return false;
      while (!at_end() && is_digit(peek())) ++pos_;
    }
    if (scalar) {
      scalar->type = integer ? Scalar::Type::integer : Scalar::Type::other;
      // The slice includes the minus sign. "-0" parses to 0.
      if (integer) scalar->integer = parse_int64(text_.substr(start, pos_ - start));
    }
    return true;
  }

  // Digits with an optional minus sign; none when the value leaves the signed 64-bit range.
  static std::optional<std::int64_t> parse_int64(std::string_view digits) {
    // The magnitude is accumulated unsigned and compared to a limit afterwards, so the negative
    // range can reach one further than the positive range.
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    std::uint64_t magnitude = 0;
    for (char c : digits) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      // magnitude*10+digit stays within UINT64_MAX exactly when magnitude <=
      // (UINT64_MAX-digit)/10, so the check comes before the multiplication that could wrap.
      if (magnitude > (UINT64_MAX - digit) / 10) return std::nullopt;
      magnitude = magnitude * 10 + digit;
    }
    // "-9223372036854775808" has magnitude 2^63, which equals the negative limit and is accepted;
    // the same digits without '-' exceed INT64_MAX and give none.
    const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0);
    if (magnitude > limit) return std::nullopt;
    // Unsigned negation wraps, and the cast gives the negative value. A magnitude of 2^63 becomes
    // INT64_MIN.
    if (negative) return static_cast<std::int64_t>(0 - magnitude);
    return static_cast<std::int64_t>(magnitude);
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 marks a byte that is not a hex digit.
    return -1;
  }

  bool hex4(char32_t* unit) {
    // pos_ never exceeds the size, so this subtraction cannot wrap. Fewer than four bytes left
    // fails.
    if (text_.size() - pos_ < 4) return false;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = hex_value(text_[pos_ + i]);
      if (digit < 0) return false;
      // For example, "00e9" gives 0xE9.
      value = value * 16 + static_cast<char32_t>(digit);
    }
    pos_ += 4;
    *unit = value;
    return true;
  }

  // A string with its escapes decoded (into `out` when given); raw control characters, broken
  // escapes, lone surrogates and invalid UTF-8 make the text unreadable.
  bool string(std::string* out) {
    // out is null for nested keys and skipped strings, so those are checked but not copied.
    if (!take('"')) return false;
    for (;;) {
      if (at_end()) return false;
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      // Raw bytes below 0x20 are refused inside a string, as JSON requires.
      if (c < 0x20) return false;
      if (c == '\\') {
        ++pos_;
        if (!escape(out)) return false;
        continue;
      }
      const std::size_t length = utf8_sequence_length(text_, pos_);
      // A length of 0 from utf8_sequence_length is treated as unreadable. Otherwise the whole
      // sequence is copied unchanged.
      if (length == 0) return false;
      if (out) out->append(text_.substr(pos_, length));
      pos_ += length;
    }
  }

  bool escape(std::string* out) {
    // Pairs of an escape letter and the character it means; 'u' is handled separately.
    static constexpr std::array<std::pair<char, char>, 8> kPlain = {
        {{'"', '"'}, {'\\', '\\'}, {'/', '/'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}}};
    if (at_end()) return false;
    // The post-increment consumes the escape letter. Any letter not listed, such as "\x", fails
    // below.
    const char c = text_[pos_++];
    if (c == 'u') return unicode_escape(out);
    for (const auto& [written, meant] : kPlain) {
      if (c != written) continue;
      if (out) out->push_back(meant);
      return true;
    }
    return false;
  }

  bool unicode_escape(std::string* out) {
    char32_t unit = 0;
    if (!hex4(&unit)) return false;
    // A low surrogate with no high surrogate before it is refused.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char32_t low = 0;
      if (!take('\\') || !take('u') || !hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
      // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    if (out) append_utf8(*out, unit);
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string_view pay_rule_kind_text(PayRuleKind kind) {
  for (const auto& [value, name] : kKindNames) {
    if (value == kind) return name;
  }
  // The empty view is reachable only for a value outside the five listed kinds.
  return {};
}

std::optional<PayRuleKind> parse_pay_rule_kind(std::string_view text) {
  for (const auto& [value, name] : kKindNames) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// Every value other than monthly is written as "on_group_start".
std::string_view fixed_when_text(FixedWhen when) { return when == FixedWhen::monthly ? "monthly" : "on_group_start"; }

std::optional<FixedWhen> parse_fixed_when(std::string_view text) {
  // Matching is exact, so letter case and surrounding spaces count.
  if (text == "on_group_start") return FixedWhen::on_group_start;
  if (text == "monthly") return FixedWhen::monthly;
  return std::nullopt;
}

// If the variant's alternatives or the enum are reordered without the other, pay_rule_text writes
// the wrong kind name.
PayRuleKind pay_rule_kind(const PayRule& rule) {
  // The variant's order is the kind enum's order.
  return static_cast<PayRuleKind>(rule.index());
}

std::expected<PayRule, std::string_view> validate_pay_rule(const PayRuleIn& input) {
  std::optional<PayRuleKind> kind;
  // A kind is looked for only in an object, so a top-level text such as "\"fixed\"" still gets the
  // kind message.
  if (input.object && input.kind) kind = parse_pay_rule_kind(*input.kind);
  if (!kind) return std::unexpected(kPayRuleKindMessage);
  switch (*kind) {
    case PayRuleKind::percent_collected:
    case PayRuleKind::percent_billed: {
      // A missing, fractional or oversized percent_bp fails here, since in_range is false for an
      // absent value.
      if (!in_range(input.percent_bp, 0, kWholePercent.value())) return std::unexpected(kPayRulePercentMessage);
      // Dereferencing is safe because in_range returned true only for a present value.
      const BasisPoints bp(*input.percent_bp);
      if (*kind == PayRuleKind::percent_collected) return PercentCollected{bp};
      return PercentBilled{bp};
    }
    case PayRuleKind::per_hour:
    case PayRuleKind::per_session: {
      auto rate = check_money(input.rate);
      if (!rate) return std::unexpected(rate.error());
      if (*kind == PayRuleKind::per_hour) return PerHour{*rate};
      return PerSession{*rate};
    }
    case PayRuleKind::fixed: {
      // `when` is checked before the amount, so a fixed rule missing both reports the `when`
      // message.
      std::optional<FixedWhen> when = input.when ? parse_fixed_when(*input.when) : std::nullopt;
      if (!when) return std::unexpected(kPayRuleWhenMessage);
      auto amount = check_money(input.amount);
      if (!amount) return std::unexpected(amount.error());
      return Fixed{*amount, *when};
    }
  }
  // This is reached only when the kind is outside the five listed cases.
  return std::unexpected(kPayRuleKindMessage);
}

PayRule default_pay_rule() { return PercentCollected{BasisPoints(0)}; }

// The text is built by hand, so the key order is fixed and alphabetical. For example, PerHour with
// rate 1500 gives {"kind":"per_hour","rate":1500}. Kind and `when` names come from fixed tables
// and need no escaping.
std::string pay_rule_text(const PayRule& rule) {
  const std::string kind(pay_rule_kind_text(pay_rule_kind(rule)));
  if (const auto* collected = std::get_if<PercentCollected>(&rule)) {
    return R"({"kind":")" + kind + R"(","percent_bp":)" + std::to_string(collected->percent_bp.value()) + "}";
  }
  if (const auto* billed = std::get_if<PercentBilled>(&rule)) {
    return R"({"kind":")" + kind + R"(","percent_bp":)" + std::to_string(billed->percent_bp.value()) + "}";
  }
  if (const auto* hourly = std::get_if<PerHour>(&rule)) {
    return R"({"kind":")" + kind + R"(","rate":)" + std::to_string(hourly->rate.value()) + "}";
  }
  if (const auto* per_session = std::get_if<PerSession>(&rule)) {
    return R"({"kind":")" + kind + R"(","rate":)" + std::to_string(per_session->rate.value()) + "}";
  }
  // The four get_if tests above leave Fixed as the only remaining alternative.
  const auto& fixed = std::get<Fixed>(rule);
  return R"({"amount":)" + std::to_string(fixed.amount.value()) + R"(,"kind":"fixed","when":")" +
         std::string(fixed_when_text(fixed.when)) + R"("})";
}

// The reader holds a view of `text` only for the length of this call.
std::optional<PayRuleIn> read_pay_rule_text(std::string_view text) { return JsonReader(text).read(); }

PayRule normalize_pay_rule(std::string_view text) {
  // Text written by pay_rule_text for a valid rule reads and validates back to an equal rule. Any
  // unreadable or refused text gives the default rule.
  std::optional<PayRuleIn> members = read_pay_rule_text(text);
  if (!members) return default_pay_rule();
  auto rule = validate_pay_rule(*members);
  return rule ? *rule : default_pay_rule();
}

}  // namespace zuvo::core
