// Name matching (by length in bytes, then exact comparison; nothing allocated per call), the road
// of synchronous and background commands, and the last line of defence against an exception
// escaping a command.
#include "app/dispatch/dispatcher.h"

#include <array>
#include <exception>
#include <memory>
#include <vector>

#include "app/commands/registry.h"
#include "app/dispatch/call.h"
#include "app/dispatch/command_names.h"
#include "app/shell.h"

namespace zuvo::app {
namespace {

constexpr size_t kLongestName = 24;

struct Table {
  std::vector<CommandEntry> entries;
  // by_length[n]: the entries whose name is n bytes long.
  std::array<std::vector<const CommandEntry*>, kLongestName + 1> by_length;
};

const Table& table() {
  static const Table built = [] {
    Table t;
    for (auto group : command_groups()) {
      for (const CommandEntry& entry : group()) t.entries.push_back(entry);
    }
    for (const CommandEntry& entry : t.entries) {
      if (entry.name.size() <= kLongestName) t.by_length[entry.name.size()].push_back(&entry);
    }
    return t;
  }();
  return built;
}

const CommandEntry* find_command(std::string_view name) {
  if (name.size() > kLongestName) return nullptr;
  for (const CommandEntry* entry : table().by_length[name.size()]) {
    if (entry->name == name) return entry;
  }
  return nullptr;
}

// An exception escaped a command: the failure is abnormal. A lock held on the way out is marked
// broken by its guard; the call still gets its one answer.
void run_guarded(const CommandEntry& entry, Shell& shell, CallRecord& call) {
  try {
    entry.run(shell, call);
  } catch (const std::exception& failure) {
    if (!call.answered()) send_error(call, internal_error_from_text(failure.what()));
  } catch (...) {
    if (!call.answered()) send_error(call, internal_error_from_text("unknown failure"));
  }
}

}  // namespace

std::span<const std::string_view> all_command_names() { return kCommandNames; }

std::span<const CommandEntry> built_commands() { return table().entries; }

AppState* fetch_state(Shell& shell, CallRecord& call) {
  AppState* state = shell.state();
  if (state == nullptr) {
    call.reject_plain("state not managed for field `state` on command `" + call.name() +
                      "`. You must call `.manage()` before using this command");
  }
  return state;
}

bool dispatch_command(Shell& shell, CallRecord&& call) {
  const CommandEntry* entry = find_command(call.name());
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
