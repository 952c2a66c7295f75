// Handing one checked page call to the program's command handler, the same way in the window and
// over HTTP: a name the handler does not know is refused by the bridge itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zuvo::platform {

// `text` as a JSON string literal; bytes that are not valid UTF-8 become U+FFFD.
std::string json_string(std::string_view text);

// Gives the call to `handler`. When the handler does not take it (an unknown name), the call is
// rejected with the plain JSON string "Command {name} not found". An exception escaping the
// handler is caught here and rejects the call, so the calling thread lives on.
void deliver_call(const std::function<bool(BridgeCall&&)>& handler, BridgeCall call);

}  // namespace zuvo::platform
