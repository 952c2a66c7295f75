// Embedded page lookup, Brotli decompression (nothing kept between requests) and the HTML shell.
#include "platform/linux/web_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

namespace zuvo::platform {
namespace {

// A new decoder is used for each call, and it decodes the whole stream into one string, 64 KiB at
// a time. For example, 150 KiB of output takes three passes: 64, 64 and 22 KiB. The whole input is
// given at once, so a request for more input means the stream was cut short.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string out;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  for (;;) {
    size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The bytes produced in this pass are the chunk's size minus the space the decoder left
    // unused.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // an error, or a stream cut short
  }
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

WebFiles::WebFiles(std::span<const EmbeddedFile> files, std::string bridge_script, std::string csp)
    : files_(files), bridge_script_(std::move(bridge_script)), csp_(std::move(csp)) {}

// The first suffix that matches wins. Any other extension, or none at all, is sent as a raw byte
// stream.
std::string_view WebFiles::content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (auto [extension, type] : kTypes) {
    if (ends_with(path, extension)) return type;
  }
  return "application/octet-stream";
}

const EmbeddedFile* WebFiles::find(std::string_view path) const {
  // This binary search finds entries only if `files_` is sorted by the same byte-wise order that
  // `<` gives on paths, and only an exact path matches.
  auto it = std::lower_bound(files_.begin(), files_.end(), path,
                             [](const EmbeddedFile& file, std::string_view key) { return file.path < key; });
  return it != files_.end() && it->path == path ? &*it : nullptr;
}

WebResponse WebFiles::serve(std::string_view request_path, bool brotli_accepted) const {
  std::string path = request_path.empty() || request_path == "/" ? "/index.html" : std::string(request_path);
  const EmbeddedFile* file = nullptr;
  // For example, "/about" tries "/about", "/about.html", "/about/index.html" and then
  // "/index.html". An unknown path therefore gets the index, and a null result here means the
  // index itself is missing.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if ((file = find(candidate)) != nullptr) break;
  }
  WebResponse response;
  if (file == nullptr) {
    std::fprintf(stderr, "[zuvo] internal error: the embedded page has no /index.html\n");
    response.status = 500;
    return response;
  }
  response.path = file->path;
  response.content_type = content_type_for(file->path);
  // Every .html entry counts as a shell, not only the index.
  bool shell = ends_with(file->path, ".html");
  // A stored stream goes out untouched only when it needs no change. HTML always has to be
  // decompressed so the script can be inserted.
  if (brotli_accepted && !shell) {
    response.body.assign(reinterpret_cast<const char*>(file->brotli.data()), file->brotli.size());
    response.content_encoding = "br";
    return response;
  }
  // The file is decompressed again on each request, with nothing cached.
  std::optional<std::string> body = brotli_decompress(file->brotli);
  if (!body) {
    std::fprintf(stderr, "[zuvo] internal error: the embedded file %s is damaged\n", response.path.c_str());
    response.status = 500;
    return response;
  }
  if (shell) {
    response.body = with_bridge_script(std::move(*body));
    // The policy goes only with HTML responses and is left empty for all other files.
    response.csp = csp_;
  } else {
    response.body = std::move(*body);
  }
  return response;
}

// The bridge script goes right before the page's first script (so the page finds the bridge when
// its module runs), else at the end of the head, else at the very start.
std::string WebFiles::with_bridge_script(std::string html) const {
  // This is a plain text search. For example, "<head><title>x</title></head>" has no "<script", so
  // the bridge goes before "</head>". When "<script" is found, the page's own script moves to
  // after the insertion.
  size_t at = html.find("<script");
  if (at == std::string::npos) at = html.find("</head>");
  if (at == std::string::npos) at = 0;
  html.insert(at, "<script>" + bridge_script_ + "</script>\n    ");
  return html;
}

}  // namespace zuvo::platform
