// Writing JSON text directly. A text that is valid UTF-8 and needs no escape is copied as it is;
// any other text is escaped here the way the JSON library writes it (its compact form with broken
// UTF-8 replaced), so an answer reads the same whichever of the two a reader compares it with.
#include "app/dispatch/json_text.h"

#include <charconv>

#include "core/text.h"

namespace zuvo::app {
namespace {

// The bytes a continuation may take after `lead`: the second byte's range depends on the lead
// (no overlong forms, no surrogates, nothing past U+10FFFF); every later one is 80..BF.
struct Utf8Lead {
  int continuations = -1;  // -1: not a lead byte
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

Utf8Lead utf8_lead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};
  if (lead == 0xED) return {2, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {2};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {3};
  return {};
}

// The length of the valid sequence at `at`, or 0 with `broken` set to how many bytes form the
// longest start of one (at least 1): those are replaced by one U+FFFD, and the byte after them is
// read afresh.
std::size_t utf8_sequence(std::string_view text, std::size_t at, std::size_t& broken) {
  const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(text[at]));
  broken = 1;
  if (lead.continuations < 0) return 0;
  for (int k = 1; k <= lead.continuations; ++k) {
    if (at + k >= text.size()) return 0;
    const auto next = static_cast<unsigned char>(text[at + k]);
    const unsigned char low = k == 1 ? lead.low : 0x80;
    const unsigned char high = k == 1 ? lead.high : 0xBF;
    if (next < low || next > high) return 0;
    broken = static_cast<std::size_t>(k) + 1;
  }
  return static_cast<std::size_t>(lead.continuations) + 1;
}

// Appends `text` as a JSON string: ASCII through `core::append_json_ascii`, valid UTF-8 sequences as
// themselves, each broken sequence replaced by one U+FFFD.
void append_escaped(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      core::append_json_ascii(out, c);
      ++at;
      continue;
    }
    std::size_t broken = 0;
    if (const std::size_t length = utf8_sequence(text, at, broken); length > 0) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      out += "\xEF\xBF\xBD";
      at += broken;
    }
  }
  out += '"';
}

// True when `text` is well-formed UTF-8 and holds no character JSON writes escaped.
bool copies_verbatim(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') return false;
      ++at;
      continue;
    }
    std::size_t broken = 0;
    const std::size_t length = utf8_sequence(text, at, broken);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

template <class N>
void append_number(std::string& out, N value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

}  // namespace

void JsonTextWriter::separate() {
  if (after_value_) out_ += ',';
  after_value_ = true;
}

void JsonTextWriter::null_value() {
  separate();
  out_ += "null";
}

void JsonTextWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void JsonTextWriter::integer(std::int64_t value) {
  separate();
  append_number(out_, value);
}

void JsonTextWriter::unsigned_integer(std::uint64_t value) {
  separate();
  append_number(out_, value);
}

void JsonTextWriter::string(std::string_view value) {
  separate();
  if (!copies_verbatim(value)) return append_escaped(out_, value);
  out_ += '"';
  out_ += value;
  out_ += '"';
}

void JsonTextWriter::json_text(std::string_view compact) {
  separate();
  out_ += compact;
}

void JsonTextWriter::open(char bracket) {
  separate();
  out_ += bracket;
  after_value_ = false;
}

void JsonTextWriter::close(char bracket) {
  out_ += bracket;
  after_value_ = true;
}

void JsonTextWriter::begin_array() { open('['); }
void JsonTextWriter::end_array() { close(']'); }
void JsonTextWriter::begin_object() { open('{'); }
void JsonTextWriter::end_object() { close('}'); }

void JsonTextWriter::key(std::string_view name) {
  string(name);
  out_ += ':';
  after_value_ = false;
}

}  // namespace zuvo::app
