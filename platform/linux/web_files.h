// Serving the embedded page, shared by the window's custom scheme and the loopback HTTP server:
// path fallbacks, the stored Brotli streams as they are or decompressed per request, content types, and for the HTML
// shell the bridge script put in front of the page's own scripts plus the content security policy.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zuvo::platform {

struct WebResponse {
  int status = 200;          // 200, or 500 when the table itself is damaged
  std::string path;          // the table entry that answered
  std::string content_type;  // with "; charset=utf-8" for text
  std::string body;
  std::string csp;               // the Content-Security-Policy value; only for the HTML shell
  std::string content_encoding;  // "br" when `body` is the stored Brotli stream itself
};

class WebFiles {
 public:
  // `files` sorted by path (as generated); `bridge_script` goes into every HTML page as an inline
  // script before its first script; `csp` is sent with every HTML page.
  WebFiles(std::span<const EmbeddedFile> files, std::string bridge_script, std::string csp);

  // "" and "/" mean "/index.html"; then the path, path + ".html", path + "/index.html", and
  // finally "/index.html". Never an error for a missing path. When the client takes Brotli the
  // stored stream goes out as it is; the HTML shell, which gets the bridge script, is always
  // decompressed.
  WebResponse serve(std::string_view request_path, bool brotli_accepted = false) const;

  static std::string_view content_type_for(std::string_view path);

 private:
  const EmbeddedFile* find(std::string_view path) const;
  std::string with_bridge_script(std::string html) const;

  std::span<const EmbeddedFile> files_;
  std::string bridge_script_;
  std::string csp_;
};

}  // namespace zuvo::platform
