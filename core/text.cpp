// White space, digits, character counts, UTF-8 validation, UTF-16LE decoding and templates.
#include "core/text.h"

#include <optional>

namespace zuvo::core {
namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

// Expects the len bytes at i to form a valid sequence already; it only strips the lead's length
// bits and each continuation's 10 prefix. Example: D8 A7 with len 2 gives (0x18 << 6) | 0x27 =
// 0x627.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t len) {
  auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1f) << 6) | (b(1) & 0x3f);
    case 3: return ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3f) << 12) | ((b(2) & 0x3f) << 6) | (b(3) & 0x3f);
  }
}

// The bytes a continuation may take after a lead byte: the second byte's range depends on the lead
// (no overlong forms, no surrogates, nothing past U+10FFFF); every later one is 80..BF.
struct Utf8Lead {
  int continuations = -1;  // -1: not a lead byte
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

// C0, C1, bare continuations 80..BF and F5..FF fall to the default and are no lead. E0 needs a
// second byte of A0 or more, ED stops at 9F, F0 starts at 90 and F4 stops at 8F; other leads take
// the plain 80..BF range.
constexpr Utf8Lead utf8_lead(unsigned char lead) {
  if (lead < 0x80) return {0};
  if (lead >= 0xC2 && lead <= 0xDF) return {1};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};
  if (lead == 0xED) return {2, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {2};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {3};
  return {};
}

// The sequence at text[i] (i inside the text): a valid one and its length, or a broken one and the
// length of its longest start that could still have become valid (at least 1).
struct Utf8Step {
  std::size_t length = 1;
  bool valid = false;
};

Utf8Step utf8_step(std::string_view text, std::size_t i) {
  const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(text[i]));
  if (lead.continuations < 0) return {};
  for (int k = 1; k <= lead.continuations; ++k) {
    // Running off the end is broken, with length k: the lead plus the continuations that were
    // there. Example: E2 82 at the very end gives length 2.
    if (i + k >= text.size()) return {static_cast<std::size_t>(k), false};
    const auto next = static_cast<unsigned char>(text[i + k]);
    // Only the first continuation uses the lead's narrowed range. A failure at k reports k bytes,
    // so the offending byte is not swallowed and can start the next sequence.
    if (next < (k == 1 ? lead.low : 0x80) || next > (k == 1 ? lead.high : 0xBF)) {
      return {static_cast<std::size_t>(k), false};
    }
  }
  return {static_cast<std::size_t>(lead.continuations) + 1, true};
}

// One ASCII character inside a JSON string: quotes, backslashes and control characters escaped.
void append_json_ascii(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (c >= 0x20) {
    out += static_cast<char>(c);
    return;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\u00";
  out += kDigits[c >> 4];
  out += kDigits[c & 0x0F];
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

char32_t code_point_at(std::string_view text, std::size_t i, std::size_t len) { return decode_at(text, i, len); }

// 0 stands both for an index past the end and for a broken sequence; callers treat it as one byte
// to skip, count or replace.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  const Utf8Step step = utf8_step(text, i);
  return step.valid ? step.length : 0;
}

std::string_view trim(std::string_view text) {
  // Leading: walk forward over white code points.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t len = utf8_sequence_length(text, start);
    // A broken byte is not white space, so it ends the leading walk.
    if (len == 0 || !is_white_space(decode_at(text, start, len))) break;
    start += len;
  }
  // Trailing: find the end of the last code point that is not white space.
  std::size_t end = start;
  for (std::size_t i = start; i < text.size();) {
    std::size_t len = utf8_sequence_length(text, i);
    // A broken byte counts as content: it is kept and moves end past itself.
    if (len == 0) {
      end = i + 1;
      ++i;
      continue;
    }
    if (!is_white_space(decode_at(text, i, len))) end = i + len;
    i += len;
  }
  return text.substr(start, end - start);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // Example: U+0627 is below 0x800, giving 0xC0 | 0x18 = D8 and 0x80 | 0x27 = A7.
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

bool is_valid_utf8(std::string_view text) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    // Reports read tens of thousands of names: an ASCII byte, and a lead byte from C2 to DF with
    // its one continuation byte, are taken here; anything else by the full rules.
    if (lead < 0x80) {
      ++i;
    } else if (lead >= 0xC2 && lead <= 0xDF && i + 1 < text.size() && (byte(i + 1) & 0xC0) == 0x80) {
      i += 2;
    } else {
      const Utf8Step step = utf8_step(text, i);
      if (!step.valid) return false;
      i += step.length;
    }
  }
  return true;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = utf8_sequence_length(text, i);
    // Each broken byte gets its own U+FFFD and the next byte is tried again as a lead, so E2 82 41
    // becomes two replacements followed by A.
    if (len == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string utf16le_to_utf8(std::string_view bytes) {
  auto unit = [&](std::size_t k) -> char32_t {
    char32_t low = static_cast<unsigned char>(bytes[2 * k]);
    char32_t high = 2 * k + 1 < bytes.size() ? static_cast<unsigned char>(bytes[2 * k + 1]) : 0;
    return low | (high << 8);
  };
  // Rounding up keeps a last odd byte as one more unit, which unit() reads with high byte 0.
  const std::size_t units = (bytes.size() + 1) / 2;
  std::string out;
  for (std::size_t k = 0; k < units; ++k) {
    char32_t u = unit(k);
    // A high surrogate pairs only with a low one right after it, and the pair uses up both units.
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xd800 && u <= 0xdbff && k + 1 < units && unit(k + 1) >= 0xdc00 && unit(k + 1) <= 0xdfff) {
      append_utf8(out, 0x10000 + ((u - 0xd800) << 10) + (unit(k + 1) - 0xdc00));
      ++k;
    } else if (u >= 0xd800 && u <= 0xdfff) {
      out += kReplacement;
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::optional<std::string> trim_optional_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // trim returns a view into *text, so it is copied into a new string before returning.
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
    std::size_t len = utf8_sequence_length(text, i);
    // A broken byte decodes as 0, outside both digit ranges, and so is copied as one byte
    // unchanged.
    char32_t c = len == 0 ? 0 : decode_at(text, i, len);
    if (c >= 0x0660 && c <= 0x0669) {
      // Example: U+0663 gives '0' + 3, the character '3'.
      out.push_back(static_cast<char>('0' + (c - 0x0660)));
    } else if (c >= 0x06F0 && c <= 0x06F9) {
      out.push_back(static_cast<char>('0' + (c - 0x06F0)));
    } else {
      out.append(text.substr(i, len == 0 ? 1 : len));
    }
    i += len == 0 ? 1 : len;
  }
  return out;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  // count rises once per turn, whether the step was a valid sequence or one broken byte; the empty
  // text counts 0.
  for (std::size_t i = 0; i < text.size(); ++count) {
    std::size_t len = utf8_sequence_length(text, i);
    i += len == 0 ? 1 : len;
  }
  return count;
}

std::string fill_template(std::string_view template_text, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  std::size_t i = 0;
  while (i < template_text.size()) {
    // The search resumes after the placeholder in the template, never inside an argument, so a
    // "{}" within an argument stays. Example: "{} of {}" with the single argument "3" gives "3 of
    // {}"; extra arguments are ignored.
    const std::size_t at = template_text.find("{}", i);
    if (at == std::string_view::npos || next == args.end()) {
      out.append(template_text.substr(i));
      break;
    }
    out.append(template_text.substr(i, at - i));
    out.append(*next++);
    i = at + 2;
  }
  return out;
}

std::string join_with_arabic_comma(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    // Comparing addresses, not contents, puts the separator before every element but the first
    // even when texts repeat; an empty list gives the empty text.
    if (&text != &texts.front()) out += "\u060c ";
    out += text;
  }
  return out;
}

void append_json_string(std::string& out, std::string_view text, BrokenUtf8 broken) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  // Bytes that need no change are not copied one by one: plain marks where the untouched run
  // began, and the run is appended in one piece only before an escape or replacement and once at
  // the end.
  std::size_t plain = 0;  // where the run copied as it stands began
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      // DEL (0x7F) and all other printable ASCII stay in the run.
      if (c >= 0x20 && c != '"' && c != '\\') {
        ++at;
        continue;
      }
      out.append(text.substr(plain, at - plain));
      append_json_ascii(out, c);
      plain = ++at;
      continue;
    }
    const Utf8Step step = utf8_step(text, at);
    // A valid multibyte sequence stays in the run as it stands.
    if (step.valid) {
      at += step.length;
      continue;
    }
    out.append(text.substr(plain, at - plain));
    out += kReplacement;
    // For E2 82 followed by A, per_sequence skips both bytes that utf8_step measured and writes
    // one U+FFFD; per_byte skips E2 alone, then 82 is broken again, giving two.
    at += broken == BrokenUtf8::per_sequence ? step.length : 1;
    plain = at;
  }
  out.append(text.substr(plain));
  out += '"';
}

}  // namespace zuvo::core
