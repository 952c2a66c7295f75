// Compact JSON text written straight from values: the one writer every answer and every error goes
// out through. The bytes are exactly those the JSON library would write for the same values (keys
// in the order written), so escapes and numbers read as that library reads and writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zuvo::app {

// An answer already written as JSON text.
struct JsonText {
  std::string text;
};

class JsonTextWriter {
 public:
  void null_value();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void string(std::string_view value);
  // A value that is already compact JSON text, written by the JSON library (a value handed on, a
  // stored preference in its normal form); copied as it is.
  void json_text(std::string_view compact);

  void begin_array();
  void end_array();
  void begin_object();
  void end_object();
  // The next member's key; its value follows.
  void key(std::string_view name);

  JsonText take() { return JsonText{std::move(out_)}; }

 private:
  void separate();
  void open(char bracket);
  void close(char bracket);

  std::string out_;
  bool after_value_ = false;  // a value ended: the next one needs a comma
};

}  // namespace zuvo::app
