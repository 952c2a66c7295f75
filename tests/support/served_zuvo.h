// `zuvo --serve --port 0` as a whole process on a data folder of the test's choosing, for suites
// that stop it hard (SIGKILL) and start it again on the same files, and call its bridge over
// kept-alive HTTP connections, one per thread.
//
//   test::ServedZuvo zuvo(program_data);
//   ASSERT_TRUE(zuvo.start()) << zuvo.standard_error();
//   test::BridgeClient client(zuvo);
//   auto answer = client.call("app_info", Json::object());
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch/json.h"
#include "tests/support/temp_dir.h"

namespace zuvo::test {

// What the line `zuvo --serve` prints once it listens says: "zuvo: serving " and the address, the
// bridge key percent-encoded in its fragment ("http://127.0.0.1:PORT/#key=KEY").
struct ServingLine {
  std::string address;  // as printed
  std::uint16_t port = 0;
  std::string key;  // decoded: the 20 characters every call carries
};
// The line read, its newline included; none when it is not that line or the key is not 20 characters.
std::optional<ServingLine> read_serving_line(std::string_view line);

class ServedZuvo {
 public:
  explicit ServedZuvo(std::filesystem::path program_data);
  ~ServedZuvo();  // a program still running is killed
  ServedZuvo(const ServedZuvo&) = delete;
  ServedZuvo& operator=(const ServedZuvo&) = delete;

  // Spawns it and waits for its serving line; false when it ended (or said nothing) first.
  bool start();
  // SIGKILL, then reaps it: the program gets no chance to finish anything.
  void kill_hard();
  // The exit code of a program that ends by itself (a start that fails), or -1.
  int wait_for_exit();

  std::uint16_t port() const { return port_; }
  const std::string& key() const { return key_; }
  // Everything it wrote to standard error, over all its starts.
  std::string standard_error() const;

 private:
  std::filesystem::path program_data_;
  TempDir logs_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string key_;
};

// One kept-alive connection to the bridge.
class BridgeClient {
 public:
  explicit BridgeClient(const ServedZuvo& program);
  ~BridgeClient();

  struct Answer {
    int status = 0;  // 0: no answer (the connection failed or the program died)
    std::string body;
    app::Json json;  // the body parsed, when it is JSON
    bool ok() const { return status == 200; }
    std::string code() const;
    std::string message() const;
  };
  Answer call(std::string_view command, const app::Json& args);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuvo::test
