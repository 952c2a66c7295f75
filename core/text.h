// Small text rules shared by the store and the commands: Unicode white space, UTF-8 validity and
// UTF-16LE decoding, each with invalid input replaced by U+FFFD rather than refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zuvo::core {

// `text` without Unicode white space (the White_Space property) at either end.
std::string_view trim_whitespace(std::string_view text);

// Length of the valid UTF-8 sequence that starts at text[i], or 0 when none does there.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);
// `text` with every byte that does not start a valid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);
// UTF-16 little-endian bytes as UTF-8; a last odd byte is a unit with high byte 0; unpaired
// surrogates become U+FFFD.
std::string utf16le_to_utf8(std::string_view bytes);
// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace zuvo::core
