// Reading HTTP/1.1 requests from a byte stream for the loopback server: the head (request line
// and header fields, kept as the raw bytes sent, never decoded), then the body by its declared
// length or chunk by chunk, each with a size limit checked as the bytes arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuvo::platform {

// A request the server refuses while reading it; the status says why (400, 413, 431, 501, 505).
struct HttpRefusal {
  int status = 400;
};

struct HttpHead {
  std::string method;
  std::string target;  // the request-target as sent
  std::string path;    // the target's path, without the query, with %XX escapes decoded
  bool http10 = false;
  std::vector<std::pair<std::string, std::string>>
      fields;  // name and value exactly as sent, blanks around the value trimmed

  // The value of the field named `name` (any letter case) when it is sent exactly once.
  std::optional<std::string_view> single(std::string_view name) const;
  // How many times the field named `name` was sent.
  size_t count(std::string_view name) const;
  // Whether the client asks to keep the connection open after this request.
  bool keep_alive() const;
  // Whether Accept-Encoding takes `coding` (by name or by "*", with a quality above zero).
  bool accepts_encoding(std::string_view coding) const;
};

// Reads one head from the start of `bytes`: the head and the number of bytes it took, nothing yet
// while its end has not arrived, or a refusal (431 once `max_size` bytes hold no complete head).
std::expected<std::optional<std::pair<HttpHead, size_t>>, HttpRefusal> read_head(std::string_view bytes,
                                                                                 size_t max_size);

// How the body of a request is delimited, from its head: a declared length (0 when none is
// declared) or chunks. A declared length above `max_body` is refused with 413 before any body
// byte is read.
struct BodyFraming {
  bool chunked = false;
  std::uint64_t length = 0;
};
std::expected<BodyFraming, HttpRefusal> body_framing(const HttpHead& head, size_t max_body);

// Decodes a chunked body as its bytes arrive; the body grows in `body`. Refuses with 413 as soon as
// a chunk would take the body past `max_body`, and with 400 on anything malformed.
class ChunkedBody {
 public:
  explicit ChunkedBody(size_t max_body) : max_body_(max_body) {}

  // Takes what it can of `bytes`, returning how many it used; done() tells when the last chunk
  // and the trailer section have been read.
  std::expected<size_t, HttpRefusal> feed(std::string_view bytes, std::string& body);
  bool done() const { return stage_ == Stage::done; }

 private:
  enum class Stage { size_line, data, data_end, trailer, done };
  std::expected<void, HttpRefusal> take_size_line(std::string_view line, size_t body_size);

  size_t max_body_;
  Stage stage_ = Stage::size_line;
  std::uint64_t left_in_chunk_ = 0;
  std::string line_;  // a size or trailer line still incomplete
  size_t trailer_bytes_ = 0;
};

}  // namespace zuvo::platform
