// Fixed choices and their texts: a choice's text table read both ways, and a choice as the page
// sent it: one of the known values, or the text of an unknown one. The text is parsed once where it
// comes in; an unknown text is kept rather than refused there, so the rule that refuses it does so
// at its own turn, after the checks before it, in its own words.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zuvo::core {

// One value of a fixed choice beside its text, exact (letter case counts, nothing trimmed).
template <class E>
struct ChoiceText {
  E value;
  std::string_view text;
};

template <class E, std::size_t N>
constexpr std::string_view text_in(const ChoiceText<E> (&table)[N], E value) {
  for (const ChoiceText<E>& entry : table) {
    if (entry.value == value) return entry.text;
  }
  return table[0].text;
}

template <class E, std::size_t N>
constexpr bool parse_in(const ChoiceText<E> (&table)[N], std::string_view text, E& out) {
  for (const ChoiceText<E>& entry : table) {
    if (entry.text == text) {
      out = entry.value;
      return true;
    }
  }
  return false;
}

template <class E>
class SentChoice {
 public:
  using value_type = E;

  SentChoice() = default;  // an unknown, empty text
  SentChoice(E value) : known_(value) {}
  // The text as sent: the value it names (`parse_enum(text, E&)`, found beside E), else unknown.
  template <class T>
  requires std::convertible_to<const T&, std::string_view> SentChoice(const T& text) {
    const std::string_view sent = text;
    E value{};
    if (parse_enum(sent, value)) {
      known_ = value;
    } else {
      unknown_text_ = std::string(sent);
    }
  }

  // The value, when the text named one.
  const std::optional<E>& known() const { return known_; }
  // The text as sent when it named none.
  const std::string& unknown_text() const { return unknown_text_; }

  friend bool operator==(const SentChoice& choice, E value) { return choice.known_ == value; }

 private:
  std::optional<E> known_;
  std::string unknown_text_;
};

}  // namespace zuvo::core
