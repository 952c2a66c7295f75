// Bridge script texts (the window's with its key, the served one with none) and the content
// security policy with the script's hash.
#include "platform/linux/bridge_script.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>

namespace zuvo::platform {
namespace {

// A JavaScript string literal that is safe inside an inline <script>: every byte other than a
// letter or digit is escaped, so no "</script" or "<!--" can form from a key.
std::string js_literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out + "\"";
}

constexpr std::string_view kOpening = "(() => {\n  \"use strict\";";

// The served page's key arrives once, in the fragment of the address the program printed; the tab
// keeps it in its sessionStorage, and the fragment gives way to the start route before the page's
// router reads it. A page opened without it has none, and calls nothing.
constexpr std::string_view kServedKey = R"js(
  const slot = "zuvo.bridge-key";
  const key = (() => {
    let given = null;
    if (location.hash.startsWith("#key=")) {
      try { given = decodeURIComponent(location.hash.slice(5)) || null; } catch (error) { given = null; }
      history.replaceState(history.state, "", location.pathname + location.search + "#/");
    }
    try {
      if (given !== null) sessionStorage.setItem(slot, given);
      return given ?? sessionStorage.getItem(slot);
    } catch (error) {
      return given;  // no storage: the key lasts as long as this page
    }
  })();)js";

constexpr std::string_view kHelpers = R"js(
  const refusal = (text) => (error) => { throw text + (error && error.message ? ": " + error.message : ""); };
  const argsText = (args) => JSON.stringify(args === undefined ? {} : args);
  const wantsText = (options) => Boolean(options && options.text === true);
)js";

constexpr std::string_view kPublish = R"js(
  const bridge = Object.freeze({ invoke, keyed: key !== null });
  Object.defineProperty(window, "__ZUVO_BRIDGE__", { value: bridge, enumerable: false, configurable: false, writable: false });
})();
)js";

constexpr std::string_view kHttp = R"js(
  async function invoke(cmd, args, options) {
    if (key === null) throw "the bridge has no key: open the address Zuvo printed at start";
    const response = await fetch("/ipc/" + encodeURIComponent(String(cmd)), {
      method: "POST",
      headers: { "Content-Type": "application/json", "Zuvo-Bridge-Key": key },
      body: argsText(args),
      cache: "no-store",
      credentials: "omit",
    }).catch(refusal("the bridge could not reach Zuvo"));
    // A key the program does not hold (it was started again since this tab took its key): the tab
    // forgets it and loads again without one, so it says which address to open.
    if (response.status === 403) {
      try { sessionStorage.removeItem(slot); } catch (error) { /* no storage: the load forgets it */ }
      location.reload();
    }
    // The answer's bytes as they came, for a reader that decodes and parses them off this thread.
    if (response.status === 200 && wantsText(options)) return response.arrayBuffer().catch(refusal("the bridge could not read the answer"));
    const text = await response.text().catch(refusal("the bridge could not read the answer"));
    if (response.status === 200) return JSON.parse(text);
    if (response.status === 422) throw JSON.parse(text);
    throw "the bridge refused the call (HTTP " + response.status + ")";
  }
)js";

constexpr std::string_view kWebkit = R"js(
  const channel = window.webkit.messageHandlers.zuvo;
  async function invoke(cmd, args, options) {
    const reply = await channel.postMessage({ key, cmd: String(cmd), args: argsText(args) })
      .catch(refusal("the bridge could not reach Zuvo"));
    if (typeof reply !== "string" || reply.length < 2) throw "the bridge gave no answer";
    if (reply[0] === "+" && wantsText(options)) return reply.slice(1);
    const value = JSON.parse(reply.slice(1));
    if (reply[0] === "+") return value;
    throw value;
  }
)js";

std::string sha256_base64(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string out(4 * ((length + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(length));
  out.resize(static_cast<size_t>(written));
  return out;
}

}  // namespace

std::string window_bridge_script(std::string_view key) {
  std::string script(kOpening);
  script += "\n  const key = " + js_literal(key) + ";";
  script += kHelpers;
  script += kWebkit;
  script += kPublish;
  return script;
}

std::string served_bridge_script() {
  std::string script(kOpening);
  script += kServedKey;
  script += kHelpers;
  script += kHttp;
  script += kPublish;
  return script;
}

std::string content_security_policy(std::string_view bridge_origin, std::string_view script) {
  std::string policy =
      "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
      "connect-src 'self' ipc: ";
  policy += bridge_origin;
  policy += "; script-src 'self' 'sha256-" + sha256_base64(script) + "'";
  return policy;
}

}  // namespace zuvo::platform
