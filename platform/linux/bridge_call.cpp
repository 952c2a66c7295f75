// Delivery of page calls and the bridge's own JSON strings.
#include "platform/linux/bridge_call.h"

#include <cstdio>
#include <exception>

namespace zuvo::platform {
namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one.
size_t utf8_sequence_length(std::string_view text, size_t i) {
  auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  unsigned char lead = byte(i);
  // The lead byte sets the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4, and
  // continuation bytes or 0xF8 and above give 0.
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text counts as invalid.
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t k = 1; k < length; ++k) code = (code << 6) | (byte(i + k) & 0x3F);
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Overlong forms, values above U+10FFFF and surrogates are refused. For example, C0 80 decodes
  // to 0, which is below 0x80, and F4 90 80 80 decodes to 0x110000.
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string json_string(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = utf8_sequence_length(text, i);
    if (length == 0) {
      // The three UTF-8 bytes of U+FFFD.
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  out += '"';
  return out;
}

void deliver_call(const std::function<bool(BridgeCall&&)>& handler, BridgeCall call) {
  // Our own copy answers an unknown name: the handler releases such a call unanswered.
  Responder own = call.respond;
  // The name is copied before the call is moved into the handler, because the not-found message
  // needs it.
  std::string name = call.name;
  try {
    if (handler && handler(std::move(call))) return;
    // An empty handler or one returning false both end here.
    own(false, json_string("Command " + name + " not found"));
  } catch (const std::exception& failure) {
    // The exception's text goes only to stderr, and the page gets the fixed message.
    std::fprintf(stderr, "[zuvo] internal error: a command call failed: %s\n", failure.what());
    own(false, json_string("the call failed inside the program"));
  } catch (...) {
    std::fprintf(stderr, "[zuvo] internal error: a command call failed\n");
    own(false, json_string("the call failed inside the program"));
  }
}

}  // namespace zuvo::platform
