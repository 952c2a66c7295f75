// Name matching (by length in bytes, then exact comparison; nothing allocated per call), the road
// of synchronous and background commands, and the last line of defence against an exception
// escaping a command.
#include "app/dispatch/dispatcher.h"

#include <exception>
#include <memory>

#include "app/dispatch/call.h"
#include "app/dispatch/command_names.h"
#include "app/shell.h"

namespace zuvo::app {
namespace {

// An exception escaped a command: the failure is abnormal. A lock held on the way out is marked
// broken by its guard; the call still gets its one answer.
void run_guarded(const CommandEntry& entry, Shell& shell, CallRecord& call) {
  try {
    entry.run(entry.declared.get(), shell, call);
  } catch (const std::exception& failure) {
    if (!call.answered()) send_error(call, internal_error_from_text(failure.what()));
  } catch (...) {
    if (!call.answered()) send_error(call, internal_error_from_text("unknown failure"));
  }
}

}  // namespace

std::span<const std::string_view> all_command_names() { return kCommandNames; }

CommandTable::CommandTable(std::vector<CommandEntry> entries) : entries_(std::move(entries)) {
  for (const CommandEntry& entry : entries_) {
    if (entry.name.size() <= kLongestName) by_length_[entry.name.size()].push_back(&entry);
  }
}

const CommandEntry* CommandTable::find(std::string_view name) const {
  if (name.size() > kLongestName) return nullptr;
  for (const CommandEntry* entry : by_length_[name.size()]) {
    if (entry->name == name) return entry;
  }
  return nullptr;
}

AppState* fetch_state(Shell& shell, CallRecord& call) {
  AppState* state = shell.state();
  if (state == nullptr) {
    call.reject_plain("state not managed for field `state` on command `" + call.name() +
                      "`. You must call `.manage()` before using this command");
  }
  return state;
}

bool dispatch_command(const CommandTable& commands, Shell& shell, CallRecord&& call) {
  const CommandEntry* entry = commands.find(call.name());
  if (entry == nullptr) return false;
  if (entry->background) {
    auto owned = std::make_shared<CallRecord>(std::move(call));
    shell.spawn([entry, &shell, owned] { run_guarded(*entry, shell, *owned); });
    return true;
  }
  run_guarded(*entry, shell, call);
  return true;
}

}  // namespace zuvo::app
