// The bridge script that the shell puts into the page, and the content security policy sent with
// the page: the page's only road to the commands, and the only place it learns the bridge key.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::platform {

enum class BridgeTransport {
  http,    // POST /ipc/<command> with the key header (zuvo --serve)
  webkit,  // the web view's script message handler "zuvo" (the window)
};

// The script text (no <script> tags). It defines
//   window.__ZUVO_BRIDGE__ = Object.freeze({ invoke(cmd, args, options) })
// whose promise resolves with the parsed JSON result, or rejects with the parsed rejection (an
// error record, or a plain string for the bridge's own refusals and transport failures). With the
// option { text: true } a result is handed back unparsed: its JSON text's bytes (an ArrayBuffer) over HTTP, as a
// string in the window (refusals are parsed as always).
std::string bridge_script(BridgeTransport transport, std::string_view key);

// The policy for the page: the fixed directives, the bridge's loopback origin, and a script-src
// that admits exactly the inline `script` (by its SHA-256 hash) beside the page's own files.
std::string content_security_policy(std::string_view bridge_origin, std::string_view script);

// The message handler name the webkit transport posts to.
inline constexpr std::string_view kBridgeHandlerName = "zuvo";

}  // namespace zuvo::platform
