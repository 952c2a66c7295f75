// The editing actions kept in fields and their Arabic labels.
#include "platform/linux/context_menu.h"

#include <algorithm>

namespace zuvo::platform {
namespace {

// The order here does not set the menu's order: kept entries follow the order of the offered list.
constexpr MenuEntry kEditing[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "قص"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "نسخ"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "لصق"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "تحديد الكل"},
};

}  // namespace

// Offered actions missing from kEditing are dropped, and a repeated action is kept once. For
// example, COPY, a non-editing action, COPY, PASTE yields COPY and PASTE.
std::vector<MenuEntry> kept_menu_entries(std::span<const WebKitContextMenuAction> offered, bool editable) {
  std::vector<MenuEntry> kept;
  if (!editable) return kept;
  for (WebKitContextMenuAction action : offered) {
    auto editing = std::find_if(std::begin(kEditing), std::end(kEditing),
                                [action](const MenuEntry& entry) { return entry.action == action; });
    bool already = std::any_of(kept.begin(), kept.end(), [action](const MenuEntry& e) { return e.action == action; });
    if (editing != std::end(kEditing) && !already) kept.push_back(*editing);
  }
  return kept;
}

}  // namespace zuvo::platform
