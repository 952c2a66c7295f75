// The check a command declares: who may call it, by the permission catalogue's keys. The frame
// runs it (app/frame/command.h); the dispatcher's table keeps it beside each command.
#pragma once

#include <string_view>

namespace zuvo::app {

struct Check {
  enum class Kind {
    anyone,     // no sign-in needed (the body may still ask)
    signed_in,  // any signed-in account
    read,       // a manager, or an account holding `key`
    either,     // ... holding `key` or `other`
    write,      // require_write_permission(`key`)
    approval,   // signed in, then authorize_with_approval(`key`, the `approval` argument, action `other`)
  };
  Kind kind = Kind::anyone;
  std::string_view key;
  std::string_view other;
  std::string_view missing_approval;  // approval: the refusal when no approval row results
  // approval: an account that does not hold `key` is refused before any manager's credentials
  // are judged, so that no sign-in attempt of a manager is spent on a request that cannot run.
  bool key_before_approval = false;

  static constexpr Check anyone() { return {}; }
  static constexpr Check signed_in() { return {Kind::signed_in}; }
  static constexpr Check read(std::string_view key) { return {Kind::read, key}; }
  static constexpr Check either(std::string_view key, std::string_view other) { return {Kind::either, key, other}; }
  static constexpr Check write(std::string_view key) { return {Kind::write, key}; }
  static constexpr Check approval(std::string_view key, std::string_view action, std::string_view missing_text) {
    return {Kind::approval, key, action, missing_text};
  }
  constexpr Check key_first() const {
    Check check = *this;
    check.key_before_approval = true;
    return check;
  }
};

}  // namespace zuvo::app
