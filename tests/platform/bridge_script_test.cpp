// The page's content policy and the window's bridge script, which carries the key.
#include <gtest/gtest.h>

#include "platform/linux/bridge_call.h"
#include "platform/linux/bridge_script.h"

namespace zuvo::platform {
namespace {

TEST(ContentPolicy, IsTheFixedPolicyWithTheBridgeOriginAndTheScriptHash) {
  // The policy text is fixed except for two parts. The given origin is appended to connect-src,
  // and a 'sha256-' source made from the second argument goes into script-src.
  EXPECT_EQ(content_security_policy("http://127.0.0.1:8080", "alert(1)"),
            "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
            "connect-src 'self' ipc: http://127.0.0.1:8080; "
            "script-src 'self' 'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='");
}

TEST(BridgeScript, TheWindowsCarriesTheKeySoThatItCannotEndTheInlineScript) {
  // Z85 keys may hold "<", "/", "!" and "-": a key must never close the script or open a comment.
  const std::string key = "</script><!--a\"b\\c";
  // The key holds < / ! - " and \. In the script they must appear as \xNN escapes, so the script
  // never contains "</" or "<!--".
  std::string script = window_bridge_script(key);
  EXPECT_EQ(script.find("</"), std::string::npos);
  EXPECT_EQ(script.find("<!--"), std::string::npos);
  EXPECT_NE(script.find("\\x3c\\x2fscript\\x3e\\x3c\\x21\\x2d\\x2da\\x22b\\x5cc"), std::string::npos);
  EXPECT_NE(script.find("__ZUVO_BRIDGE__"), std::string::npos);
}

TEST(JsonString, EscapesWhatJsonRequiresAndReplacesBrokenText) {
  struct Case {
    std::string_view text;
    std::string_view json;
  };
  const Case cases[] = {
      {"Command app_inf not found", "\"Command app_inf not found\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nbreak\x01", "\"line\\u000abreak\\u0001\""},
      {"زُوفُو", "\"زُوفُو\""},
      {"bad \xff byte", "\"bad \xEF\xBF\xBD byte\""},
      {"cut \xD8", "\"cut \xEF\xBF\xBD\""},
      {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

}  // namespace
}  // namespace zuvo::platform
