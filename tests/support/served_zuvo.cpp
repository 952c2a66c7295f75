// Spawning, stopping and calling `zuvo --serve` for the whole-process suites.
#include "tests/support/served_zuvo.h"
#include "app/dispatch/json.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "tests/support/http_peer.h"

// The process's own environment, read so the child gets a copy of it with ProgramData replaced.
extern char** environ;

namespace zuvo::test {
namespace {

// Reads the serving line; none when the program ends (or is silent for a minute) first.
std::string read_line(int fd) {
  std::string line;
  char byte = 0;
  while (line.find('\n') == std::string::npos) {
    pollfd waiting{fd, POLLIN, 0};
    // A poll that times out or fails, or a read that returns 0 because the child closed its end or
    // exited, returns the partial line. That line has no trailing newline, so read_serving_line
    // refuses it. Bytes are read one at a time so nothing past the newline is consumed.
    if (::poll(&waiting, 1, 60'000) != 1 || ::read(fd, &byte, 1) != 1) return line;
    line += byte;
  }
  return line;
}

}  // namespace

std::optional<ServingLine> read_serving_line(std::string_view line) {
  static const std::regex kLine(
      R"(^zuvo: serving (http://127\.0\.0\.1:([0-9]+)/#key=((?:[A-Za-z0-9._~-]|%[0-9A-F]{2})+))\n$)");
  std::match_results<std::string_view::const_iterator> match;
  // regex_match must cover the whole text, the newline included. Key characters are unreserved
  // ones or %XX with uppercase hex.
  if (!std::regex_match(line.begin(), line.end(), match, kLine)) return std::nullopt;
  ServingLine read{match[1], static_cast<std::uint16_t>(std::stoi(match[2])), ""};
  const std::string encoded = match[3];
  // Percent-decoding: "ab%2Dc" gives "ab-c". The regex guarantees that two hex digits follow each
  // '%', so substr never runs short.
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      read.key += encoded[i];
      continue;
    }
    read.key += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
    // Skips the two hex digits; the loop's ++i then moves past them.
    i += 2;
  }
  // The length is checked after decoding, so "%41" counts as one character of the 20.
  if (read.key.size() != 20) return std::nullopt;
  return read;
}

ServedZuvo::ServedZuvo(std::filesystem::path program_data) : program_data_(std::move(program_data)) {}

ServedZuvo::~ServedZuvo() { kill_hard(); }

bool ServedZuvo::start() {
  // A previous child is killed and reaped first, so there is never more than one per object.
  kill_hard();
  int out[2];
  // The pipe is close-on-exec, so the child keeps only the write end, which dup2 makes its stdout.
  // Its read end is not inherited.
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  // ProgramData comes first and any inherited copy is dropped, so the child sees exactly one.
  std::vector<std::string> env_text = {"ProgramData=" + program_data_.string()};
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("ProgramData=")) env_text.emplace_back(*e);
  }
  std::vector<char*> env;
  // env points into env_text, which must stay alive until posix_spawn returns.
  for (std::string& text : env_text) env.push_back(text.data());
  env.push_back(nullptr);
  // Port 0 lets the program choose; the port is learned from the serving line.
  std::string binary = ZUVO_BINARY, serve = "--serve", port = "--port", zero = "0";
  char* argv[] = {binary.data(), serve.data(), port.data(), zero.data(), nullptr};
  const std::string errors = (logs_.path() / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Standard error is appended to one file, so standard_error() shows every start.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, env.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent's write end is already closed, so EOF arrives when the child exits instead of after
  // a minute's wait.
  const std::string line = pid_ > 0 ? read_line(out[0]) : std::string();
  ::close(out[0]);
  std::optional<ServingLine> serving = read_serving_line(line);
  // A child that printed a bad line is left running with pid_ set; kill_hard, wait_for_exit or the
  // destructor deal with it.
  if (!serving) return false;
  port_ = serving->port;
  key_ = serving->key;
  return true;
}

void ServedZuvo::kill_hard() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  port_ = 0;
}

int ServedZuvo::wait_for_exit() {
  if (pid_ <= 0) return -1;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // A child ended by a signal gives -1, as does one already reaped.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServedZuvo::standard_error() const {
  std::ifstream in(logs_.path() / "stderr.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One kept-alive connection, opened again when the program has closed it (an idle timeout, or a
// restart between calls).
struct BridgeClient::Impl {
  std::uint16_t port;
  std::string key_field;
  std::unique_ptr<HttpPeer> peer;

  HttpPeer& connection() {
    // A new connection is opened when there is none, when it is closed, or when it has unread
    // input between calls.
    if (!peer || !peer->connected() || peer->has_input()) peer = std::make_unique<HttpPeer>(port);
    return *peer;
  }
};

BridgeClient::BridgeClient(const ServedZuvo& program)
    : impl_(std::make_unique<Impl>(program.port(), "Zuvo-Bridge-Key: " + program.key() + "\r\n", nullptr)) {}

BridgeClient::~BridgeClient() = default;

BridgeClient::Answer BridgeClient::call(std::string_view command, const app::Json& args) {
  Answer answer;
  HttpPeer& peer = impl_->connection();
  const std::string request = http_request("POST", "/ipc/" + std::string(command), impl_->port,
                                           impl_->key_field + "Content-Type: application/json\r\n", args.dump());
  std::optional<HttpReply> reply;
  if (peer.send_all(request)) reply = peer.read_reply();
  if (!reply) {
    // The connection is dropped so the next call opens a fresh one; status stays 0.
    impl_->peer.reset();
    return answer;
  }
  answer.status = reply->status;
  answer.body = std::move(reply->body);
  // Parsed without exceptions, so a body that is not JSON is not an object and code() and
  // message() give "".
  answer.json = app::Json::parse(answer.body, nullptr, false);
  return answer;
}

std::string BridgeClient::Answer::code() const { return json.is_object() ? json.value("code", "") : std::string(); }

std::string BridgeClient::Answer::message() const {
  return json.is_object() ? json.value("message_ar", "") : std::string();
}

}  // namespace zuvo::test
