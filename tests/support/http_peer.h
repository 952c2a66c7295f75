// A plain HTTP/1.1 peer on a raw loopback socket, for tests that send what ordinary clients do
// not: heads without their bodies, bodies in chunks, connections left idle. Every wait is bounded
// by a generous guard, so a server that never answers fails the test instead of hanging it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::test {

struct HttpReply {
  int status = 0;
  std::string head;  // status line and fields, as received
  std::string body;
  // The value of the first field named `name` (any letter case), or "" when absent.
  std::string field(std::string_view name) const;
};

class HttpPeer {
 public:
  explicit HttpPeer(std::uint16_t port);
  ~HttpPeer();
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::uint16_t local_port() const;

  // Sends every byte; false once the server has closed or reset the connection.
  bool send_all(std::string_view bytes);
  // Whether bytes (or the end) are waiting to be read, without waiting for them.
  bool has_input() const;
  // Reads one answer, its body by Content-Length (none for an answer to HEAD); nothing when the
  // connection ends first or the guard runs out.
  std::optional<HttpReply> read_reply(bool to_head_request = false);
  // After an answer: true when the server ends the connection (end of stream or reset).
  bool ended_by_server();

 private:
  bool fill();  // reads more into buffer_; false at the end, on an error or at the guard

  int fd_ = -1;
  std::string buffer_;
};

// "METHOD TARGET HTTP/1.1" with Host 127.0.0.1:port, `fields` (each ending in \r\n) and `body`
// with its Content-Length.
std::string http_request(std::string_view method, std::string_view target, std::uint16_t port,
                         std::string_view fields = "", std::optional<std::string_view> body = std::nullopt);

}  // namespace zuvo::test
