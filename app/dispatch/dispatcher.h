// The single door through which the page reaches the native side: matches the command name
// byte for byte and hands the call to its command, on the calling thread or as a background task.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "app/dispatch/command_check.h"

namespace zuvo::app {

struct AppState;
class CallRecord;
class Shell;

// A command as the dispatcher sees it: fetches AppState, decodes, checks, works and answers the
// call exactly once (see app/frame/command.h, where every command is declared).
struct CommandEntry {
  std::string_view name;
  std::function<void(Shell& shell, CallRecord& call)> run;
  bool background = false;  // runs as a task on the shell's runtime
  Check check;              // who may call it
};

// True when the call was taken (it is or will be answered); false for an unknown name, whose call
// is released unanswered (the bridge then answers "Command {name} not found").
bool dispatch_command(Shell& shell, CallRecord&& call);

// The registered AppState, or none after rejecting the call with the shell's "state not managed"
// text.
AppState* fetch_state(Shell& shell, CallRecord& call);

// The 62 command names of the system; the dispatcher knows no other.
std::span<const std::string_view> all_command_names();
// The commands built so far (every entry's name is one of the 62).
std::span<const CommandEntry> built_commands();

}  // namespace zuvo::app
