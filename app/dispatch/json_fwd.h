// The names of the bridge's JSON values without their definitions: what a header needs to speak of
// them. Only the files that build or walk a value include app/dispatch/json.h.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace zuvo::app {

using Json = nlohmann::json;                 // keys written in ascending byte order
using OrderedJson = nlohmann::ordered_json;  // keys kept in the order they were set (tests)

// Compact JSON text; non-finite numbers as null; invalid UTF-8 replaced.
std::string to_json_text(const Json& value);

// "null", "boolean", "integer", "floating point", "string", "sequence", "map".
const char* json_kind_name(const Json& value);

}  // namespace zuvo::app
