// Letter folding works on the UTF-8 bytes: every letter involved is a two-byte sequence led by
// D8 or D9, which never occur inside another character's encoding.
#include "core/arabic_search.h"

#include "core/text.h"

namespace zuvo::core {

std::string normalize_arabic(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    auto& lead = reinterpret_cast<unsigned char&>(out[i]);
    auto& tail = reinterpret_cast<unsigned char&>(out[i + 1]);
    if (lead == 0xD8 && (tail == 0xA2 || tail == 0xA3 || tail == 0xA5)) {
      tail = 0xA7;  // alef with madda / hamza above / hamza below -> alef
    } else if (lead == 0xD8 && tail == 0xA9) {
      lead = 0xD9;  // teh marbuta (D8 A9) -> heh (D9 87)
      tail = 0x87;
    } else if (lead == 0xD9 && tail == 0x89) {
      tail = 0x8A;  // alef maksura -> yeh
    } else {
      continue;
    }
    ++i;  // the pair is done; its second byte starts nothing
  }
  return out;
}

SearchQuery::SearchQuery(std::string_view q) : trimmed(trim(q)) {
  folded = normalize_arabic(trimmed);
  std::string digits = digits_only(trimmed);
  digit_key = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
}

bool SearchQuery::matches(std::string_view full_name, std::string_view phone, std::int64_t student_no) const {
  if (normalize_arabic(full_name).find(folded) != std::string::npos) return true;
  if (!searches_digits()) return false;
  if (phone.find(digit_key) != std::string_view::npos) return true;
  return std::to_string(student_no).find(digit_key) != std::string::npos;
}

}  // namespace zuvo::core
