// Small text rules shared by the subsystems: trimming Unicode white space, keeping digits, folding
// Arabic-Indic digits to ASCII, counting characters, UTF-8 validity and UTF-16LE decoding (invalid
// input replaced by U+FFFD rather than refused), filling message templates.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core {

// The text without Unicode white space (the White_Space property: U+0009–000D, U+0020, U+0085,
// U+00A0, U+1680, U+2000–200A, U+2028, U+2029, U+202F, U+205F, U+3000) at both ends.
std::string_view trim(std::string_view text);

// Absent stays absent; a present text is trimmed and becomes absent when nothing is left.
std::optional<std::string> trim_optional_text(const std::optional<std::string>& text);

// The ASCII digits 0 to 9 of the text in their order; everything else (Arabic-Indic digits
// included) is dropped.
std::string digits_only(std::string_view text);

// Arabic-Indic (U+0660–0669) and Eastern Arabic-Indic (U+06F0–06F9) digits become ASCII digits;
// everything else is kept.
std::string fold_arabic_digits(std::string_view text);

// Number of Unicode scalar values in UTF-8 text (each byte of a broken sequence counts as one).
std::size_t char_count(std::string_view text);

// Whether the code point has the Unicode White_Space property (the set `trim` removes).
bool is_white_space(char32_t c);
// The code point of the valid sequence of `len` bytes at text[i] (see utf8_sequence_length).
char32_t code_point_at(std::string_view text, std::size_t i, std::size_t len);

// Length of the valid UTF-8 sequence that starts at text[i], or 0 when none does there.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);
// Whether the whole text is valid UTF-8: no overlong form, surrogate, code point past U+10FFFF or
// sequence cut short. Quick on ASCII and on two-byte sequences (Arabic letters).
bool is_valid_utf8(std::string_view text);
// `text` with every byte that does not start a valid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);
// UTF-16 little-endian bytes as UTF-8; a last odd byte is a unit with high byte 0; unpaired
// surrogates become U+FFFD.
std::string utf16le_to_utf8(std::string_view bytes);
// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);

// How a JSON string replaces broken UTF-8 with U+FFFD: once for each broken sequence (the longest
// start of a valid sequence, as the JSON library writes it) or once for each of its bytes.
enum class BrokenUtf8 { per_sequence, per_byte };
// Appends `text` as a JSON string: quotes, backslashes and control characters escaped (\n, \t and
// the like where JSON has a short form, else \u00XX), valid UTF-8 and DEL as they stand, broken
// UTF-8 replaced as `broken` says.
void append_json_string(std::string& out, std::string_view text, BrokenUtf8 broken);

// Fills each "{}" of the template with the next argument, in order; placeholders past the last
// argument stay as they are. Messages and activity summaries are written this way.
std::string fill_template(std::string_view template_text, std::initializer_list<std::string_view> args);

// The texts in order with an Arabic comma and a space ("، ") between each two.
std::string join_with_arabic_comma(const std::vector<std::string>& texts);

}  // namespace zuvo::core
