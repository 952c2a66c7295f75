// The search's letter folding, digit key and the match of one student.
#include <gtest/gtest.h>

#include "core/arabic_search.h"

namespace zuvo::core {
namespace {

// The hamza forms of alef fold to plain alef, ta marbuta folds to ha, and alef maqsura folds to
// ya. Waw and ya with hamza, wasla, tatweel, tanween, Latin letters and digits stay as they are.
TEST(ArabicSearch, FoldsLetterVariantsAndNothingElse) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"أحمد", "احمد"},     {"إيمان", "ايمان"}, {"آمنة", "امنه"}, {"مصطفى", "مصطفي"},
      {"فاطمة", "فاطمه"},   {"ؤئٱـً", "ؤئٱـً"},  // waw/yeh with hamza, wasla, tatweel, diacritics untouched
      {"Ali 12", "Ali 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_arabic(c.in), c.out) << c.in;
}

TEST(ArabicSearch, QueryForms) {
  struct Case {
    const char* q;
    const char* digit_key;
    bool searches_digits;
  };
  const Case cases[] = {
      {" 0912345678 ", "912345678", true},
      {"00218 91 234 5678", "218912345678", true},
      {"1001", "1001", true},
      {"12", "12", false},
      {"007", "7", false},
      {"٠٩١٢٣٤٥٦٧٨", "", false},  // Arabic-Indic digits are no digit key
      {"أحمد", "", false},
  };
  for (const Case& c : cases) {
    SearchQuery query(c.q);
    EXPECT_EQ(query.digit_key, c.digit_key) << c.q;
    EXPECT_EQ(query.searches_digits(), c.searches_digits) << c.q;
  }
  // U+3000, the ideographic space, counts as white space, so this query is empty.
  EXPECT_TRUE(SearchQuery(" \u3000 ").empty());
}

TEST(ArabicSearch, MatchesByFoldedNameThenPhoneOrNumber) {
  struct Case {
    const char* q;
    const char* name;
    const char* phone;
    std::int64_t no;
    bool match;
  };
  // Names match when the folded query appears within the folded name, with either side holding the
  // hamza form. A digit key matches inside the student number (1001 in 11001 and 10010) or inside
  // the phone's digits (910010000 holds 1001). Arabic-Indic digits give no key, so they match
  // nothing here.
  const Case cases[] = {
      {"احمد", "أحمد علي", "+218911111111", 1001, true},
      {"أحمد", "احمد علي", "+218911111111", 1001, true},
      {"فاطمة", "فاطمه سالم", "+218911111111", 1001, true},
      {"مصطفى", "مصطفي", "+218911111111", 1001, true},
      {"ali", "Ali", "+218911111111", 1001, false},  // no case folding
      {"1001", "x", "+218911111111", 11001, true},
      {"1001", "x", "+218911111111", 10010, true},
      {"1001", "x", "+218910010000", 2000, true},
      {"1001", "x", "+218911111111", 1002, false},
      {"0912345678", "x", "+218912345678", 1003, true},
      {"00218 912 345 678", "x", "+218912345678", 1003, true},
      {"12", "x", "+218912345678", 1012, false},  // two digits search names only
      {"٠٩١٢٣٤٥٦٧٨", "x", "+218912345678", 1003, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchQuery(c.q).matches(c.name, c.phone, c.no), c.match) << c.q << " / " << c.name;
  }
}

}  // namespace
}  // namespace zuvo::core
