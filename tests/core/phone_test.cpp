// normalize_phone over every accepted shape and every way a text is refused.
#include "core/phone.h"

#include <gtest/gtest.h>

namespace zuvo::core {
namespace {

TEST(NormalizePhone, AcceptedShapesGiveTheStoredForm) {
  const char* accepted[] = {
      "0912345678",         "091 234 5678",      "091-234-5678", "(091) 234-5678",
      "٠٩١٢٣٤٥٦٧٨",  // Arabic-Indic digits
      "٠٩١2345٦٧٨",  // mixed with ASCII digits
      "00218912345678",     "00218 91 234 5678",
      "+218912345678",  // the stored form comes back unchanged
      "+ 218 912345678",
      " (+218) 91-2345678",  // separators before the "+" do not count
      "912345678",
  };
  for (const char* typed : accepted) {
    EXPECT_EQ(normalize_phone(typed), std::optional<std::string>("+218912345678")) << typed;
  }
  // Every second digit from 1 to 5 is a mobile network.
  EXPECT_EQ(normalize_phone("0951111111"), std::optional<std::string>("+218951111111"));
  EXPECT_EQ(normalize_phone("0921111111"), std::optional<std::string>("+218921111111"));
}

TEST(NormalizePhone, RefusedTexts) {
  const char* refused[] = {
      "",
      " ( ) - ",
      "0902345678",  // second digit 0
      "0962345678",  // second digit 6..9
      "0992345678",
      "0812345678",      // first digit not 9
      "09123456",        // eight digits after the prefix
      "091234567890",    // ten digits
      "218912345678",    // country code without + or 00 falls under the bare rule
      "+2180912345678",  // trunk 0 kept after the country code
      "002180912345678",
      "0+912345678",     // "+" after a digit
      "++218912345678",  // second "+"
      "0912345678+",     // "+" at the end
      "\t0912345678",    // other white space is not skipped, not even at the ends
      "0912345678\n",
      "\u00a00912345678",
      "091.234.5678",
      "091/2345678",
      "۰۹۱۲۳۴۵۶۷۸",  // Extended Arabic-Indic digits
      "09l2345678",
  };
  for (const char* typed : refused) EXPECT_EQ(normalize_phone(typed), std::nullopt) << typed;
}

}  // namespace
}  // namespace zuvo::core
