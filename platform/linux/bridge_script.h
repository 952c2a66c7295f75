// The bridge script that the shell puts into the page, and the content security policy sent with
// the page: the page's only road to the commands. The window's script carries the bridge key; the
// served one carries none and takes it from the address the program printed.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::platform {

// Both scripts (text without <script> tags) define
//   window.__ZUVO_BRIDGE__ = Object.freeze({ invoke(cmd, args, options), keyed })
// whose promise resolves with the parsed JSON result, or rejects with the parsed rejection (an
// error record, or a plain string for the bridge's own refusals and transport failures). With the
// option { text: true } a result is handed back unparsed: its JSON text's bytes (an ArrayBuffer)
// over HTTP, as a string in the window (refusals are parsed as always). `keyed` is false only when
// the served page has no key: then invoke() makes no request and rejects at once.

// The window's: posts to the web view's script message handler "zuvo" with `key`.
std::string window_bridge_script(std::string_view key);

// `zuvo --serve`'s: POST /ipc/<command> with the key header. It holds no key: at load it takes the
// key from the address's fragment ("#key=" and the key percent-encoded), keeps it in the tab's
// sessionStorage (a reload finds it there), and replaces the fragment with the start route "#/"
// without a reload, so the key stays out of the address bar and the history.
std::string served_bridge_script();

// The policy for the page: the fixed directives, the bridge's loopback origin, and a script-src
// that admits exactly the inline `script` (by its SHA-256 hash) beside the page's own files.
std::string content_security_policy(std::string_view bridge_origin, std::string_view script);

// The message handler name the window's script posts to.
inline constexpr std::string_view kBridgeHandlerName = "zuvo";

}  // namespace zuvo::platform
