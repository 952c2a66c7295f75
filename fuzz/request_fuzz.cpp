// The bridge's request reader under libFuzzer: each input is a split pattern (its first byte) and
// the bytes one connection receives. They are read twice, once as they stand and once in pieces
// the pattern cuts, and both readings must tell the same story: the same heads, the same bodies,
// the same refusal at the same place. A reader that judged a line by where a read happened to end
// would say two things here. One difference is allowed: what the whole reading refuses as
// malformed (400) the reading in pieces may refuse on a limit instead (431, 413) or still be
// waiting to see the end of. Beast checks the lines of a head that comes in one read at once, and
// waits for its end otherwise; and it charges a chunk to the body limit again each time it reads
// once more a chunk line whose quoted extension runs past the line. Nothing is accepted either
// way. The small limits put every cap within a short input's reach; the sanitizers watch the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/http_messages.h"

namespace {

using zuvo::platform::HttpHead;
using zuvo::platform::ReaderLimits;
using zuvo::platform::RequestReader;
using Step = RequestReader::Step;

constexpr ReaderLimits kLimits{512, 256, 64};

[[noreturn]] void fail(std::string_view what) {
  std::fprintf(stderr, "request fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// What one reading of the bytes told, a line for each thing: two readings agree when their lines
// are equal, but for the last one as said above.
struct Story {
  std::vector<std::string> lines;

  void head(const HttpHead& h) {
    std::string line = "head " + h.method + ' ' + h.target + ' ' + h.path + (h.http10 ? " 1.0" : " 1.1") +
                       (h.keep_alive ? " keep" : " close");
    for (const auto& [name, value] : h.fields) line += "\n  " + name + ':' + value;
    lines.push_back(std::move(line));
  }
  void request(const std::string& body) { lines.push_back("body " + std::to_string(body.size()) + ' ' + body); }
  void refused(int status, bool in_head) {
    lines.push_back("refused " + std::to_string(status) + (in_head ? " in a head" : " in a body"));
  }
  void waiting(bool begun, bool in_head) {
    lines.push_back(!begun ? "waiting, idle" : in_head ? "waiting in a head" : "waiting in a body");
  }
  std::string text() const {
    std::string all;
    for (const std::string& line : lines) all += line + '\n';
    return all;
  }
};

bool agree(const Story& whole, const Story& split) {
  if (whole.lines == split.lines) return true;
  if (whole.lines.size() != split.lines.size()) return false;
  if (!std::equal(whole.lines.begin(), whole.lines.end() - 1, split.lines.begin())) return false;
  for (std::string_view where : {" in a head", " in a body"}) {
    if (whole.lines.back() != "refused 400" + std::string(where)) continue;
    for (std::string_view instead : {"waiting", "refused 431", "refused 413"}) {
      if (split.lines.back() == std::string(instead) + std::string(where)) return true;
    }
  }
  return false;
}

void check_head(const HttpHead& head) {
  if (!head.path.starts_with('/') || !head.target.starts_with('/')) fail("a target that is not a path");
  if (head.method.empty()) fail("a head without a method");
  for (const auto& [name, value] : head.fields) {
    if (name.empty()) fail("a field without a name");
  }
}

void check_refusal(int status) {
  if (status != 400 && status != 413 && status != 431 && status != 501) fail("an unexpected refusal status");
}

// Reads `bytes` handed over in pieces of the sizes `cuts` gives in turn (the last size repeats),
// each head passed as the server passes one that its screening lets through.
Story read(std::string_view bytes, const std::vector<size_t>& cuts) {
  RequestReader reader(kLimits);
  Story story;
  size_t fed = 0;
  size_t cut = 0;
  bool in_head = true;  // the current request's head has not been read yet
  for (;;) {
    switch (reader.advance()) {
      case Step::need_more: {
        if (fed == bytes.size()) {
          story.waiting(reader.has_unread(), in_head);
          return story;
        }
        size_t piece = cuts[std::min(cut++, cuts.size() - 1)];
        reader.receive(bytes.substr(fed, piece));
        fed += std::min(piece, bytes.size() - fed);
        break;
      }
      case Step::head:
        check_head(reader.head());
        story.head(reader.head());
        in_head = false;
        if (auto refusal = reader.accept_body()) {
          check_refusal(refusal->status);
          if (reader.advance() != Step::refused) fail("a refused body still read");
          story.refused(refusal->status, false);
          return story;
        }
        break;
      case Step::request: {
        std::string body = reader.take_body();
        if (body.size() > kLimits.max_body) fail("a body over the limit");
        story.request(body);
        reader.next();
        in_head = true;
        break;
      }
      case Step::refused:
        check_refusal(reader.refusal().status);
        if (reader.advance() != Step::refused) fail("reading went on after a refusal");
        story.refused(reader.refusal().status, in_head);
        return story;
    }
  }
}

// Piece sizes from the pattern byte: 0 is one byte at a time; otherwise a short run of sizes from
// 1 to 64 drawn from it.
std::vector<size_t> cuts_of(std::uint8_t pattern) {
  if (pattern == 0) return {1};
  std::vector<size_t> cuts;
  std::uint32_t state = pattern;
  for (int i = 0; i < 16; ++i) {
    state = state * 1103515245u + 12345u;
    cuts.push_back(1 + (state >> 16) % 64);
  }
  return cuts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const Story whole = read(bytes, {bytes.size() + 1});
  const Story split = read(bytes, cuts_of(data[0]));
  if (!agree(whole, split)) {
    std::fprintf(stderr, "read whole:\n%s\nread in pieces:\n%s\n", whole.text().c_str(), split.text().c_str());
    fail("the same bytes read two ways");
  }
  return 0;
}
