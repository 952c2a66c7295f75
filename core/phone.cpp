// normalize_phone: one pass that keeps digits (and one leading "+"), then the prefix rule and the
// national-number test.
#include "core/phone.h"

namespace zuvo::core {
namespace {

// The working text: ASCII digits with at most one leading "+"; none when a character refuses it.
std::optional<std::string> phone_digits(std::string_view typed) {
  std::string work;
  work.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const auto byte = static_cast<unsigned char>(typed[i]);
    if (byte >= '0' && byte <= '9') {
      work.push_back(static_cast<char>(byte));
    } else if (byte == ' ' || byte == '(' || byte == ')' || byte == '-') {
      continue;
    } else if (byte == '+') {
      if (!work.empty()) return std::nullopt;
      work.push_back('+');
    } else if (byte == 0xD9 && i + 1 < typed.size()) {
      // U+0660..U+0669 are D9 A0..D9 A9 in UTF-8.
      const auto next = static_cast<unsigned char>(typed[i + 1]);
      if (next < 0xA0 || next > 0xA9) return std::nullopt;
      work.push_back(static_cast<char>('0' + (next - 0xA0)));
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return work;
}

bool is_national_number(std::string_view national) {
  if (national.size() != 9 || national[0] != '9' || national[1] < '1' || national[1] > '5') return false;
  for (char c : national) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> normalize_phone(std::string_view typed) {
  auto work = phone_digits(typed);
  if (!work) return std::nullopt;
  std::string_view text = *work;
  // The first prefix that matches decides; no later rule is tried.
  std::string_view national = text;
  if (text.starts_with("+218")) {
    national = text.substr(4);
  } else if (text.starts_with("00218")) {
    national = text.substr(5);
  } else if (text.starts_with("0")) {
    national = text.substr(1);
  }
  if (!is_national_number(national)) return std::nullopt;
  return "+218" + std::string(national);
}

}  // namespace zuvo::core
