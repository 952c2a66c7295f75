// Trimming, digit keeping and folding, character counts on UTF-8 text.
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

}  // namespace
}  // namespace zuvo::core
