// `zuvo --serve` as a whole process, from outside: the key given in the printed address and in no
// answer without it, in any form; the bridge key compared as the bytes sent (with the key pinned to
// one holding "%41"), heads checked before any body is read, bodies capped as they arrive, calls
// answered while hundreds of idle and stalled connections are open, no Nagle delay on the bridge's
// sockets and none inherited, and the stored Brotli streams sent to clients that take them.
#include <brotli/decode.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/http_peer.h"
#include "tests/support/served_zuvo.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace zuvo {
std::span<const platform::EmbeddedFile> embedded_web_files();  // generated from ui/dist
}

namespace zuvo::test {
namespace {

// A key of 20 Z85 characters holding two "%" runs that read as escapes ("%41" is "A", "%2f" is
// "/"), and the 16 random bytes that make it.
constexpr std::string_view kPercentKey = "Zuvo%41Bridge%2fKey0";
constexpr std::string_view kPercentKeyBytes = "bee831240c7f8ef7290a5227305c6b5d";

// The environment that makes the program draw `bytes` (hex) for its bridge key.
std::vector<std::string> pinned_key(std::string_view bytes) {
  return {std::string("LD_PRELOAD=") + ZUVO_PINNED_RANDOM_LIB, "ZUVO_PINNED_RANDOM=" + std::string(bytes)};
}

// One `zuvo --serve --port 0` on a fresh data folder; SIGTERM at the end must stop it with 0.
class ServedProgram {
 public:
  explicit ServedProgram(std::vector<std::string> extra_env = {}) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> env_text = {"ProgramData=" + data_.path().string()};
    for (std::string& extra : extra_env) env_text.push_back(std::move(extra));
    for (char** e = environ; *e != nullptr; ++e) {
      if (!std::string_view(*e).starts_with("ProgramData=")) env_text.emplace_back(*e);
    }
    std::vector<char*> env;
    for (std::string& text : env_text) env.push_back(text.data());
    env.push_back(nullptr);
    std::string binary = ZUVO_BINARY;
    std::string serve = "--serve", port = "--port", zero = "0";
    char* argv[] = {binary.data(), serve.data(), port.data(), zero.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    wait_for_serving_line(out[0]);
    ::close(out[0]);
  }

  ~ServedProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a guard only
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        ADD_FAILURE() << "zuvo --serve did not stop on SIGTERM";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "zuvo --serve ended with status " << status;
  }

  bool serving() const { return port_ != 0; }
  pid_t pid() const { return pid_; }
  std::uint16_t port() const { return port_; }
  const std::string& key() const { return key_; }
  const std::string& line() const { return line_; }
  std::string standard_error() const {
    std::ifstream in(stderr_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // One request on a new connection, and its answer.
  std::optional<HttpReply> ask(const std::string& request) const {
    HttpPeer peer(port_);
    if (!peer.send_all(request)) return std::nullopt;
    return peer.read_reply();
  }

  std::string call_request(std::string_view command, std::string_view key, std::string_view body = "{}") const {
    return http_request("POST", "/ipc/" + std::string(command), port_,
                        "Content-Type: application/json\r\nZuvo-Bridge-Key: " + std::string(key) + "\r\n", body);
  }

 private:
  std::filesystem::path stderr_path() const { return data_.path() / "stderr.txt"; }

  void wait_for_serving_line(int fd) {
    char byte;
    while (line_.find('\n') == std::string::npos) {
      pollfd waiting{fd, POLLIN, 0};
      if (poll(&waiting, 1, 60'000) != 1 || ::read(fd, &byte, 1) != 1) return;  // the guard ran out, or it ended
      line_ += byte;
    }
    std::optional<ServingLine> serving = read_serving_line(line_);
    if (!serving) return;
    port_ = serving->port;
    key_ = serving->key;
  }

  TempDir data_;
  pid_t pid_ = -1;
  std::string line_;
  std::uint16_t port_ = 0;
  std::string key_;
};

class ServedBridge : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.serving()) << "serving line: " << program_.line() << program_.standard_error();
  }
  // Connections a test leaves open: they are still open when the program is stopped.
  std::vector<std::unique_ptr<HttpPeer>> held_;
  ServedProgram program_;
};

TEST(ServedBridgeKey, TheKeyIsComparedAsTheBytesSentEvenWhenItHoldsPercentEscapes) {
  ServedProgram program(pinned_key(kPercentKeyBytes));
  ASSERT_TRUE(program.serving()) << program.line() << program.standard_error();
  ASSERT_EQ(program.key(), kPercentKey) << "the random source was not pinned";

  // The page's own calls carry the key exactly: they are answered.
  auto own = program.ask(program.call_request("app_inf", kPercentKey));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 422);
  EXPECT_EQ(own->body, "\"Command app_inf not found\"");
  // Texts that only decode to the key are not the key.
  for (std::string_view decodes_to_it : {"ZuvoABridge/Key0", "%5Auvo%41Bridge%2fKey0", "Zuvo%2541Bridge%2fKey0"}) {
    auto other = program.ask(program.call_request("app_inf", decodes_to_it));
    ASSERT_TRUE(other) << decodes_to_it;
    EXPECT_EQ(other->status, 403) << decodes_to_it;
    EXPECT_EQ(other->body, "") << decodes_to_it;
  }
}

// A key holding "#", "<" and "%", with its letters and digits in runs of five or more, and the 16
// random bytes that make it.
constexpr std::string_view kTellingKey = "q7Wx3k#Km9Pzw<Ry4Tv%";
constexpr std::string_view kTellingKeyBytes = "512d825741529d2d9ffa093c69f53612";

// `text` with every byte written as `prefix` and two hex digits.
std::string every_byte(std::string_view text, std::string_view prefix, std::string_view digits) {
  std::string out;
  for (unsigned char c : text) out += std::string(prefix) + digits[c >> 4] + digits[c & 0xF];
  return out;
}

// The forms the key could take in an answer: as it is; each byte percent-encoded or escaped as
// JavaScript and JSON write one, in either letter case; and, against the encodings that keep
// letters and digits as they are, each run of them (long enough not to turn up by chance).
std::vector<std::string> key_forms(std::string_view key) {
  std::vector<std::string> forms{std::string(key)};
  for (std::string_view digits : {"0123456789ABCDEF", "0123456789abcdef"}) {
    for (std::string_view prefix : {"%", "\\x", "\\u00"}) forms.push_back(every_byte(key, prefix, digits));
  }
  std::string run;
  for (char c : std::string(key) + '\0') {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      run += c;
      continue;
    }
    if (run.size() >= 5) forms.push_back(run);
    run.clear();
  }
  return forms;
}

TEST(ServedBridgeKey, NothingAnsweredWithoutTheKeyHoldsItInAnyForm) {
  ServedProgram program(pinned_key(kTellingKeyBytes));
  ASSERT_TRUE(program.serving()) << program.line() << program.standard_error();
  ASSERT_EQ(program.key(), kTellingKey) << "the random source was not pinned";
  // The printed address is where the key is given: in the fragment, percent-encoded.
  EXPECT_EQ(program.line(),
            "zuvo: serving http://127.0.0.1:" + std::to_string(program.port()) + "/#key=q7Wx3k%23Km9Pzw%3CRy4Tv%25\n");

  const auto files = embedded_web_files();
  struct Request {
    std::string what;
    std::string bytes;
  };
  std::vector<Request> requests;
  for (std::string_view path : {"/", "/index.html", "/students", "/assets/no-such-file.js"}) {
    requests.push_back({"GET " + std::string(path), http_request("GET", path, program.port())});
  }
  for (const platform::EmbeddedFile& file : files) {
    requests.push_back({"GET " + std::string(file.path), http_request("GET", file.path, program.port())});
  }
  requests.push_back({"a call without the key", program.call_request("app_info", "")});
  requests.push_back({"a call with another key", program.call_request("app_info", "q7Wx3k#Km9Pzw<Ry4Tv!")});

  const std::vector<std::string> forms = key_forms(kTellingKey);
  for (const Request& request : requests) {
    std::optional<HttpReply> reply = program.ask(request.bytes);
    ASSERT_TRUE(reply) << request.what;
    const std::string answer = reply->head + reply->body;
    for (const std::string& form : forms)
      EXPECT_EQ(answer.find(form), std::string::npos) << request.what << ": " << form;
    if (request.what == "GET /") {
      // Every file the shell names is one of those fetched.
      std::regex named(R"re((?:src|href)="(/[^"]*)")re");
      size_t names = 0;
      for (std::sregex_iterator at(reply->body.begin(), reply->body.end(), named), end; at != end; ++at, ++names) {
        const std::string path = (*at)[1];
        EXPECT_TRUE(std::ranges::any_of(files, [&](const platform::EmbeddedFile& f) { return f.path == path; }))
            << path;
      }
      EXPECT_GE(names, 2u) << reply->body;
    }
  }

  // The key read back from the printed address opens the bridge.
  auto call = program.ask(program.call_request("app_info", program.key()));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->status, 200) << call->body;
}

TEST_F(ServedBridge, ChecksHostAndKeyBeforeReadingAnyBody) {
  struct Case {
    std::string head;
    int status;
  };
  const Case cases[] = {
      // no key, a chunked body announced
      {http_request("POST", "/ipc/app_info", program_.port(), "Transfer-Encoding: chunked\r\n"), 403},
      // no key, 60 MB announced
      {http_request("POST", "/ipc/app_info", program_.port(), "Content-Length: 60000000\r\n"), 403},
      // the key, but a foreign Host
      {"POST /ipc/app_info HTTP/1.1\r\nHost: localhost:" + std::to_string(program_.port()) +
           "\r\nZuvo-Bridge-Key: " + program_.key() + "\r\nContent-Length: 60000000\r\n\r\n",
       403},
      // a page request, which needs no key, carrying a body
      {http_request("GET", "/", program_.port(), "Content-Length: 60000000\r\n"), 400},
      {http_request("GET", "/", program_.port(), "Transfer-Encoding: chunked\r\n"), 400},
  };
  for (const Case& c : cases) {
    HttpPeer peer(program_.port());
    ASSERT_TRUE(peer.send_all(c.head));
    // Not one body byte is sent: the refusal must come on the head alone.
    auto reply = peer.read_reply();
    ASSERT_TRUE(reply) << c.head;
    EXPECT_EQ(reply->status, c.status) << c.head;
    EXPECT_EQ(reply->body, "") << c.head;
    EXPECT_TRUE(peer.ended_by_server()) << c.head;
  }
  // The two keyless calls are one stretch of refusals, said once with its count when the next
  // keyed call ends it.
  ASSERT_TRUE(program_.ask(program_.call_request("app_inf", program_.key())));
  std::string errors = program_.standard_error();
  size_t lines = 0;
  for (size_t at = errors.find("wrong or missing bridge key"); at != std::string::npos;
       at = errors.find("wrong or missing bridge key", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << errors;
  EXPECT_NE(errors.find("[zuvo] bridge: dropped 2 calls with a wrong or missing bridge key\n"), std::string::npos)
      << errors;
}

TEST_F(ServedBridge, RefusesABodyPastTheLimitAsSoonAsItGetsThere) {
  // Announced too large: refused on the head.
  auto announced =
      program_.ask(http_request("POST", "/ipc/app_info", program_.port(),
                                "Zuvo-Bridge-Key: " + program_.key() + "\r\nContent-Length: 1000000000\r\n"));
  ASSERT_TRUE(announced);
  EXPECT_EQ(announced->status, 413);

  // Chunked, with the key: the answer must come while the body is still arriving.
  HttpPeer peer(program_.port());
  ASSERT_TRUE(peer.send_all(http_request("POST", "/ipc/app_info", program_.port(),
                                         "Zuvo-Bridge-Key: " + program_.key() + "\r\nTransfer-Encoding: chunked\r\n")));
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  size_t sent = 0;
  const size_t most = 16 * 1024 * 1024;
  while (sent < most && !peer.has_input()) {
    if (!peer.send_all(chunk)) break;  // the server has closed its side
    sent += 0x10000;
  }
  if (!peer.has_input()) peer.send_all("0\r\n\r\n");
  auto refused = peer.read_reply();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
  EXPECT_LT(sent, most) << "the whole body was read before any answer";
  EXPECT_TRUE(peer.ended_by_server());

  // A body the size of the largest real call (a logo inside center_save) still goes through.
  std::string logo_call = R"({"patch":{"logo_data_url":"data:image/png;base64,)" + std::string(716'800, 'A') + "\"}}";
  HttpPeer chunked(program_.port());
  std::string body;
  for (size_t at = 0; at < logo_call.size(); at += 50'000) {
    std::string_view piece = std::string_view(logo_call).substr(at, 50'000);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    body += size + std::string(piece) + "\r\n";
  }
  body += "0\r\n\r\n";
  ASSERT_TRUE(
      chunked.send_all(http_request("POST", "/ipc/app_inf", program_.port(),
                                    "Zuvo-Bridge-Key: " + program_.key() + "\r\nTransfer-Encoding: chunked\r\n") +
                       body));
  auto accepted = chunked.read_reply();
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 422);
  EXPECT_EQ(accepted->body, "\"Command app_inf not found\"");
}

TEST_F(ServedBridge, RefusesAChunkedBodyWithBareLineFeedsAtOnce) {
  // The client sends all it will and waits: the refusal must not wait for the connection to stall.
  HttpPeer peer(program_.port());
  ASSERT_TRUE(peer.send_all(http_request("POST", "/ipc/app_inf", program_.port(),
                                         "Zuvo-Bridge-Key: " + program_.key() + "\r\nTransfer-Encoding: chunked\r\n") +
                            "2\nab\n0\n\n"));
  auto reply = peer.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 400);
  EXPECT_TRUE(peer.ended_by_server());
}

TEST_F(ServedBridge, AnswersCallsWhileHundredsOfIdleAndStalledConnectionsAreOpen) {
  std::vector<std::unique_ptr<HttpPeer>>& held = held_;
  for (int i = 0; i < 200; ++i) held.push_back(std::make_unique<HttpPeer>(program_.port()));  // silent
  for (int i = 0; i < 60; ++i) {  // a head begun and never finished
    held.push_back(std::make_unique<HttpPeer>(program_.port()));
    held.back()->send_all("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(program_.port()) + "\r\n");
  }
  for (int i = 0; i < 40; ++i) {  // a call whose body stops after its first bytes
    held.push_back(std::make_unique<HttpPeer>(program_.port()));
    held.back()->send_all(http_request("POST", "/ipc/app_inf", program_.port(),
                                       "Zuvo-Bridge-Key: " + program_.key() + "\r\nContent-Length: 1000\r\n") +
                          "{\"a\":");
  }
  for (const auto& peer : held) ASSERT_TRUE(peer->connected());

  // Each on a connection of its own, as a page opens them; the guard alone bounds the wait.
  for (int i = 0; i < 3; ++i) {
    auto call = program_.ask(program_.call_request("app_inf", program_.key()));
    ASSERT_TRUE(call) << "a call was not answered while other connections sat idle";
    EXPECT_EQ(call->status, 422);
    auto page = program_.ask(http_request("GET", "/", program_.port()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
  }
}

// The server's own socket for a connection of ours, taken from the running process.
int server_socket_of(pid_t pid, std::uint16_t server_port, std::uint16_t client_port) {
  // /proc/PID/net/tcp lists "local remote" as hex address:port, and the socket's inode.
  std::ifstream table("/proc/" + std::to_string(pid) + "/net/tcp");
  std::string line;
  std::string inode;
  char local[16], remote[16];
  std::snprintf(local, sizeof local, "0100007F:%04X", server_port);
  std::snprintf(remote, sizeof remote, "0100007F:%04X", client_port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, here, there, state, queues, timer, retransmits, uid, timeout;
    fields >> slot >> here >> there >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (here == local && there == remote) break;
    inode.clear();
  }
  if (inode.empty()) return -1;
  std::string wanted = "socket:[" + inode + "]";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error).string() == wanted) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

TEST_F(ServedBridge, TheBridgesSocketsSendWithoutNaglesDelay) {
  HttpPeer peer(program_.port());
  ASSERT_TRUE(peer.send_all(program_.call_request("app_inf", program_.key())));
  ASSERT_TRUE(peer.read_reply());  // accepted and answered; the connection stays open

  int target = server_socket_of(program_.pid(), program_.port(), peer.local_port());
  ASSERT_GE(target, 0) << "the server's socket for this connection was not found";
  int process = static_cast<int>(syscall(SYS_pidfd_open, program_.pid(), 0));
  if (process < 0 && errno == ENOSYS) GTEST_SKIP() << "no pidfd_open on this kernel";
  ASSERT_GE(process, 0) << std::strerror(errno);
  int copy = static_cast<int>(syscall(SYS_pidfd_getfd, process, target, 0));
  int reason = errno;
  ::close(process);
  if (copy < 0 && (reason == ENOSYS || reason == EPERM)) GTEST_SKIP() << "pidfd_getfd: " << std::strerror(reason);
  ASSERT_GE(copy, 0) << std::strerror(reason);
  int nodelay = 0;
  socklen_t length = sizeof nodelay;
  ASSERT_EQ(getsockopt(copy, IPPROTO_TCP, TCP_NODELAY, &nodelay, &length), 0);
  ::close(copy);
  EXPECT_NE(nodelay, 0) << "Nagle's algorithm is on for the bridge's connection";
}

TEST_F(ServedBridge, TheBridgesSocketsAreNotInheritedByProgramsItStarts) {
  // The program starts others (the file manager): a connection they inherited would stay open.
  HttpPeer peer(program_.port());
  ASSERT_TRUE(peer.send_all(program_.call_request("app_inf", program_.key())));
  ASSERT_TRUE(peer.read_reply());
  int target = server_socket_of(program_.pid(), program_.port(), peer.local_port());
  ASSERT_GE(target, 0) << "the server's socket for this connection was not found";
  std::ifstream info("/proc/" + std::to_string(program_.pid()) + "/fdinfo/" + std::to_string(target));
  std::string name;
  std::string flags;
  while (info >> name >> flags && name != "flags:") {
  }
  ASSERT_EQ(name, "flags:");
  EXPECT_NE(std::stoul(flags, nullptr, 8) & O_CLOEXEC, 0u) << "flags " << flags;
}

std::optional<std::string> brotli_decoded(std::string_view stream) {
  std::string out(8 * 1024 * 1024, '\0');
  size_t size = out.size();
  if (BrotliDecoderDecompress(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

TEST_F(ServedBridge, SendsTheStoredBrotliStreamToClientsThatTakeIt) {
  auto page = program_.ask(http_request("GET", "/", program_.port(), "Accept-Encoding: gzip, deflate, br\r\n"));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  EXPECT_EQ(page->field("Content-Encoding"), "") << "the page shell carries the bridge script: sent as text";
  std::smatch script;
  ASSERT_TRUE(std::regex_search(page->body, script, std::regex(R"(src="(/assets/[^"]+\.js)\")")));
  const std::string asset = script[1];

  auto plain = program_.ask(http_request("GET", asset, program_.port()));
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->status, 200);
  EXPECT_EQ(plain->field("Content-Encoding"), "");

  struct Case {
    std::string accept;
    bool brotli;
  };
  const Case cases[] = {
      {"gzip, deflate, br, zstd", true}, {"br;q=0.5", true}, {"*", true},
      {"gzip, br;q=0", false},           {"gzip", false},    {"*;q=0, gzip", false},
  };
  for (const Case& c : cases) {
    auto reply = program_.ask(http_request("GET", asset, program_.port(), "Accept-Encoding: " + c.accept + "\r\n"));
    ASSERT_TRUE(reply) << c.accept;
    EXPECT_EQ(reply->status, 200) << c.accept;
    EXPECT_EQ(reply->field("Vary"), "Accept-Encoding") << c.accept;
    EXPECT_EQ(reply->field("Content-Type"), plain->field("Content-Type")) << c.accept;
    if (!c.brotli) {
      EXPECT_EQ(reply->field("Content-Encoding"), "") << c.accept;
      EXPECT_TRUE(reply->body == plain->body) << c.accept;
      continue;
    }
    EXPECT_EQ(reply->field("Content-Encoding"), "br") << c.accept;
    EXPECT_LT(reply->body.size(), plain->body.size()) << c.accept;
    EXPECT_TRUE(brotli_decoded(reply->body) == plain->body) << c.accept << ": not the file once decoded";
  }
}

}  // namespace
}  // namespace zuvo::test
