// The student search's text rules: folding Arabic letter variants so that common spellings of one
// name meet, the digit key that finds phones and student numbers, and the match of one student.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zuvo::core {

// آ أ إ become ا, ة becomes ه, ى becomes ي; every other character is kept as it is.
std::string normalize_arabic(std::string_view text);

// The forms of one search query.
struct SearchQuery {
  std::string trimmed;    // white space removed at both ends
  std::string folded;     // normalize_arabic of the trimmed query
  std::string digit_key;  // its ASCII digits without leading zeros

  explicit SearchQuery(std::string_view q);
  bool empty() const { return trimmed.empty(); }
  // Whether the digit key is long enough (3 digits or more) to search phones and numbers.
  bool searches_digits() const { return digit_key.size() > 2; }
  // A student matches by folded name, else by phone or student number containing the digit key.
  bool matches(std::string_view full_name, std::string_view phone, std::int64_t student_no) const;
  // The search index's query (FTS5 over the trigrams of `student_search_text`): the trigrams of
  // the folded query (its first 16 distinct ones), or those of the digit key when it is searched.
  // Every student that `matches` accepts is among its results; others may be too, so each is
  // checked again.
  std::string index_query() const;
};

// What the search index holds of one student, whose trigrams it keeps: the folded name; the folded
// name again with a mark (U+0002) before and after every character, so that one typed character
// "c" is the trigram "\x02c\x02" and two typed characters "cd" the trigram "c\x02d"; the phone;
// and the student number, each part after a U+0001. The index (a contentless FTS5 table) keeps only
// the trigrams of the text as it was made when each student was written: any change to this text,
// to normalize_arabic or to the trigrams needs a migration step that rebuilds the index.
std::string student_search_text(std::string_view full_name, std::string_view phone, std::int64_t student_no);

}  // namespace zuvo::core
