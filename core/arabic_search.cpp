// Letter folding works on the UTF-8 bytes: every letter involved is a two-byte sequence led by
// D8 or D9, which never occur inside another character's encoding.
#include "core/arabic_search.h"

#include <set>
#include <vector>

#include "core/text.h"

namespace zuvo::core {
namespace {

constexpr char kPartMark = '\x01';    // between the parts of a student's indexed text
constexpr char kLetterMark = '\x02';  // around each character of the name's second form

// The characters of a UTF-8 text, each as its bytes (a character starts at every byte that is not
// a continuation byte), as the index's trigram tokenizer counts them.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      out.push_back(text.substr(start, i - start));
      start = i;
    }
  }
  return out;
}

// At most this many terms are asked of the index: any of a text's trigrams narrow the students
// to a set that holds every match (each is checked afterwards), and a few already narrow it to
// almost only the matches; a pasted page of text must not become thousands of terms.
constexpr std::size_t kMostTerms = 16;

// The index terms a typed text must all have: its trigrams (the first few distinct ones), or for
// one or two characters the marked trigram the name's second form holds for them.
std::set<std::string> terms_of(std::string_view typed) {
  const std::vector<std::string_view> chars = characters(typed);
  std::set<std::string> terms;
  if (chars.size() == 1) terms.insert(std::string(1, kLetterMark) + std::string(chars[0]) + kLetterMark);
  if (chars.size() == 2) terms.insert(std::string(chars[0]) + kLetterMark + std::string(chars[1]));
  for (std::size_t i = 0; i + 3 <= chars.size() && terms.size() < kMostTerms; ++i) {
    terms.insert(std::string(chars[i]) + std::string(chars[i + 1]) + std::string(chars[i + 2]));
  }
  return terms;
}

// "(\"t1\" AND \"t2\" ...)", each term quoted as the index's query language asks.
std::string all_of(const std::set<std::string>& terms) {
  std::string out = "(";
  for (const std::string& term : terms) {
    if (out.size() > 1) out += " AND ";
    out += '"';
    for (char c : term) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out + ")";
}

}  // namespace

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

std::string SearchQuery::index_query() const {
  std::string out = all_of(terms_of(folded));
  if (searches_digits()) out += " OR " + all_of(terms_of(digit_key));
  return out;
}

std::string student_search_text(std::string_view full_name, std::string_view phone, std::int64_t student_no) {
  const std::string folded = normalize_arabic(full_name);
  std::string out = folded;
  out += kPartMark;
  out += kLetterMark;
  for (std::string_view c : characters(folded)) {
    out += c;
    out += kLetterMark;
  }
  out += kPartMark;
  out += phone;
  out += kPartMark;
  out += std::to_string(student_no);
  return out;
}

}  // namespace zuvo::core
