// The event loop (epoll, level-triggered, non-blocking sockets): accepting, reading heads and
// bodies, handing whole requests to the service, writing answers that may come from other threads,
// timeouts, and giving way when the connection table is full.
#include "platform/linux/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace zuvo::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 64 * 1024;
// After a refusal the client may still be sending the body it was not asked for; reading and
// dropping it for a moment lets the refusal reach the client instead of a reset.
constexpr std::chrono::seconds kLingerTime{2};
constexpr std::uint64_t kListenerTag = 0;
constexpr std::uint64_t kWakeTag = 1;

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return status < 500 ? "Client Error" : "Server Error";
  }
}

void append_answer(std::string& out, const HttpAnswer& answer, bool close, bool head_only) {
  out += "HTTP/1.1 " + std::to_string(answer.status) + " ";
  out += reason_phrase(answer.status);
  out += "\r\n";
  for (const auto& [name, value] : answer.fields) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  if (!head_only) out += answer.body;
}

// Where answers given on other threads, and the request to stop, wait for the loop. Shared with
// every pending answer, so an answer that comes after the server has gone is simply dropped.
struct Mailbox {
  Mailbox() : wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Mailbox() {
    if (wake_fd >= 0) ::close(wake_fd);
  }

  void post(std::uint64_t connection, HttpAnswer answer) {
    std::lock_guard lock(mutex);
    if (closed) return;
    answers.emplace_back(connection, std::move(answer));
    wake();
  }
  void request_stop() {
    std::lock_guard lock(mutex);
    stop_requested = true;
    wake();
  }
  void wake() const {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_fd, &one, sizeof one);
  }

  int wake_fd;
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, HttpAnswer>> answers;
  bool stop_requested = false;
  bool closed = false;
};

// One request's answer: given once; when the last copy of its sink goes unanswered it is 500.
struct PendingAnswer {
  PendingAnswer(std::shared_ptr<Mailbox> box, std::uint64_t id) : mailbox(std::move(box)), connection(id) {}
  ~PendingAnswer() {
    if (!given.exchange(true)) mailbox->post(connection, HttpAnswer{500, {}, {}});
  }
  void give(HttpAnswer answer) {
    if (!given.exchange(true)) mailbox->post(connection, std::move(answer));
  }

  std::shared_ptr<Mailbox> mailbox;
  std::uint64_t connection;
  std::atomic<bool> given{false};
};

enum class Phase {
  head,       // waiting for (the rest of) a head; an empty buffer here means idle
  body,       // reading a body the service agreed to
  busy,       // the service has the request; nothing is read until it answers
  writing,    // sending an answer
  lingering,  // refused and half-closed: dropping what the client still sends
};

struct Connection {
  int fd = -1;
  std::uint64_t id = 0;
  Phase phase = Phase::head;
  bool dead = false;
  std::uint32_t events = 0;
  std::string in;
  std::string out;
  size_t sent = 0;
  HttpHead head;
  BodyFraming framing;
  std::optional<ChunkedBody> chunks;
  std::string body;
  bool keep_alive = true;
  bool head_only = false;  // a HEAD request: the answer's head alone
  Clock::time_point last_progress = Clock::now();
};

bool expects_continue(const HttpHead& head) {
  std::optional<std::string_view> expect = head.single("Expect");
  if (head.http10 || !expect || expect->size() != 12) return false;
  std::string lowered(*expect);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  return lowered == "100-continue";
}

}  // namespace

struct LoopbackServer::Impl {
  Impl(HttpService& s, ServerLimits l) : service(s), limits(l), mailbox(std::make_shared<Mailbox>()) {}

  ~Impl() {
    {
      std::lock_guard lock(mailbox->mutex);
      mailbox->closed = true;
    }
    for (auto& [id, connection] : connections) {
      if (!connection->dead) ::close(connection->fd);
    }
    if (listen_fd >= 0) ::close(listen_fd);
    if (epoll_fd >= 0) ::close(epoll_fd);
  }

  // ------------------------------------------------------------------ set-up

  std::expected<std::uint16_t, std::string> bind(std::uint16_t port) {
    auto failed = [&](const char* what) {
      std::string reason = std::string(what) + ": " + std::strerror(errno);
      if (listen_fd >= 0) ::close(listen_fd);
      listen_fd = -1;
      return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + reason);
    };
    if (mailbox->wake_fd < 0) return failed("eventfd");
    if (epoll_fd < 0 && (epoll_fd = epoll_create1(EPOLL_CLOEXEC)) < 0) return failed("epoll");
    listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listen_fd < 0) return failed("socket");
    // Reusing an address still in TIME_WAIT only: a second server must never share the port
    // (SO_REUSEPORT), it would take half of the page's calls.
    int yes = 1;
    setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(listen_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return failed("bind");
    if (::listen(listen_fd, SOMAXCONN) != 0) return failed("listen");
    socklen_t length = sizeof address;
    if (getsockname(listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return failed("getsockname");
    if (!watch(listen_fd, kListenerTag, EPOLLIN) || !watch(mailbox->wake_fd, kWakeTag, EPOLLIN))
      return failed("epoll_ctl");
    return ntohs(address.sin_port);
  }

  bool watch(int fd, std::uint64_t tag, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.u64 = tag;
    return epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &event) == 0;
  }

  // ------------------------------------------------------------------ the loop

  void run() {
    if (listen_fd < 0) return;
    epoll_event events[64];
    Clock::time_point last_sweep = Clock::now();
    for (;;) {
      if (take_stop_request()) begin_stopping();
      if (stopping && connections.empty()) break;
      int count = epoll_wait(epoll_fd, events, 64, connections.empty() && !accept_paused ? -1 : 1000);
      if (count < 0 && errno != EINTR) break;
      for (int i = 0; i < count; ++i) {
        std::uint64_t tag = events[i].data.u64;
        if (tag == kListenerTag) {
          accept_waiting();
        } else if (tag == kWakeTag) {
          deliver_answers();
        } else if (auto found = connections.find(tag); found != connections.end() && !found->second->dead) {
          on_ready(*found->second, events[i].events);
        }
        bury_dead();
      }
      if (Clock::now() - last_sweep >= std::chrono::seconds(1)) {
        last_sweep = Clock::now();
        sweep(last_sweep);
        bury_dead();
      }
    }
    if (listen_fd >= 0) {
      ::close(listen_fd);
      listen_fd = -1;
    }
  }

  bool take_stop_request() {
    std::lock_guard lock(mailbox->mutex);
    return mailbox->stop_requested && !stopping;
  }

  void begin_stopping() {
    stopping = true;
    epoll_ctl(epoll_fd, EPOLL_CTL_DEL, listen_fd, nullptr);
    ::close(listen_fd);
    listen_fd = -1;
    for (auto& [id, connection] : connections) {
      Connection& c = *connection;
      if (c.phase == Phase::busy || c.phase == Phase::writing) {
        c.keep_alive = false;
      } else {
        close(c);
      }
    }
    bury_dead();
  }

  // ------------------------------------------------------------------ connections

  void accept_waiting() {
    while (!stopping) {
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        int error = errno;
        if (error == EINTR || error == ECONNABORTED) continue;
        // Out of descriptors or memory: make room, else try again at the next sweep.
        bool out_of_room = error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
        if (out_of_room && give_way()) continue;
        if (out_of_room) pause_accepting();
        return;
      }
      // Answers go out as one write each; waiting for more data to fill a packet only delays them.
      int yes = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      auto connection = std::make_unique<Connection>();
      connection->fd = fd;
      connection->id = next_id++;
      if (!watch(fd, connection->id, EPOLLIN)) {
        ::close(fd);
        continue;
      }
      connection->events = EPOLLIN;
      connections.emplace(connection->id, std::move(connection));
      // A full table gives way: the newcomer is the least quiet of all, so it stays unless every
      // other connection is waiting for an answer.
      if (connections.size() > limits.max_connections) give_way();
    }
  }

  // Closes the connection that has been quiet longest, of those whose request is not with the
  // service (lingering ones first); false when every connection is waiting for an answer.
  bool give_way() {
    Connection* quietest = nullptr;
    for (auto& [id, connection] : connections) {
      Connection& c = *connection;
      if (c.dead || c.phase == Phase::busy) continue;
      bool lingering = c.phase == Phase::lingering;
      if (quietest == nullptr || (lingering && quietest->phase != Phase::lingering) ||
          (lingering == (quietest->phase == Phase::lingering) && c.last_progress < quietest->last_progress)) {
        quietest = &c;
      }
    }
    if (quietest == nullptr) return false;
    close(*quietest);
    bury_dead();
    return true;
  }

  void pause_accepting() {
    if (accept_paused || listen_fd < 0) return;
    accept_paused = true;
    epoll_event event{};
    event.data.u64 = kListenerTag;
    epoll_ctl(epoll_fd, EPOLL_CTL_MOD, listen_fd, &event);
  }

  void resume_accepting() {
    if (!accept_paused || listen_fd < 0) return;
    accept_paused = false;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kListenerTag;
    epoll_ctl(epoll_fd, EPOLL_CTL_MOD, listen_fd, &event);
  }

  void close(Connection& c) {
    if (c.dead) return;
    epoll_ctl(epoll_fd, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
    c.dead = true;
    resume_accepting();
  }

  void bury_dead() {
    std::erase_if(connections, [](const auto& entry) { return entry.second->dead; });
  }

  void set_events(Connection& c) {
    bool reading = c.phase == Phase::head || c.phase == Phase::body || c.phase == Phase::lingering;
    std::uint32_t wanted = (reading ? EPOLLIN : 0u) | (c.sent < c.out.size() ? EPOLLOUT : 0u);
    if (wanted == c.events) return;
    epoll_event event{};
    event.events = wanted;
    event.data.u64 = c.id;
    epoll_ctl(epoll_fd, EPOLL_CTL_MOD, c.fd, &event);
    c.events = wanted;
  }

  void on_ready(Connection& c, std::uint32_t events) {
    if (events & EPOLLOUT) write_some(c);
    if (c.dead) return;
    bool reading = c.phase == Phase::head || c.phase == Phase::body || c.phase == Phase::lingering;
    if (reading && (events & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
      read_some(c);
    } else if (events & (EPOLLHUP | EPOLLERR)) {
      close(c);  // gone while its request was with the service: the answer will be dropped
    }
  }

  void read_some(Connection& c) {
    char buffer[kReadChunk];
    ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (got <= 0) {
      close(c);  // the client has gone, or has nothing more to send after a refusal
      return;
    }
    if (c.phase == Phase::lingering) return;  // dropped
    c.in.append(buffer, static_cast<size_t>(got));
    c.last_progress = Clock::now();
    advance(c);
  }

  // Moves the request on with the bytes buffered so far.
  void advance(Connection& c) {
    if (c.phase == Phase::head && !start_request(c)) return;
    if (c.phase == Phase::body) read_body(c);
  }

  // Reads a head from the buffer; true once the body may be read.
  bool start_request(Connection& c) {
    c.head_only = false;
    auto read = read_head(c.in, limits.max_head);
    if (!read) {
      refuse(c, HttpAnswer{read.error().status, {}, {}});
      return false;
    }
    if (!*read) return false;
    auto& [head, used] = **read;
    c.in.erase(0, used);
    c.head = std::move(head);
    c.keep_alive = c.head.keep_alive();
    c.head_only = c.head.method == "HEAD";
    if (std::optional<HttpAnswer> refusal = service.screen(c.head)) {
      refuse(c, std::move(*refusal));
      return false;
    }
    auto framing = body_framing(c.head, limits.max_body);
    if (!framing) {
      refuse(c, HttpAnswer{framing.error().status, {}, {}});
      return false;
    }
    c.framing = *framing;
    c.body.clear();
    c.chunks.reset();
    if (c.framing.chunked) c.chunks.emplace(limits.max_body);
    c.phase = Phase::body;
    if (expects_continue(c.head) && (c.framing.chunked || c.framing.length > 0) && c.in.empty()) {
      c.out += "HTTP/1.1 100 Continue\r\n\r\n";
      write_some(c);
    }
    return !c.dead;
  }

  void read_body(Connection& c) {
    if (c.framing.chunked) {
      auto used = c.chunks->feed(c.in, c.body);
      if (!used) return refuse(c, HttpAnswer{used.error().status, {}, {}});
      c.in.erase(0, *used);
      if (!c.chunks->done()) return;
    } else {
      size_t take = std::min<std::uint64_t>(c.in.size(), c.framing.length - c.body.size());
      c.body.append(c.in, 0, take);
      c.in.erase(0, take);
      if (c.body.size() < c.framing.length) return;
    }
    c.phase = Phase::busy;
    set_events(c);
    auto pending = std::make_shared<PendingAnswer>(mailbox, c.id);
    service.handle(HttpRequest{std::move(c.head), std::move(c.body)},
                   [pending](HttpAnswer answer) { pending->give(std::move(answer)); });
  }

  // The rest of the connection's input is not read: the answer closes it.
  void refuse(Connection& c, HttpAnswer answer) {
    c.keep_alive = false;
    send(c, answer);
  }

  void deliver_answers() {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t got = ::read(mailbox->wake_fd, &count, sizeof count);
    std::vector<std::pair<std::uint64_t, HttpAnswer>> answers;
    {
      std::lock_guard lock(mailbox->mutex);
      answers.swap(mailbox->answers);
    }
    for (auto& [id, answer] : answers) {
      auto found = connections.find(id);
      if (found == connections.end() || found->second->dead || found->second->phase != Phase::busy) continue;
      send(*found->second, answer);
    }
  }

  void send(Connection& c, const HttpAnswer& answer) {
    if (stopping) c.keep_alive = false;
    append_answer(c.out, answer, !c.keep_alive, c.head_only);
    c.phase = Phase::writing;
    write_some(c);
  }

  void write_some(Connection& c) {
    while (c.sent < c.out.size()) {
      ssize_t put = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (put <= 0) return close(c);
      c.sent += static_cast<size_t>(put);
      c.last_progress = Clock::now();
    }
    if (c.sent < c.out.size()) return set_events(c);
    c.out.clear();
    c.sent = 0;
    if (c.phase == Phase::writing) return answered(c);
    set_events(c);
  }

  // The answer is out: next request, or the end of the connection.
  void answered(Connection& c) {
    c.last_progress = Clock::now();
    if (stopping) return close(c);
    if (!c.keep_alive) {
      // Half-closed: the client reads the answer to its end, and what it still sends is dropped.
      ::shutdown(c.fd, SHUT_WR);
      c.phase = Phase::lingering;
      c.in.clear();
      set_events(c);
      return;
    }
    c.phase = Phase::head;
    set_events(c);
    advance(c);  // a request that came right behind the last one
  }

  // Ends connections that stopped moving, and lingering ones whose moment has passed.
  void sweep(Clock::time_point now) {
    for (auto& [id, connection] : connections) {
      Connection& c = *connection;
      if (c.dead) continue;
      Clock::duration quiet = now - c.last_progress;
      bool idle = c.phase == Phase::head && c.in.empty() && c.out.empty();
      switch (c.phase) {
        case Phase::busy: break;
        case Phase::lingering:
          if (quiet >= kLingerTime) close(c);
          break;
        default:
          if (quiet >= (idle ? limits.idle_timeout : limits.stall_timeout)) close(c);
      }
    }
    if (accept_paused && connections.size() < limits.max_connections) resume_accepting();
  }

  HttpService& service;
  ServerLimits limits;
  std::shared_ptr<Mailbox> mailbox;
  int listen_fd = -1;
  int epoll_fd = -1;
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
  std::uint64_t next_id = 2;
  bool stopping = false;
  bool accept_paused = false;
};

LoopbackServer::LoopbackServer(HttpService& service, ServerLimits limits)
    : impl_(std::make_unique<Impl>(service, limits)) {}

LoopbackServer::~LoopbackServer() = default;

std::expected<std::uint16_t, std::string> LoopbackServer::bind(std::uint16_t port) { return impl_->bind(port); }

void LoopbackServer::run() { impl_->run(); }

void LoopbackServer::stop() { impl_->mailbox->request_stop(); }

}  // namespace zuvo::platform
