// RuleRefusal: a rule's refusal of some input, with the Arabic message the staff read and the
// input key the page marks, so no caller has to guess the field from the words.
#pragma once

#include <string>

namespace zuvo::core {

struct RuleRefusal {
  std::string message_ar;
  std::string field;
};

}  // namespace zuvo::core
