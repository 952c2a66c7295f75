// Libyan mobile numbers: the one rule that turns a typed number into its stored form "+218" and
// nine digits (first 9, second 1 to 5). Every phone stored for a person passed through it, so
// stored phones compare as plain texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::core {

// The stored form of a typed number, or none when it is no Libyan mobile number. Accepts the
// national number after "+218", after "00218", after one "0", or alone; skips spaces, hyphens and
// parentheses; reads Arabic-Indic digits. Does not trim: any other character refuses the text.
std::optional<std::string> normalize_phone(std::string_view typed);

}  // namespace zuvo::core
