// Raw sockets with a 60-second guard on every wait.
#include "tests/support/http_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace zuvo::test {
namespace {

// Used as both the receive and the send timeout in the constructor, so a blocked recv or send
// returns an error after this many seconds instead of waiting forever.
constexpr int kGuardSeconds = 60;

// Field names compare without regard to letter case: lengths first, then each pair of characters
// through tolower, so "content-length" matches "Content-Length".
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::string HttpReply::field(std::string_view name) const {
  std::string_view rest = head;
  // Walks the head one line at a time; a head from read_reply ends in CRLF, so the last split
  // leaves rest empty, and a final line without CRLF is taken whole through npos and ends the
  // loop.
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    size_t colon = line.find(':');
    // Lines without a colon, such as the status line, and fields with other names are skipped, so
    // the first matching field wins.
    if (colon == std::string_view::npos || !same_name(line.substr(0, colon), name)) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return std::string(value);
  }
  return "";
}

HttpPeer::HttpPeer(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // When the socket cannot be made, fd_ stays negative and connected() reports false; the other
  // methods then fail on the bad descriptor.
  if (fd_ < 0) return;
  timeval guard{kGuardSeconds, 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection closes the socket and leaves fd_ at -1, the same state as a failed socket
  // call.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

HttpPeer::~HttpPeer() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint16_t HttpPeer::local_port() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // Gives 0 when the descriptor has no bound address, including when the peer never connected.
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

bool HttpPeer::send_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a send on a connection the server closed fail with an error instead of
    // raising SIGPIPE, which would end the test process.
    ssize_t put = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    // Zero bytes, any error other than an interrupt, and a send that runs into the guard all end
    // with false.
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

bool HttpPeer::has_input() const {
  // Bytes kept from an earlier read count as input without asking the socket.
  if (!buffer_.empty()) return true;
  pollfd waiting{fd_, POLLIN, 0};
  // A zero timeout makes poll answer at once; a closed connection also reports readable, so the
  // end of stream counts as input.
  return ::poll(&waiting, 1, 0) == 1;
}

bool HttpPeer::fill() {
  // One recv per call appends whatever arrived, up to 64 KiB; read_reply calls it again until it
  // has enough.
  char chunk[64 * 1024];
  for (;;) {
    ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of stream; a negative result that is not an interrupt includes the receive
    // timeout.
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(got));
    return true;
  }
}

std::optional<HttpReply> HttpPeer::read_reply(bool to_head_request) {
  size_t end;
  // Bytes after the blank line stay in buffer_, so a body or a second pipelined answer read in the
  // same chunk is kept.
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill()) return std::nullopt;
  }
  HttpReply reply;
  // The head keeps the CRLF of its last field but not the empty line; the erase removes all four
  // bytes.
  reply.head = buffer_.substr(0, end + 2);
  buffer_.erase(0, end + 4);
  // Twelve characters is "HTTP/1.1 " plus a three-digit status; atoi from offset 9 reads those
  // digits and stops at the space.
  if (reply.head.size() < 12 || !reply.head.starts_with("HTTP/1.1 ")) return std::nullopt;
  reply.status = std::atoi(reply.head.c_str() + 9);
  size_t length =
      to_head_request ? 0 : static_cast<size_t>(std::strtoull(reply.field("Content-Length").c_str(), nullptr, 10));
  while (buffer_.size() < length) {
    if (!fill()) return std::nullopt;
  }
  // Anything past the body stays buffered for the next read_reply.
  reply.body = buffer_.substr(0, length);
  buffer_.erase(0, length);
  return reply;
}

bool HttpPeer::ended_by_server() {
  // Unread bytes mean the server sent more after the answer, so it did not simply end.
  if (!buffer_.empty()) return false;
  char byte;
  for (;;) {
    // Waits up to the guard for one byte: 0 means closed, a timeout (EAGAIN or EWOULDBLOCK) means
    // still open, and any other error is taken as a reset.
    ssize_t got = ::recv(fd_, &byte, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

std::string http_request(std::string_view method, std::string_view target, std::uint16_t port, std::string_view fields,
                         std::optional<std::string_view> body) {
  // Host always names loopback and the given port; `fields` is copied verbatim, so each must
  // already end in CRLF.
  std::string request = std::string(method) + " " + std::string(target) +
                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + std::string(fields);
  // Any given body, even an empty one, adds a Content-Length ("Content-Length: 0" for an empty
  // one); without a body none is sent.
  if (body) request += "Content-Length: " + std::to_string(body->size()) + "\r\n";
  // The empty line that ends the head comes before the body.
  request += "\r\n";
  if (body) request += *body;
  return request;
}

}  // namespace zuvo::test
