// The event loop (one Boost.Asio io_context on the thread that calls run()): accepting, waiting
// for input and reading it into each connection's request reader, handing whole requests to the
// service, writing answers that may come from other threads, timeouts, and giving way when the
// connection table is full. Sockets are made close-on-exec as they are created, so a program the
// process starts never inherits one. The HTTP itself is in http_messages.cpp.
#include "platform/linux/loopback_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace zuvo::platform {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

constexpr size_t kReadChunk = 64 * 1024;
// After a refusal the client may still be sending the body it was not asked for; reading and
// dropping it for a moment lets the refusal reach the client instead of a reset.
constexpr std::chrono::seconds kLingerTime{2};
constexpr std::chrono::seconds kSweepEvery{1};
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Where answers given on other threads, and the request to stop, go to the loop. Shared with
// every pending answer, so an answer that comes after the server has gone is simply dropped.
struct Mailbox {
  explicit Mailbox(net::io_context& context) : loop(&context) {}

  template <typename Work>
  void post(Work work) {
    std::lock_guard lock(mutex);
    if (loop != nullptr) net::post(*loop, std::move(work));
  }
  void close() {
    std::lock_guard lock(mutex);
    loop = nullptr;
  }

  std::mutex mutex;
  net::io_context* loop;
};

enum class Phase {
  head,       // waiting for (the rest of) a head; nothing received yet means idle
  body,       // reading a body the service agreed to
  busy,       // the service has the request; nothing is read until it answers
  writing,    // sending an answer
  lingering,  // refused and half-closed: dropping what the client still sends
};

struct Connection {
  Connection(tcp::socket s, std::uint64_t i, ReaderLimits limits) : socket(std::move(s)), id(i), reader(limits) {}

  tcp::socket socket;
  std::uint64_t id;
  RequestReader reader;
  Phase phase = Phase::head;
  bool dead = false;
  bool waiting_input = false;
  bool sending_continue = false;  // "100 Continue" is on its way; the answer waits for it
  bool keep_alive = true;
  bool head_only = false;  // a HEAD request: the answer's head alone
  std::string answer_head;
  std::string answer_body;
  size_t sent = 0;  // of the head, then of the body
  Clock::time_point last_progress = Clock::now();
};
using ConnectionPtr = std::shared_ptr<Connection>;

}  // namespace

struct LoopbackServer::Impl {
  Impl(HttpService& s, ServerLimits l)
      : service(s), limits(l), mailbox(std::make_shared<Mailbox>(loop)), acceptor(loop), sweeper(loop) {}

  // Answers still on their way are dropped from now on; handlers left in the loop are destroyed
  // with it, never run.
  ~Impl() { mailbox->close(); }

  // ------------------------------------------------------------------ set-up

  std::expected<std::uint16_t, std::string> bind(std::uint16_t port) {
    auto failed = [&](const char* what, int error) {
      ErrorCode ignored;
      acceptor.close(ignored);
      return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + what + ": " +
                             std::strerror(error));
    };
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return failed("socket", errno);
    ErrorCode error;
    acceptor.assign(tcp::v4(), fd, error);
    if (error) {
      ::close(fd);
      return failed("socket", error.value());
    }
    // Reusing an address still in TIME_WAIT only: a second server must never share the port
    // (SO_REUSEPORT), it would take half of the page's calls.
    acceptor.set_option(net::socket_base::reuse_address(true), error);
    acceptor.bind(tcp::endpoint(net::ip::address_v4::loopback(), port), error);
    if (error) return failed("bind", error.value());
    acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) return failed("listen", error.value());
    tcp::endpoint bound = acceptor.local_endpoint(error);
    if (error) return failed("getsockname", error.value());
    return bound.port();
  }

  // ------------------------------------------------------------------ the loop

  void run() {
    if (!acceptor.is_open()) return;
    wait_for_newcomers();
    loop.run();
  }

  void stop() {
    mailbox->post([this] { begin_stopping(); });
  }

  void begin_stopping() {
    if (stopping) return;
    stopping = true;
    ErrorCode ignored;
    acceptor.close(ignored);
    std::vector<ConnectionPtr> all;
    for (auto& [id, connection] : connections) all.push_back(connection);
    for (const ConnectionPtr& c : all) {
      if (c->phase == Phase::busy || c->phase == Phase::writing) {
        c->keep_alive = false;
      } else {
        close(c);
      }
    }
    end_when_empty();
  }

  void end_when_empty() {
    if (stopping && connections.empty()) sweeper.cancel();
  }

  // ------------------------------------------------------------------ connections

  // Accepts by hand once the listener is readable, so each socket is close-on-exec from the start.
  void wait_for_newcomers() {
    if (stopping || accept_paused) return;
    acceptor.async_wait(tcp::acceptor::wait_read, [this](const ErrorCode& error) {
      if (stopping || error == net::error::operation_aborted) return;
      accept_waiting();
    });
  }

  void accept_waiting() {
    for (;;) {
      int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        int error = errno;
        if (error == EINTR || error == ECONNABORTED) continue;
        // Out of descriptors or memory: make room, else try again at the next sweep.
        bool no_room = error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
        if (no_room && give_way()) continue;
        if (no_room) {
          accept_paused = true;
          sweep_later();
          return;
        }
        break;  // nothing waiting
      }
      take(fd);
    }
    wait_for_newcomers();
  }

  void take(int fd) {
    tcp::socket socket(loop);
    ErrorCode error;
    socket.assign(tcp::v4(), fd, error);
    if (error) {
      ::close(fd);
      return;
    }
    // Answers go out as one write each; waiting for more data to fill a packet only delays them.
    socket.set_option(tcp::no_delay(true), error);
    auto connection = std::make_shared<Connection>(std::move(socket), next_id++, limits.request);
    connections.emplace(connection->id, connection);
    sweep_later();
    // A full table gives way: the newcomer is the least quiet of all, so it stays unless every
    // other connection is waiting for an answer.
    if (connections.size() > limits.max_connections) give_way();
    if (!connection->dead) wait_input(connection);
  }

  // Closes the connection that has been quiet longest, of those whose request is not with the
  // service (lingering ones first); false when every connection is waiting for an answer.
  bool give_way() {
    ConnectionPtr quietest;
    for (auto& [id, c] : connections) {
      if (c->phase == Phase::busy) continue;
      bool lingering = c->phase == Phase::lingering;
      bool quietest_lingers = quietest && quietest->phase == Phase::lingering;
      if (!quietest || (lingering && !quietest_lingers) ||
          (lingering == quietest_lingers && c->last_progress < quietest->last_progress)) {
        quietest = c;
      }
    }
    if (!quietest) return false;
    close(quietest);
    return true;
  }

  void close(const ConnectionPtr& c) {
    if (c->dead) return;
    c->dead = true;
    ErrorCode ignored;
    c->socket.close(ignored);  // pending waits and writes end with operation_aborted
    connections.erase(c->id);
    if (accept_paused && !stopping) {
      accept_paused = false;
      wait_for_newcomers();
    }
    end_when_empty();
  }

  // ------------------------------------------------------------------ reading

  void wait_input(const ConnectionPtr& c) {
    if (c->waiting_input || c->dead) return;
    c->waiting_input = true;
    c->socket.async_wait(tcp::socket::wait_read, [this, c](const ErrorCode& error) {
      c->waiting_input = false;
      if (c->dead) return;
      if (error) return close(c);
      read_some(c);
    });
  }

  void read_some(const ConnectionPtr& c) {
    ErrorCode error;
    size_t got = c->socket.read_some(net::buffer(input), error);
    if (error == net::error::would_block || error == net::error::try_again || error == net::error::interrupted) {
      return wait_input(c);
    }
    if (error || got == 0) return close(c);  // the client has gone, or has nothing more to send after a refusal
    if (c->phase == Phase::lingering) return wait_input(c);  // dropped
    c->reader.receive(std::string_view(input.data(), got));
    c->last_progress = Clock::now();
    advance(c);
  }

  // Moves the request on with the bytes received so far.
  void advance(const ConnectionPtr& c) {
    for (;;) {
      switch (c->reader.advance()) {
        case RequestReader::Step::need_more: return wait_input(c);
        case RequestReader::Step::refused: return refuse(c, HttpAnswer{c->reader.refusal().status, {}, {}});
        case RequestReader::Step::request: return hand_over(c);
        case RequestReader::Step::head:
          if (!screen(c)) return;
          break;
      }
    }
  }

  // The head alone decides whether the body is read at all.
  bool screen(const ConnectionPtr& c) {
    const HttpHead& head = c->reader.head();
    c->keep_alive = head.keep_alive;
    c->head_only = head.method == "HEAD";
    if (std::optional<HttpAnswer> refusal = service.screen(head)) {
      refuse(c, std::move(*refusal));
      return false;
    }
    if (std::optional<HttpRefusal> refusal = c->reader.accept_body()) {
      refuse(c, HttpAnswer{refusal->status, {}, {}});
      return false;
    }
    c->phase = Phase::body;
    if (c->reader.awaits_continue()) send_continue(c);
    return true;
  }

  void hand_over(const ConnectionPtr& c) {
    c->phase = Phase::busy;
    auto pending = std::make_shared<PendingAnswer>(mailbox, c->id, this);
    service.handle(HttpRequest{c->reader.head(), c->reader.take_body()},
                   [pending](HttpAnswer answer) { pending->give(std::move(answer)); });
  }

  // One request's answer: given once; when the last copy of its sink goes unanswered it is 500.
  struct PendingAnswer {
    PendingAnswer(std::shared_ptr<Mailbox> box, std::uint64_t id, Impl* s)
        : mailbox(std::move(box)), connection(id), server(s) {}
    ~PendingAnswer() {
      if (!given.exchange(true)) post(HttpAnswer{500, {}, {}});
    }
    void give(HttpAnswer answer) {
      if (!given.exchange(true)) post(std::move(answer));
    }
    void post(HttpAnswer answer) {
      mailbox->post([server = server, id = connection, answer = std::move(answer)]() mutable {
        server->deliver(id, std::move(answer));
      });
    }

    std::shared_ptr<Mailbox> mailbox;
    std::uint64_t connection;
    Impl* server;  // reached only on the loop, which the mailbox stops feeding once it is gone
    std::atomic<bool> given{false};
  };

  void deliver(std::uint64_t id, HttpAnswer answer) {
    auto found = connections.find(id);
    if (found == connections.end() || found->second->phase != Phase::busy) return;
    send(found->second, std::move(answer));
  }

  // ------------------------------------------------------------------ writing

  // The rest of the connection's input is not read: the answer closes it.
  void refuse(const ConnectionPtr& c, HttpAnswer answer) {
    c->keep_alive = false;
    send(c, std::move(answer));
  }

  void send_continue(const ConnectionPtr& c) {
    c->sending_continue = true;
    net::async_write(c->socket, net::buffer(kContinue.data(), kContinue.size()),
                     [this, c](const ErrorCode& error, size_t) {
                       c->sending_continue = false;
                       if (c->dead) return;
                       if (error) return close(c);
                       c->last_progress = Clock::now();
                       if (c->phase == Phase::writing) write_some(c);  // the answer came meanwhile
                     });
  }

  void send(const ConnectionPtr& c, HttpAnswer answer) {
    if (stopping) c->keep_alive = false;
    c->answer_head = answer_head(answer.status, answer.fields, answer.body.size(), !c->keep_alive);
    c->answer_body = c->head_only ? std::string() : std::move(answer.body);
    c->sent = 0;
    c->phase = Phase::writing;
    if (!c->sending_continue) write_some(c);
  }

  // Head and body go out together (one gathered write while the socket takes them), and each
  // write that moves counts as progress.
  void write_some(const ConnectionPtr& c) {
    const std::string& head = c->answer_head;
    const std::string& body = c->answer_body;
    size_t in_body = c->sent > head.size() ? c->sent - head.size() : 0;
    std::array<net::const_buffer, 2> rest{net::buffer(head) + std::min(c->sent, head.size()),
                                          net::buffer(body) + in_body};
    c->socket.async_write_some(rest, [this, c](const ErrorCode& error, size_t written) {
      if (c->dead) return;
      if (error) return close(c);
      c->sent += written;
      c->last_progress = Clock::now();
      if (c->sent == c->answer_head.size() + c->answer_body.size()) return answered(c);
      write_some(c);
    });
  }

  // The answer is out: next request, or the end of the connection.
  void answered(const ConnectionPtr& c) {
    c->answer_head.clear();
    c->answer_body = std::string();  // a large answer's memory goes back now, not at the next one
    c->last_progress = Clock::now();
    if (stopping) return close(c);
    if (!c->keep_alive) {
      // Half-closed: the client reads the answer to its end, and what it still sends is dropped.
      ErrorCode ignored;
      c->socket.shutdown(tcp::socket::shutdown_send, ignored);
      c->phase = Phase::lingering;
      return wait_input(c);
    }
    c->phase = Phase::head;
    c->reader.next();
    advance(c);  // a request that came right behind the last one
  }

  // ------------------------------------------------------------------ timeouts

  // The sweeps run only while there is something to time: open connections, a paused accept, or
  // what the service still waits on. An idle server makes no wake-ups.
  void sweep_later() {
    if (sweeping) return;
    sweeping = true;
    sweeper.expires_after(kSweepEvery);
    sweeper.async_wait([this](const ErrorCode& error) {
      sweeping = false;
      if (error) return;
      const bool service_waits = sweep(Clock::now());
      if (!connections.empty() || (!stopping && (accept_paused || service_waits))) sweep_later();
    });
  }

  // Ends connections that stopped moving, and lingering ones whose moment has passed; answers
  // whether the service still waits on a tick.
  bool sweep(Clock::time_point now) {
    std::vector<ConnectionPtr> expired;
    for (auto& [id, c] : connections) {
      Clock::duration quiet = now - c->last_progress;
      bool idle = c->phase == Phase::head && !c->reader.has_unread();
      switch (c->phase) {
        case Phase::busy: break;
        case Phase::lingering:
          if (quiet >= kLingerTime) expired.push_back(c);
          break;
        default:
          if (quiet >= (idle ? limits.idle_timeout : limits.stall_timeout)) expired.push_back(c);
      }
    }
    for (const ConnectionPtr& c : expired) close(c);
    if (accept_paused && !stopping && connections.size() < limits.max_connections) {
      accept_paused = false;
      accept_waiting();
    }
    return service.tick();
  }

  HttpService& service;
  ServerLimits limits;
  net::io_context loop{1};
  std::shared_ptr<Mailbox> mailbox;
  tcp::acceptor acceptor;
  net::steady_timer sweeper;
  bool sweeping = false;  // a sweep is due
  std::unordered_map<std::uint64_t, ConnectionPtr> connections;
  std::array<char, kReadChunk> input{};  // every read lands here first: the loop reads one at a time
  std::uint64_t next_id = 1;
  bool stopping = false;
  bool accept_paused = false;
};

LoopbackServer::LoopbackServer(HttpService& service, ServerLimits limits)
    : impl_(std::make_unique<Impl>(service, limits)) {}

LoopbackServer::~LoopbackServer() = default;

std::expected<std::uint16_t, std::string> LoopbackServer::bind(std::uint16_t port) { return impl_->bind(port); }

void LoopbackServer::run() { impl_->run(); }

void LoopbackServer::stop() { impl_->stop(); }

}  // namespace zuvo::platform
