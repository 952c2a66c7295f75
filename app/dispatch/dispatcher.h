// The single door through which the page reaches the native side: matches the command name
// byte for byte and hands the call to its command, on the calling thread or as a background task.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "app/dispatch/command_check.h"

namespace zuvo::app {

struct AppState;
class CallRecord;
class Shell;

// A command as the dispatcher sees it: fetches AppState, decodes, checks, works and answers the
// call exactly once (see app/frame/command.h, where every command is declared).
struct CommandEntry {
  std::string_view name;
  void (*run)(const void* declared, Shell& shell, CallRecord& call) = nullptr;
  std::shared_ptr<const void> declared;  // the command's own declaration, given to `run`
  bool background = false;               // runs as a task on the shell's runtime
  Check check;                           // who may call it
};

// The commands a dispatcher serves, given by whoever builds it (the program's start-up, a test),
// indexed for matching a name by its length in bytes, then exactly. Not copied: calls keep
// pointers to its entries, so it outlives every call dispatched through it.
class CommandTable {
 public:
  static constexpr std::size_t kLongestName = 24;

  explicit CommandTable(std::vector<CommandEntry> entries);
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  // The entry of exactly this name, or none (nothing allocated per call).
  const CommandEntry* find(std::string_view name) const;
  std::span<const CommandEntry> entries() const { return entries_; }

 private:
  std::vector<CommandEntry> entries_;
  // by_length_[n]: the entries whose name is n bytes long.
  std::array<std::vector<const CommandEntry*>, kLongestName + 1> by_length_;
};

// True when the call was taken (it is or will be answered); false for a name not in `commands`,
// whose call is released unanswered (the bridge then answers "Command {name} not found").
bool dispatch_command(const CommandTable& commands, Shell& shell, CallRecord&& call);

// The registered AppState, or none after rejecting the call with the shell's "state not managed"
// text.
AppState* fetch_state(Shell& shell, CallRecord& call);

// The 62 command names of the system; the dispatcher knows no other.
std::span<const std::string_view> all_command_names();

}  // namespace zuvo::app
