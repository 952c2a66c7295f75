// Request heads, body framing and chunked bodies. Strict where leniency would let two readers of
// the same bytes disagree (a length and chunks together, folded lines, stray carriage returns).
#include "platform/linux/http_request.h"

#include <algorithm>
#include <charconv>

namespace zuvo::platform {
namespace {

// read_field_line refuses the field that would be the 101st with 431, so a head holds at most this
// many fields.
constexpr size_t kMaxFields = 100;
// Used as the per-line cap in feed(); a line may take two bytes more than this for its CRLF.
constexpr size_t kMaxChunkLine = 4096;     // a chunk size with its extensions
// Shared by all trailer lines of one body: feed() lowers each line's cap by the trailer bytes
// already counted.
constexpr size_t kMaxTrailer = 16 * 1024;  // the trailer section of a chunked body

// Converts to any std::expected<T, HttpRefusal>, so each reader below returns a refusal the same
// way.
std::unexpected<HttpRefusal> refuse(int status) { return std::unexpected(HttpRefusal{status}); }

// ASCII only, so name comparisons never depend on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive equality of whole names: "content-length" matches "Content-Length", but
// "Content-Length " does not.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool is_token_char(unsigned char c) {
  static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         kExtra.find(static_cast<char>(c)) != std::string_view::npos;
}

// An empty text is not a token, so an empty method or field name is refused.
bool is_token(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

// Strips spaces and tabs only; an all-blank text gives an empty view. "  gzip\t" gives "gzip".
std::string_view trim_blanks(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Each '%' needs two hex digits after it: "/a%20b" gives "/a b", while "/a%2" fails because i + 2
// reaches the size. "%2F" decodes to '/', so the path can have more slashes than the target.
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

// The comma-separated tokens of a field value, such as Connection's.
bool lists_token(std::string_view value, std::string_view token) {
  // Each element is trimmed and compared without case: "keep-alive, Close" lists "close".
  while (!value.empty()) {
    size_t comma = value.find(',');
    if (same_name(trim_blanks(value.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// Exactly two spaces split method, target and version; "GET /x HTTP/1.1" passes, and a third space
// or a doubled space gives 400.
std::expected<void, HttpRefusal> read_request_line(std::string_view line, HttpHead& head) {
  size_t first = line.find(' ');
  size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return refuse(400);
  std::string_view method = line.substr(0, first);
  std::string_view target = line.substr(first + 1, second - first - 1);
  std::string_view version = line.substr(second + 1);
  // The target must start with '/', so the "*" and absolute forms are refused.
  if (!is_token(method) || target.empty() || target.front() != '/') return refuse(400);
  // Spaces and control bytes are refused; bytes from 0x80 up pass.
  for (unsigned char c : target) {
    if (c <= 0x20 || c == 0x7F) return refuse(400);
  }
  // Only these two versions are read: "HTTP/2.0" gets 505, any other text 400.
  if (version == "HTTP/1.0") {
    head.http10 = true;
  } else if (version != "HTTP/1.1") {
    return refuse(version.starts_with("HTTP/") ? 505 : 400);
  }
  std::optional<std::string> path = percent_decoded(target.substr(0, target.find_first_of("?#")));
  if (!path) return refuse(400);
  // The head is filled only after every check above has passed.
  head.method = method;
  head.target = target;
  head.path = std::move(*path);
  return {};
}

std::expected<void, HttpRefusal> read_field_line(std::string_view line, HttpHead& head) {
  // read_head never passes an empty line here, so front() has a byte to look at.
  if (line.front() == ' ' || line.front() == '\t') return refuse(400);  // a folded line
  size_t colon = line.find(':');
  // The name must be a whole token, so "Host : a" is refused because of the space before the
  // colon.
  if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) return refuse(400);
  std::string_view value = trim_blanks(line.substr(colon + 1));
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return refuse(400);
  }
  // Checked before adding, so fields never grows past kMaxFields.
  if (head.fields.size() == kMaxFields) return refuse(431);
  head.fields.emplace_back(line.substr(0, colon), value);
  return {};
}

}  // namespace

// Gives nullopt both when the field is missing and when it is repeated; callers that must tell
// these apart use count() first, as body_framing does.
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

// Any "close" wins; otherwise HTTP/1.1 keeps the connection by default and HTTP/1.0 only when a
// Connection field lists "keep-alive". "Connection: keep-alive, close" gives false.
bool HttpHead::keep_alive() const {
  bool close = false;
  bool keep = false;
  for (const auto& [field, value] : fields) {
    if (!same_name(field, "Connection")) continue;
    close = close || lists_token(value, "close");
    keep = keep || lists_token(value, "keep-alive");
  }
  return !close && (!http10 || keep);
}

// A named entry wins over "*", and a later mention of the same name overrides an earlier one. For
// "gzip;q=0, *", "br" is accepted but "gzip" is not; with neither listed the answer is false.
bool HttpHead::accepts_encoding(std::string_view coding) const {
  std::optional<bool> named;
  std::optional<bool> any;
  for (const auto& [field, value] : fields) {
    if (!same_name(field, "Accept-Encoding")) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      std::string_view element = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      std::string_view name = trim_blanks(element.substr(0, element.find(';')));
      bool wanted = true;
      // Parameters without '=' are skipped; when q appears more than once, the last one decides.
      for (size_t semicolon = element.find(';'); semicolon != std::string_view::npos;) {
        size_t next = element.find(';', semicolon + 1);
        std::string_view parameter = trim_blanks(element.substr(semicolon + 1, next - semicolon - 1));
        size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && same_name(trim_blanks(parameter.substr(0, equals)), "q")) {
          // A quality of zero ("0", "0.0" ... "0.000") means "not acceptable".
          std::string_view quality = trim_blanks(parameter.substr(equals + 1));
          // "0.5" starts with '0' but has a '5', so it stays acceptable.
          wanted = !(quality.starts_with('0') && quality.find_first_not_of("0.") == std::string_view::npos);
        }
        semicolon = next;
      }
      if (same_name(name, coding)) named = wanted;
      if (name == "*") any = wanted;
    }
  }
  return named.value_or(any.value_or(false));
}

// Gives an empty optional while the head is unfinished; when done, the head and the bytes it took,
// leading blank lines and the closing blank line included. "GET / HTTP/1.1\r\nHost: a\r\n\r\n"
// gives 27.
std::expected<std::optional<std::pair<HttpHead, size_t>>, HttpRefusal> read_head(std::string_view bytes,
                                                                                 size_t max_size) {
  HttpHead head;
  bool have_request_line = false;
  size_t at = 0;
  for (;;) {
    size_t end = bytes.find('\n', at);
    // A line whose LF lies at or past max_size cannot end within the limit: 431 once the bytes
    // reach max_size, otherwise wait for more.
    if (end == std::string_view::npos || end >= max_size) {
      if (bytes.size() >= max_size) return refuse(431);
      return std::optional<std::pair<HttpHead, size_t>>{};
    }
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    // A line may end in CRLF or in a bare LF; any other CR, or a NUL, in the line is refused.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos || line.find('\0') != std::string_view::npos) return refuse(400);
    if (line.empty()) {
      if (have_request_line) return std::optional{std::pair{std::move(head), at}};
      continue;  // blank lines before a request line are left over from the previous request
    }
    // The first non-blank line is the request line; every later one is a field line.
    auto read = have_request_line ? read_field_line(line, head) : read_request_line(line, head);
    if (!read) return std::unexpected(read.error());
    have_request_line = true;
  }
}

std::expected<BodyFraming, HttpRefusal> body_framing(const HttpHead& head, size_t max_body) {
  size_t encodings = head.count("Transfer-Encoding");
  size_t lengths = head.count("Content-Length");
  // Repeated Content-Length fields, even with equal values, fail single() below and get 400.
  if (encodings > 0) {
    // Both framings at once, or chunks from a client that cannot send them, would be read
    // differently by different readers: refused.
    if (lengths > 0 || head.http10) return refuse(400);
    std::optional<std::string_view> coding = head.single("Transfer-Encoding");
    if (!coding || !same_name(*coding, "chunked")) return refuse(501);
    return BodyFraming{true, 0};
  }
  // No framing field at all gives the default framing.
  if (lengths == 0) return BodyFraming{};
  std::optional<std::string_view> text = head.single("Content-Length");
  // At most 18 digits keeps the value below 2^63, so from_chars cannot overflow; leading zeros
  // pass ("007" is 7).
  if (!text || text->empty() || text->size() > 18 ||
      !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return refuse(400);
  }
  std::uint64_t length = 0;
  std::from_chars(text->data(), text->data() + text->size(), length);
  if (length > max_body) return refuse(413);
  return BodyFraming{false, length};
}

std::expected<void, HttpRefusal> ChunkedBody::take_size_line(std::string_view line, size_t body_size) {
  size_t digits = 0;
  std::uint64_t size = 0;
  // Refused as soon as the running value passes max_body_: with a limit of 1048576, "1000000" is
  // refused at its seventh digit, so a long digit run is never added up in full.
  while (digits < line.size() && hex_value(line[digits]) >= 0) {
    size = size * 16 + static_cast<std::uint64_t>(hex_value(line[digits]));
    ++digits;
    if (size > max_body_) return refuse(413);  // refused on the size alone, before its data
  }
  if (digits == 0) return refuse(400);
  std::string_view rest = trim_blanks(line.substr(digits));
  // Blanks may come between the size and a ';'; the extensions after it are not read.
  if (!rest.empty() && rest.front() != ';') return refuse(400);
  // body_size counts the bytes of earlier chunks, each already held within max_body_, so the
  // subtraction cannot wrap and the whole body stays under the limit.
  if (size > max_body_ - body_size) return refuse(413);
  left_in_chunk_ = size;
  // A zero size is the last chunk; the trailer comes next.
  stage_ = size == 0 ? Stage::trailer : Stage::data;
  return {};
}

// Stages go size_line, data, data_end, back to size_line, and after the zero chunk trailer, then
// done. Gives how many bytes were used; bytes after the body's end are left for the caller, and a
// partial line waits in line_ across calls.
std::expected<size_t, HttpRefusal> ChunkedBody::feed(std::string_view bytes, std::string& body) {
  size_t used = 0;
  while (used < bytes.size() && stage_ != Stage::done) {
    std::string_view rest = bytes.substr(used);
    if (stage_ == Stage::data) {
      size_t take = static_cast<size_t>(std::min<std::uint64_t>(left_in_chunk_, rest.size()));
      body.append(rest.substr(0, take));
      used += take;
      left_in_chunk_ -= take;
      if (left_in_chunk_ == 0) stage_ = Stage::data_end;
      continue;
    }
    // The other stages read whole lines.
    size_t end = rest.find('\n');
    size_t cap = stage_ == Stage::trailer ? kMaxTrailer - trailer_bytes_ : kMaxChunkLine;
    size_t taken = end == std::string_view::npos ? rest.size() : end + 1;
    // Checked before appending, so line_ never holds more than cap + 2 bytes, however the line is
    // split over calls.
    if (line_.size() + taken > cap + 2) return refuse(stage_ == Stage::trailer ? 431 : 400);
    line_.append(rest.substr(0, taken));
    used += taken;
    // No LF yet: the part stays in line_ until more bytes arrive.
    if (end == std::string_view::npos) break;
    std::string_view line = line_;
    // The LF goes first, then a CR before it if there is one.
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos) return refuse(400);
    if (stage_ == Stage::size_line) {
      if (auto taken_size = take_size_line(line, body.size()); !taken_size) return std::unexpected(taken_size.error());
    } else if (stage_ == Stage::data_end) {
      // The chunk's data must be followed by an empty line; any byte there is refused.
      if (!line.empty()) return refuse(400);
      stage_ = Stage::size_line;
    } else {
      // Trailer lines are counted with their line ends and not parsed further; the empty line ends
      // the body.
      trailer_bytes_ += line_.size();
      if (line.empty()) stage_ = Stage::done;
    }
    line_.clear();
  }
  return used;
}

}  // namespace zuvo::platform
