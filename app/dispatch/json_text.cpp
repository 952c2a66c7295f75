// Writing JSON text directly. A text that is valid UTF-8 and needs no escape is copied as it is;
// any other text (quotes, backslashes, control characters, broken UTF-8) goes through the same
// serialiser as every other answer, so escapes and replacements come out byte for byte the same.
#include "app/dispatch/json_text.h"

#include <charconv>

#include "app/dispatch/json.h"

namespace zuvo::app {
namespace {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF)
// and holds no character JSON writes escaped.
bool copies_verbatim(std::string_view text) {
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = at + text.size();
  auto continuation = [&](const unsigned char* p, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return p < end && *p >= low && *p <= high;
  };
  while (at < end) {
    const unsigned char lead = *at;
    if (lead < 0x80) {
      if (lead < 0x20 || lead == '"' || lead == '\\') return false;
      ++at;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      if (!continuation(at + 1)) return false;
      at += 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
      if (!continuation(at + 1, low, high) || !continuation(at + 2)) return false;
      at += 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
      if (!continuation(at + 1, low, high) || !continuation(at + 2) || !continuation(at + 3)) return false;
      at += 4;
    } else {
      return false;
    }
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
  if (!copies_verbatim(value)) {
    out_ += to_json_text(Json(std::string(value)));
    return;
  }
  out_ += '"';
  out_ += value;
  out_ += '"';
}

void JsonTextWriter::tree(const Json& value) {
  separate();
  out_ += to_json_text(value);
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
