// The window's right-click menu: nothing outside fields (no Back, Stop or Reload), and in a field
// the editing actions alone, in Arabic.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/context_menu.h"

namespace zuvo::platform {
namespace {

TEST(ContextMenu, KeepsOnlyEditingActionsAndOnlyInFields) {
  const MenuEntry cut{WEBKIT_CONTEXT_MENU_ACTION_CUT, "قص"};
  const MenuEntry copy{WEBKIT_CONTEXT_MENU_ACTION_COPY, "نسخ"};
  const MenuEntry paste{WEBKIT_CONTEXT_MENU_ACTION_PASTE, "لصق"};
  const MenuEntry select_all{WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "تحديد الكل"};
  struct Case {
    std::vector<WebKitContextMenuAction> offered;
    bool editable;
    std::vector<MenuEntry> kept;
  };
  const Case cases[] = {
      // the page itself: navigation only
      {{WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       false,
       {}},
      // selected text or a link outside a field
      {{WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       false,
       {}},
      // a text field, everything the engine adds there
      {{WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, WEBKIT_CONTEXT_MENU_ACTION_CUT,
        WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, WEBKIT_CONTEXT_MENU_ACTION_DELETE,
        WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
        WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
        WEBKIT_CONTEXT_MENU_ACTION_UNICODE, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       true,
       {cut, copy, paste, select_all}},
      // a field offering less keeps no more
      {{WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, WEBKIT_CONTEXT_MENU_ACTION_CUSTOM},
       true,
       {paste, select_all}},
      {{WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS}, true, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(kept_menu_entries(c.offered, c.editable), c.kept);
}

}  // namespace
}  // namespace zuvo::platform
