// Serving the embedded page: path fallbacks, content types, the HTML shell with the bridge script
// and its policy, per-request decompression, and the real table built from ui/dist.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/linux/bridge_script.h"
#include "platform/linux/web_files.h"

namespace zuvo {
std::span<const platform::EmbeddedFile> embedded_web_files();  // generated from ui/dist
}

namespace zuvo::platform {
namespace {

// Compresses at quality 5 into a buffer sized for the worst case plus 16 bytes of slack; `size`
// goes in as the room available and comes back as the bytes written, so the resize trims the
// vector to the real stream.
std::vector<unsigned char> brotli(std::string_view raw) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
  size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                        reinterpret_cast<const uint8_t*>(raw.data()), &size, out.data());
  out.resize(size);
  return out;
}

constexpr std::string_view kShell =
    "<!doctype html><html><head><title>t</title>"
    "<script type=\"module\" crossorigin src=\"/assets/index-abc.js\"></script></head><body></body></html>";

// A small page table, sorted by path as the generated one is.
class WebFilesTest : public testing::Test {
 protected:
  // Registers the paths out of order (the .js before the .css), so the sort below is what puts the
  // table in path order.
  WebFilesTest() {
    add("/about.html", "<p>about</p>");
    add("/assets/index-abc.js", "console.log(1)");
    add("/assets/index-abc.css", "body{}");
    add("/assets/font.woff2", "wOF2");
    add("/broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"/>");
    add("/favicon.svg", "<svg/>");
    add("/guide/index.html", "<p>guide</p>");
    add("/index.html", kShell);
    // Sorting `storage_` before building `table_` gives the same path order as the generated
    // table; `table_` then points into these strings and byte vectors, so `storage_` must not grow
    // once the loop below has run.
    std::sort(storage_.begin(), storage_.end());
    for (auto& [path, data] : storage_) table_.push_back({path, data});
    // A damaged stream: cut short.
    auto broken =
        std::find_if(table_.begin(), table_.end(), [](const EmbeddedFile& f) { return f.path == "/broken.svg"; });
    // Keeping only the first half of the span leaves a stream that ends early. The 500 test
    // depends on this truncation.
    broken->brotli = broken->brotli.first(broken->brotli.size() / 2);
  }
  void add(std::string path, std::string_view raw) { storage_.emplace_back(std::move(path), brotli(raw)); }
  // Each test gets a fresh `WebFiles` over the same table, with a marker bridge script and policy
  // that are easy to find in a response.
  WebFiles files() const { return WebFiles(table_, "window.bridge=1", "the-policy"); }

  std::vector<std::pair<std::string, std::vector<unsigned char>>> storage_;
  std::vector<EmbeddedFile> table_;
};

// Fallback order, case by case: an exact path wins, then the path plus `.html` (`/about`), then
// the path plus `/index.html` (`/guide`). Anything else, including a missing asset or a `..` path,
// gets the shell with status 200 rather than a 404.
TEST_F(WebFilesTest, FindsEachPathByItsFallbacks) {
  struct Case {
    std::string_view request;
    std::string_view answered_by;
    std::string_view content_type;
  };
  const Case cases[] = {
      {"", "/index.html", "text/html; charset=utf-8"},
      {"/", "/index.html", "text/html; charset=utf-8"},
      {"/students", "/index.html", "text/html; charset=utf-8"},
      {"/students/0190b3c4-0000-7000-8000-000000000000", "/index.html", "text/html; charset=utf-8"},
      {"/about", "/about.html", "text/html; charset=utf-8"},
      {"/guide", "/guide/index.html", "text/html; charset=utf-8"},
      {"/assets/index-abc.js", "/assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"/assets/index-abc.css", "/assets/index-abc.css", "text/css; charset=utf-8"},
      {"/assets/font.woff2", "/assets/font.woff2", "font/woff2"},
      {"/favicon.svg", "/favicon.svg", "image/svg+xml"},
      {"/assets/missing.js", "/index.html", "text/html; charset=utf-8"},
      {"/../../etc/passwd", "/index.html", "text/html; charset=utf-8"},
  };
  WebFiles web = files();
  for (const Case& c : cases) {
    WebResponse got = web.serve(c.request);
    EXPECT_EQ(got.status, 200) << c.request;
    EXPECT_EQ(got.path, c.answered_by) << c.request;
    EXPECT_EQ(got.content_type, c.content_type) << c.request;
  }
}

// The bridge script is injected as an inline `<script>` into HTML only, and the policy header goes
// with every HTML answer (the shell and `/about.html`). A JavaScript asset gets no policy and its
// decompressed bytes unchanged.
TEST_F(WebFilesTest, SendsThePolicyAndTheBridgeScriptWithHtmlOnly) {
  WebFiles web = files();
  WebResponse shell = web.serve("/students");
  EXPECT_EQ(shell.csp, "the-policy");
  EXPECT_LT(shell.body.find("<script>window.bridge=1</script>"), shell.body.find("<script type=\"module\""))
      << "the bridge must be defined before the page's module runs";
  EXPECT_EQ(web.serve("/about").csp, "the-policy");
  WebResponse script = web.serve("/assets/index-abc.js");
  EXPECT_EQ(script.csp, "");
  EXPECT_EQ(script.body, "console.log(1)");
}

// A stream that fails to decompress must not come back as a partial file or the shell fallback:
// status 500 with an empty body.
TEST_F(WebFilesTest, ADamagedStreamIsAServerFaultNotAWrongFile) {
  WebResponse got = files().serve("/broken.svg");
  EXPECT_EQ(got.status, 500);
  EXPECT_EQ(got.body, "");
}

// Runs against the table generated from the real build, with the real bridge script and a policy
// derived from the origin and that script.
TEST(EmbeddedPage, ServesTheBuiltPageWithItsPolicy) {
  const std::string script = served_bridge_script();
  const std::string policy = content_security_policy("http://127.0.0.1:4000", script);
  WebFiles web(embedded_web_files(), script, policy);
  for (std::string_view path : {"/", "/students"}) {
    WebResponse shell = web.serve(path);
    EXPECT_EQ(shell.status, 200);
    EXPECT_EQ(shell.path, "/index.html");
    EXPECT_EQ(shell.csp, policy);
    EXPECT_NE(shell.body.find("<div id=\"root\">"), std::string::npos);
    EXPECT_NE(shell.body.find(script), std::string::npos);
  }
  // The bundle name carries a build-dependent suffix, so it is found by prefix and suffix rather
  // than by a fixed path.
  auto page_script = std::find_if(embedded_web_files().begin(), embedded_web_files().end(), [](const EmbeddedFile& f) {
    return f.path.starts_with("/assets/index-") && f.path.ends_with(".js");
  });
  ASSERT_NE(page_script, embedded_web_files().end());
  WebResponse js = web.serve(page_script->path);
  EXPECT_EQ(js.content_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(js.csp, "");
  // More than 1000 bytes shows that the real bundle was decompressed, not an empty or placeholder
  // file.
  EXPECT_GT(js.body.size(), 1000u);
}

}  // namespace
}  // namespace zuvo::platform
