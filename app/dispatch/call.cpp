// Reading the page's body (with its refusals), JSON text and the senders.
#include "app/dispatch/call.h"

#include <set>
#include <vector>

#include "app/dispatch/json.h"

namespace zuvo::app {
namespace {

// What reading a body found wrong, in the words of the bridge's refusal.
struct BodyFault {
  std::optional<std::string> top_key;  // the argument the repeated key sits under (none: the body itself)
  std::string detail;
};

// Parses `text` as one JSON object, remembering the first key that an object names twice. The
// parser would silently keep the last of them; a call whose meaning depends on which copy wins
// is refused instead.
std::expected<Json, BodyFault> parse_arguments(std::string_view text) {
  // Only objects get a key set. Arrays are tracked in is_object alone, so that object_end pops the
  // set of the object that is closing.
  std::vector<std::set<std::string, std::less<>>> open_objects;  // one key set per open object
  std::vector<bool> is_object;                                   // what each open container is
  std::optional<std::string> current_top_key;
  std::optional<BodyFault> repeated;
  // The depth argument is ignored because the size of is_object gives the nesting. Returning true
  // for every event keeps every value, so the callback only observes.
  auto watch = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        is_object.push_back(true);
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::array_start: is_object.push_back(false); break;
      case Json::parse_event_t::object_end:
        is_object.pop_back();
        open_objects.pop_back();
        break;
      case Json::parse_event_t::array_end: is_object.pop_back(); break;
      case Json::parse_event_t::key: {
        const std::string& key = parsed.get_ref<const std::string&>();
        // A size of 1 means the key belongs to the body's top-level object. It is remembered so
        // that a repeat deeper down can name the argument it sits under:
        // {"input":{"phone":1,"phone":2}} gives top_key "input" and detail "duplicate field
        // `phone`".
        if (is_object.size() == 1) current_top_key = key;
        // Keys are compared per object, so the same key in two sibling objects is not a repeat.
        // Only the first repeat is kept.
        if (!open_objects.back().insert(key).second && !repeated) {
          // A repeat at the top level names its own key as the argument.
          std::optional<std::string> top = is_object.size() == 1 ? std::optional<std::string>(key) : current_top_key;
          repeated = BodyFault{std::move(top), "duplicate field `" + key + "`"};
        }
        break;
      }
      case Json::parse_event_t::value: break;
    }
    return true;
  };
  // With exceptions off, malformed text yields a discarded value instead of throwing.
  Json parsed = Json::parse(text, watch, /*allow_exceptions=*/false);
  // Invalid text is reported as invalid even when a repeat was noted before the parser failed.
  if (parsed.is_discarded()) return std::unexpected(BodyFault{std::nullopt, "the body is not valid JSON"});
  // For example, the body "[1]" is refused with "expected a map of arguments, found sequence".
  if (!parsed.is_object()) {
    return std::unexpected(
        BodyFault{std::nullopt, std::string("expected a map of arguments, found ") + json_kind_name(parsed)});
  }
  // The repeat is reported only once the body has parsed as an object.
  if (repeated) return std::unexpected(std::move(*repeated));
  return parsed;
}

}  // namespace

// args_ starts as an empty object, so args() has a value even when the body is refused or the call
// carries bytes.
CallRecord::CallRecord(std::string name, std::string_view args_json, bool bytes_payload, Responder responder)
    : name_(std::move(name)),
      args_(std::make_unique<Json>(Json::object())),
      bytes_payload_(bytes_payload),
      responder_(std::move(responder)) {
  // A bytes payload skips parsing: args_json is ignored and the arguments stay an empty object.
  if (bytes_payload_) return;
  auto parsed = parse_arguments(args_json);
  if (parsed) {
    *args_ = std::move(*parsed);
    return;
  }
  const BodyFault& fault = parsed.error();
  // This wording matches refuse_arg, so a fault under an argument reads the same as an argument
  // refusal.
  if (fault.top_key) {
    body_refusal_ = "invalid args `" + *fault.top_key + "` for command `" + name_ + "`: " + fault.detail;
  } else {
    body_refusal_ = "invalid args for command `" + name_ + "`: " + fault.detail;
  }
}

// No repeated-key check happens here because the value is already parsed. Only its type is judged,
// and a refusal is recorded beside the stored value.
CallRecord::CallRecord(std::string name, Json args, Responder responder)
    : name_(std::move(name)), args_(std::make_unique<Json>(std::move(args))), responder_(std::move(responder)) {
  if (!args_->is_object()) {
    body_refusal_ =
        "invalid args for command `" + name_ + "`: expected a map of arguments, found " + json_kind_name(*args_);
  }
}

// These are defined here because destroying a unique_ptr<Json> needs the complete Json type, and
// the header sees only json_fwd.h.
CallRecord::CallRecord(CallRecord&&) = default;
CallRecord& CallRecord::operator=(CallRecord&&) = default;
CallRecord::~CallRecord() = default;

void CallRecord::resolve(std::string json) {
  if (!responder_) return;
  // The responder is moved out and set to null before it is called, so any later resolve or reject
  // does nothing, even one made from inside the responder. answered() turns true at that moment.
  // The explicit null is needed because a moved-from std::function is left in an unspecified
  // state.
  auto respond = std::move(responder_);
  responder_ = nullptr;
  respond(true, std::move(json));
}

void CallRecord::reject(std::string json) {
  if (!responder_) return;
  auto respond = std::move(responder_);
  responder_ = nullptr;
  respond(false, std::move(json));
}

// The text is written as an escaped JSON string, so the page receives a bare string rather than an
// error record.
void CallRecord::reject_plain(std::string_view text) {
  JsonTextWriter out;
  out.string(text);
  reject(std::move(out.take().text));
}

// Writes compact output, with no indent. Invalid UTF-8 is replaced with U+FFFD instead of
// throwing.
std::string to_json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Uses the page's words: both integer kinds read as "integer", arrays as "sequence" and objects as
// "map". Any other type falls to "value".
const char* json_kind_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "floating point";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

// Builds the same shape as the body refusal with a top key, so both read alike on the page.
void refuse_arg(CallRecord& call, std::string_view key, std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(call.name()).append("`: ").append(detail);
  call.reject_plain(text);
}

// Unlike reject_plain, this sends the encoded error record.
void send_error(CallRecord& call, const CommandError& error) {
  call.reject(std::move(encode_command_error(error).text));
}

}  // namespace zuvo::app
