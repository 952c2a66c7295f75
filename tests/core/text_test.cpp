// Trimming, digit keeping and folding, character counts on UTF-8 text, UTF-8 validity, JSON strings.
#include <gtest/gtest.h>

#include "core/text.h"

namespace zuvo::core {
namespace {

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnlyAtTheEnds) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"  Rent  ", "Rent"},
      {"\u00a0\u3000إيجار\u2003", "إيجار"},
      {"\t\n", ""},
      {"a b", "a b"},
      {"\u200b x", "\u200b x"},  // zero-width space is not white space
      {"", ""},
      {"\xff ", "\xff"},  // a broken byte is kept, not misread
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
  EXPECT_EQ(trim_optional_text(std::nullopt), std::nullopt);
  EXPECT_EQ(trim_optional_text(std::string(" \u00a0 ")), std::nullopt);
  EXPECT_EQ(trim_optional_text(std::string(" x ")), std::string("x"));
}

TEST(Text, DigitsAndFolding) {
  EXPECT_EQ(digits_only("GB12 ٣٤-56"), "1256");
  EXPECT_EQ(fold_arabic_digits("٠٩١-۲۳٤ x"), "091-234 x");
  EXPECT_EQ(digits_only(fold_arabic_digits("IBAN ١٢٣٤۵۶")), "123456");
  EXPECT_EQ(char_count("إيجار"), 5u);
  EXPECT_EQ(char_count("a\xffz"), 3u);
}

// The whole-text check takes its quick path only where the full rules would agree.
TEST(Text, Utf8ValidityRefusesEveryBrokenOrForbiddenSequence) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii \x7f", true},
      {"أحمد علي \xDF\xBF", true},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true},
      {"\xEF\xBF\xBD", true},  // U+FFFD itself
      {"\xC2", false},         // two-byte lead at the end
      {"\xD8x", false},        // lead without its continuation
      {"\xC0\xAF", false},     // overlong, a lead the quick path never takes
      {"\xC1\xBF", false},
      {"\xE0\x80\x80", false},
      {"\xED\xA0\x80", false},  // surrogate
      {"\xF4\x90\x80\x80", false},
      {"\xE2\x82", false},
      {"a\x80", false},  // a lone continuation
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
    EXPECT_EQ(valid_utf8(c.text) == c.text, c.valid) << testing::PrintToString(c.text);
  }
}

// A JSON string replaces broken UTF-8 once per broken sequence (as the JSON library does, which the
// answers must match) or once per byte (as stored journal rows have it); everything else is alike.
TEST(Text, JsonStringsEscapeAndReplaceBrokenUtf8AsTheirPolicySays) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  std::string controls;
  for (char c = 0; c < 0x20; ++c) controls.push_back(c);
  struct Case {
    std::string text;
    std::string per_sequence;  // the inside of the JSON string
    std::string per_byte;
  };
  const Case cases[] = {
      {"", "", ""},
      {"plain / ascii", "plain / ascii", "plain / ascii"},
      {"أحمد علي \xE2\x82\xAC", "أحمد علي \xE2\x82\xAC", "أحمد علي \xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
      {controls,
       R"(\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
       R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f)",
       R"(\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
       R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f)"},
      {"a\"b\\c", R"(a\"b\\c)", R"(a\"b\\c)"},
      {"del \x7f kept", "del \x7f kept", "del \x7f kept"},
      // cut short: one start of a sequence, replaced once or per byte
      {"cut \xE2\x82", "cut " + r, "cut " + r + r},
      {"\xF0\x9F\x98x", r + "x", r + r + r + "x"},
      {"\xE2\x82\"", r + R"(\")", r + r + R"(\")"},
      {"\xD8", r, r},
      // bytes that start nothing valid: replaced one by one either way
      {"overlong \xC0\xAF", "overlong " + r + r, "overlong " + r + r},
      {"\xE0\x80\x80", r + r + r, r + r + r},
      {"surrogate \xED\xA0\x80", "surrogate " + r + r + r, "surrogate " + r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r, r + r + r + r},
      {"\x80\xBF\xF5\xFF", r + r + r + r, r + r + r + r},
  };
  for (const Case& c : cases) {
    for (auto [policy, inside] :
         {std::pair{BrokenUtf8::per_sequence, c.per_sequence}, std::pair{BrokenUtf8::per_byte, c.per_byte}}) {
      std::string out = "[";
      append_json_string(out, c.text, policy);
      EXPECT_EQ(out, "[\"" + inside + "\"") << testing::PrintToString(c.text);
    }
  }
}

}  // namespace
}  // namespace zuvo::core
