// The window's right-click menu: of what the web engine offers, only the editing actions of an
// editable field are kept, labelled in Arabic; elsewhere there is no menu at all, so nothing like
// Back, Stop or Reload (which loses what was typed) ever reaches the page.
#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string_view>
#include <vector>

namespace zuvo::platform {

struct MenuEntry {
  WebKitContextMenuAction action;
  std::string_view label;  // UTF-8

  bool operator==(const MenuEntry&) const = default;
};

// The entries to show for a menu offering `offered` over an editable field or not, in the
// engine's order; empty means no menu.
std::vector<MenuEntry> kept_menu_entries(std::span<const WebKitContextMenuAction> offered, bool editable);

}  // namespace zuvo::platform
