// The shared pieces of record reading: whole numbers, their refusals, and the control-character
// rule for texts.
#include "app/frame/record.h"

#include "core/text.h"

namespace zuvo::app {

std::optional<std::int64_t> whole_number(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(v);
  }
  return std::nullopt;
}

void refuse_number(const Json& value, Reading& reading, std::string_view type) {
  if (value.is_number()) {
    reading.fail(std::string("invalid value: ") + json_kind_name(value) + ", expected " + std::string(type));
  } else {
    reading.mismatch(value, type);
  }
}

bool has_forbidden_controls(std::string_view text, TextKind kind) {
  if (kind == TextKind::secret) return false;
  // White space at either end is trimmed before anything is kept, so only what stays is judged.
  for (char c : core::trim(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20) continue;
    if (kind == TextKind::multiline && (c == '\n' || c == '\r' || c == '\t')) continue;
    return true;
  }
  return false;
}

}  // namespace zuvo::app
