// UTF-8 aware trimming, digit keeping and folding, character counts.
#include "core/text.h"

#include <cstdint>

namespace zuvo::core {
namespace {

// Decodes the scalar value starting at text[i]; `length` receives its byte length (1 for a broken
// sequence, whose value is then the byte itself).
std::uint32_t decode_at(std::string_view text, std::size_t i, std::size_t& length) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (need == 0 || i + need >= text.size()) return lead;
  std::uint32_t value = lead & (0x3F >> need);
  for (std::size_t k = 1; k <= need; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return lead;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  length = need + 1;
  return value;
}

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t length = 0;
    if (!is_white_space(decode_at(text, start, length))) break;
    start += length;
  }
  std::size_t end = start;  // one past the last non-white character
  for (std::size_t i = start; i < text.size();) {
    std::size_t length = 0;
    bool white = is_white_space(decode_at(text, i, length));
    i += length;
    if (!white) end = i;
  }
  return text.substr(start, end - start);
}

std::optional<std::string> trim_optional_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view trimmed = trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string digits_only(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(c);
  }
  return out;
}

std::string fold_arabic_digits(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    std::uint32_t c = decode_at(text, i, length);
    if (c >= 0x0660 && c <= 0x0669) {
      out.push_back(static_cast<char>('0' + (c - 0x0660)));
    } else if (c >= 0x06F0 && c <= 0x06F9) {
      out.push_back(static_cast<char>('0' + (c - 0x06F0)));
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    std::size_t length = 0;
    decode_at(text, i, length);
    i += length;
  }
  return count;
}

}  // namespace zuvo::core
