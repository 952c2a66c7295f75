// HTTP/1.1 messages on the wire for the loopback server, by Boost.Beast: requests read from the
// bytes a connection receives (the head first, kept as the bytes sent and never decoded, so the
// server can screen it before any body byte is read; then the body by its declared length or
// chunk by chunk, each with a size limit checked as the bytes arrive), and the heads of answers.
// This header keeps Boost out of everything that includes it, and nothing here needs a socket: a
// test or a fuzzer feeds the reader bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuvo::platform {

// A request the server refuses while reading it; the status says why (400, 413, 431, 501).
struct HttpRefusal {
  int status = 400;
};

struct HttpHead {
  std::string method;
  std::string target;  // the request-target as sent
  std::string path;    // the target's path, without the query, with %XX escapes decoded
  bool http10 = false;
  bool keep_alive = true;  // the client asks to keep the connection open after this request
  std::vector<std::pair<std::string, std::string>>
      fields;  // name and value exactly as sent, blanks around the value trimmed

  // The value of the field named `name` (any letter case) when it is sent exactly once.
  std::optional<std::string_view> single(std::string_view name) const;
  // How many times the field named `name` was sent.
  size_t count(std::string_view name) const;
  // Whether Accept-Encoding takes `coding` (by name or by "*", with a quality above zero).
  bool accepts_encoding(std::string_view coding) const;
};

struct ReaderLimits {
  size_t max_head = 64 * 1024;  // request line and fields
  size_t max_body = 1024 * 1024;
  size_t max_chunk_line = 16 * 1024;  // a chunk-size line with its extensions, or the trailer section
};

// One connection's requests, one after another (pipelined bytes wait their turn):
//
//   receive(bytes) ... advance() == head -> screen head() -> accept_body() ...
//   advance() == request -> take_body() -> answer -> next() -> advance() ...
//
// A refusal ends the connection: nothing after it is read.
class RequestReader {
 public:
  enum class Step {
    need_more,  // every byte received so far is used; receive more
    head,       // a whole head is read (head()); nothing of its body until accept_body()
    request,    // the whole request is read (take_body())
    refused,    // the bytes are not a request this server reads (refusal())
  };

  explicit RequestReader(ReaderLimits limits = {});
  ~RequestReader();
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  // Keeps bytes received from the client, after those kept before.
  void receive(std::string_view bytes);
  // Reads as far as the kept bytes allow, and says where the request stands.
  Step advance();

  const HttpHead& head() const;
  // After `head`: the body is read next. A body that cannot be read (refused on its framing, or
  // 413 on an announced length above the limit) is refused here, before any of it is read.
  std::optional<HttpRefusal> accept_body();
  // After accept_body(): the client waits for "100 Continue" before it sends a body, and none of
  // that body has come yet.
  bool awaits_continue() const;
  // After `request`: the body, moved out.
  std::string take_body();
  // After `request`: starts on the next request with the bytes already kept.
  void next();
  HttpRefusal refusal() const;
  // Whether kept bytes are waiting that no finished request has used: a request has begun.
  bool has_unread() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The head of an answer as the bytes to send: the status line, `fields` in their order,
// Content-Length for a body of `body_size` bytes, and "Connection: close" when `close`.
std::string answer_head(int status, const std::vector<std::pair<std::string, std::string>>& fields, size_t body_size,
                        bool close);

}  // namespace zuvo::platform
