// The call record of one command call and the senders that answer it. The body the page sent is
// read once, here: a body that is not a JSON object, or an object that names a key twice at any
// depth, is remembered as the bridge's own refusal and no command runs. A call is answered
// exactly once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch/command_error.h"
#include "app/dispatch/json_fwd.h"

namespace zuvo::app {

// Answers once: ok = true resolves with `json`, false rejects with it.
using Responder = std::function<void(bool ok, std::string json)>;

class CallRecord {
 public:
  // `args_json` is the body as the page sent it; a bytes payload carries no arguments.
  CallRecord(std::string name, std::string_view args_json, bool bytes_payload, Responder responder);
  // Arguments already parsed (tests and in-process callers).
  CallRecord(std::string name, Json args, Responder responder);
  CallRecord(CallRecord&&);
  CallRecord& operator=(CallRecord&&);
  ~CallRecord();

  const std::string& name() const { return name_; }
  const Json& args() const { return *args_; }
  bool bytes_payload() const { return bytes_payload_; }
  bool answered() const { return !responder_; }
  // The bridge's refusal of the body itself (not an object, a repeated key), when there is one.
  const std::optional<std::string>& body_refusal() const { return body_refusal_; }

  void resolve(std::string json);
  void reject(std::string json);
  // The bridge's own refusal: a plain JSON string, never an error record.
  void reject_plain(std::string_view text);

 private:
  std::string name_;
  std::unique_ptr<Json> args_;  // an object
  bool bytes_payload_ = false;
  std::optional<std::string> body_refusal_;
  Responder responder_;
};

// Refuses the call for argument `key`: "invalid args `{key}` for command `{name}`: {detail}".
void refuse_arg(CallRecord& call, std::string_view key, std::string_view detail);

// An error alone.
void send_error(CallRecord& call, const CommandError& error);

}  // namespace zuvo::app
