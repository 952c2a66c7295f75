// The money and staff commands name the input an Arabic refusal is about by words of its message;
// the two tables live here, on one implementation. Everywhere else a refusal carries its field
// from where it is raised.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "app/dispatch/command_error.h"
#include "store/store_error.h"

namespace zuvo::app {

// A message containing `word` (and, when `also` is given, one of its words too) names `field`.
struct WordField {
  std::string_view word;
  std::string_view field;
  std::initializer_list<std::string_view> also = {};
};

// Sets the field of a `validation` or `not_found` error from the first rule, in order, that its
// message meets; an error that already names a field keeps it.
CommandError with_field_from_words(CommandError error, std::span<const WordField> rules);

// store_error_to_command_error, then the field from the finance word table.
CommandError finance_error(const store::StoreError& error);

// store_error_to_command_error, then the field from the staff word table.
CommandError staff_error(const store::StoreError& error);

}  // namespace zuvo::app
