// Writing JSON text directly. Texts are escaped the way the JSON library writes them (its compact
// form, each broken UTF-8 sequence replaced once), so an answer reads the same whichever of the two
// a reader compares it with.
#include "app/dispatch/json_text.h"

#include <charconv>

#include "core/text.h"

namespace zuvo::app {
namespace {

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
  core::append_json_string(out_, value, core::BrokenUtf8::per_sequence);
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
