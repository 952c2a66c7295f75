// Request heads and bodies read by Boost.Beast's parser, driven by hand from the kept bytes, and
// answer heads written by its serializer. On top of the parser: the checks where two readers of
// the same bytes could disagree or a client could make the server hold too much (a framing other
// than one plain "chunked", chunks from an HTTP/1.0 client, a chunk line or trailer without end or
// ended by a bare LF), and the head kept as the bytes sent.
#include "platform/linux/http_messages.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <limits>

namespace zuvo::platform {
namespace {

namespace http = boost::beast::http;
using Parser = http::request_parser<http::string_body>;

constexpr size_t kMaxFields = 100;

bool same_name(std::string_view a, std::string_view b) { return boost::beast::iequals(a, b); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex_value(text[i + 1]);
    int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// An LF that no CR comes right before: a line end HTTP does not allow.
bool has_bare_lf(std::string_view text) {
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    if (at == 0 || text[at - 1] != '\r') return true;
  }
  return false;
}

int status_for(const boost::system::error_code& error) {
  if (error == http::error::header_limit) return 431;
  if (error == http::error::body_limit) return 413;
  return 400;
}

// Adds up the sizes of a body's chunks as their lines are read, before their data: past the
// limit the body is refused (413).
struct ChunkTally {
  std::uint64_t limit = 0;
  std::uint64_t total = 0;
  void operator()(std::uint64_t size, boost::beast::string_view, boost::system::error_code& error) {
    if (size > limit - total) {
      error = http::error::body_limit;
      return;
    }
    total += size;
  }
};

}  // namespace

std::optional<std::string_view> HttpHead::single(std::string_view name) const {
  std::optional<std::string_view> found;
  for (const auto& [field, value] : fields) {
    if (!same_name(field, name)) continue;
    if (found) return std::nullopt;
    found = value;
  }
  return found;
}

size_t HttpHead::count(std::string_view name) const {
  return static_cast<size_t>(
      std::count_if(fields.begin(), fields.end(), [&](const auto& f) { return same_name(f.first, name); }));
}

bool HttpHead::accepts_encoding(std::string_view coding) const {
  std::optional<bool> named;
  std::optional<bool> any;
  for (const auto& [field, value] : fields) {
    if (!same_name(field, "Accept-Encoding")) continue;
    for (const auto& [name, parameters] : http::ext_list(value)) {
      bool wanted = true;
      for (const auto& [parameter, quality] : parameters) {
        // A quality of zero ("0", "0.0" ... "0.000") means "not acceptable".
        if (same_name(parameter, "q")) {
          wanted = !(quality.starts_with('0') && quality.find_first_not_of("0.") == std::string_view::npos);
        }
      }
      if (same_name(name, coding)) named = wanted;
      if (name == "*") any = wanted;
    }
  }
  return named.value_or(any.value_or(false));
}

struct RequestReader::Impl {
  enum class Stage { head, screening, body, done, refused };

  explicit Impl(ReaderLimits l) : limits(l) { start(); }

  void start() {
    parser.emplace();
    chunks = ChunkTally{limits.max_body, 0};
    parser->on_chunk_header(chunks);
    parser->header_limit(static_cast<std::uint32_t>(limits.max_head));
    // No body limit while the head is read: an announced length is judged after the screening,
    // so a call without its key is refused as such whatever it announces. (The largest value, not
    // "none": this Beast compares an announced length with "none" as larger than it.)
    parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    parser->eager(false);
    stage = Stage::head;
    head_size = 0;
    head = HttpHead{};
    body.clear();
    continue_wanted = false;
  }

  std::string_view unread() const { return std::string_view(kept).substr(used); }

  void use(size_t count) {
    used += count;
    // Dropped once used, or once they are the larger part: a long pipelined run is not copied
    // again for every request in it.
    if (used == kept.size() || used > 64 * 1024) {
      kept.erase(0, used);
      used = 0;
    }
  }

  RequestReader::Step refuse(int status) {
    refusal = HttpRefusal{status};
    stage = Stage::refused;
    return Step::refused;
  }

  // Puts at most `window` of the unread bytes into the parser; false with `step` set when it
  // stopped short.
  bool put(Step& step, size_t window = std::numeric_limits<size_t>::max()) {
    boost::system::error_code error;
    use(parser->put(boost::asio::buffer(unread().data(), std::min(window, unread().size())), error));
    if (error == http::error::need_more) {
      step = Step::need_more;
      return false;
    }
    if (error) {
      step = refuse(status_for(error));
      return false;
    }
    return true;
  }

  Step read_head() {
    // Empty lines before a request line are left over from the one before (RFC 9112 2.2).
    while (!parser->got_some() && unread().starts_with("\r\n")) use(2);
    if (unread().empty() || unread() == "\r") return Step::need_more;
    Step step = Step::need_more;
    const size_t before = unread().size();
    const bool put_all = put(step);
    head_size += before - unread().size();
    // The parser counts its limit from the last line it took in, and takes in whole lines only
    // when a read brings them: the head as a whole is held to it here, however it was split. One
    // still unfinished at the limit cannot end within it.
    if (!put_all || !parser->is_header_done()) {
      if (step == Step::need_more && head_size + unread().size() >= limits.max_head) return refuse(431);
      return step;
    }
    if (head_size > limits.max_head) return refuse(431);
    return take_head();
  }

  Step take_head() {
    const auto& message = parser->get();  // HTTP/1.0 or 1.1: the parser refuses every other version
    std::string_view target = message.target();
    if (!target.starts_with('/')) return refuse(400);
    std::optional<std::string> path = percent_decoded(target.substr(0, target.find_first_of("?#")));
    if (!path) return refuse(400);
    head.method = message.method_string();
    head.target = target;
    head.path = std::move(*path);
    head.http10 = message.version() == 10;
    head.keep_alive = parser->keep_alive();
    for (const auto& field : message) {
      if (head.fields.size() == kMaxFields) return refuse(431);
      head.fields.emplace_back(field.name_string(), field.value());
    }
    stage = Stage::screening;
    return Step::head;
  }

  std::optional<HttpRefusal> accept_body() {
    if (size_t encodings = head.count("Transfer-Encoding"); encodings > 0) {
      // Chunks from a client that cannot send them, or a coding the server does not undo, would
      // be read differently by different readers.
      if (head.http10) return refuse_now(400);
      std::optional<std::string_view> coding = head.single("Transfer-Encoding");
      if (!coding || !same_name(*coding, "chunked") || !parser->chunked()) return refuse_now(501);
    }
    if (boost::optional<std::uint64_t> length = parser->content_length(); length && *length > limits.max_body) {
      return refuse_now(413);
    }
    // Chunks are counted against the limit by the tally: the parser would count a chunk again
    // each time it reads its line once more.
    parser->body_limit(parser->chunked() ? boost::optional<std::uint64_t>() : limits.max_body);
    parser->eager(true);
    std::optional<std::string_view> expect = head.single("Expect");
    continue_wanted =
        !head.http10 && expect && same_name(*expect, "100-continue") && !parser->is_done() && unread().empty();
    stage = Stage::body;
    return std::nullopt;
  }

  std::optional<HttpRefusal> refuse_now(int status) {
    refuse(status);
    return refusal;
  }

  // The parser sees the body through a window one byte wider than the longest chunk line: a line
  // or trailer that has not ended within it is refused, the same however the bytes were split.
  Step read_body() {
    const size_t window = limits.max_chunk_line + 1;
    while (!parser->is_done()) {
      // Beast (1.74 to 1.81 at least) asserts (BOOST_ASSERT "n >= 5" in basic_parser's
      // parse_chunk_header) when a last chunk's line that it was once handed alone comes back with
      // one byte more. Those bytes wait here for more instead: a last chunk needs its ending "\r\n"
      // anyway, and chunk data or a chunk line never ends a body.
      if (unread().empty() || (parser->chunked() && unread() == "0\r\n")) return Step::need_more;
      const size_t before = unread().size();
      Step step = Step::need_more;
      if (put(step, window)) continue;
      if (step != Step::need_more) return step;
      if (unread().size() < before) continue;  // a chunk line began inside the window: look from it
      // What the parser waits on is a chunk line or the trailer (it takes chunk data as it comes).
      // Beast looks for each line's CRLF only, so a line ended by a bare LF would keep it waiting.
      const std::string_view line = unread().substr(0, window);
      return before >= window || has_bare_lf(line) ? refuse(400) : step;
    }
    body = std::move(parser->get().body());
    stage = Stage::done;
    return Step::request;
  }

  Step advance() {
    switch (stage) {
      case Stage::head: return read_head();
      case Stage::screening: return Step::head;
      case Stage::body: return read_body();
      case Stage::done: return Step::request;
      case Stage::refused: return Step::refused;
    }
    return Step::refused;
  }

  ReaderLimits limits;
  std::string kept;
  size_t used = 0;    // kept[0, used) is read
  ChunkTally chunks;  // the parser holds on to it: declared first, gone last
  std::optional<Parser> parser;
  Stage stage = Stage::head;
  size_t head_size = 0;  // bytes of the current head the parser has taken in
  HttpHead head;
  std::string body;
  HttpRefusal refusal;
  bool continue_wanted = false;
};

RequestReader::RequestReader(ReaderLimits limits) : impl_(std::make_unique<Impl>(limits)) {}

RequestReader::~RequestReader() = default;

void RequestReader::receive(std::string_view bytes) { impl_->kept.append(bytes); }

RequestReader::Step RequestReader::advance() { return impl_->advance(); }

const HttpHead& RequestReader::head() const { return impl_->head; }

std::optional<HttpRefusal> RequestReader::accept_body() { return impl_->accept_body(); }

bool RequestReader::awaits_continue() const { return impl_->continue_wanted; }

std::string RequestReader::take_body() { return std::move(impl_->body); }

void RequestReader::next() { impl_->start(); }

HttpRefusal RequestReader::refusal() const { return impl_->refusal; }

bool RequestReader::has_unread() const {
  // The parser may already have taken in the request line and whole fields of an unfinished head.
  return impl_->stage != Impl::Stage::head || impl_->parser->got_some() || !impl_->unread().empty();
}

std::string answer_head(int status, const std::vector<std::pair<std::string, std::string>>& fields, size_t body_size,
                        bool close) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " ";
  head += http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
  head += "\r\n";
  for (const auto& [name, value] : fields) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + std::to_string(body_size) + "\r\n";
  if (close) head += "Connection: close\r\n";
  head += "\r\n";
  return head;
}

}  // namespace zuvo::platform
