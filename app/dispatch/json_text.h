// Compact JSON text written straight from values, for answers too large to build as a tree first
// (thousands of rows): the bytes are exactly those `to_json_text` gives for the tree the same
// values would make, so a page cannot tell which way an answer was written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/dispatch/json_fwd.h"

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
  // A value that has no writer of its own, written as its tree would be.
  void tree(const Json& value);
  void tree(const OrderedJson& value);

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
