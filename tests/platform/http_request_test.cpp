// Reading requests for the loopback server: heads kept as the bytes sent, the refusals of
// malformed or oversized heads, body framing, chunked bodies split anywhere, and the body limit
// enforced on a chunk's announced size before its data.
#include <gtest/gtest.h>

#include "platform/linux/http_request.h"

namespace zuvo::platform {
namespace {

// Head limit for every read_head call below; the 431 cases pad a single field with this many
// bytes, so the head passes the limit whatever follows it.
constexpr size_t kMaxHead = 1024;

// read_head reports an error, an unfinished head (an empty optional) or a finished one, so both
// layers are checked before the head is taken out of the pair.
HttpHead head_of(std::string_view text) {
  auto read = read_head(text, kMaxHead);
  EXPECT_TRUE(read && *read) << text;
  return read && *read ? (*read)->first : HttpHead{};
}

TEST(HttpHead, KeepsFieldValuesAsTheBytesSent) {
  const std::string text =
      "\r\nPOST /ipc/app%5Finfo?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nZuvo-Bridge-Key:  Zuvo%41Bridge%2fKey0 \r\n"
      "zuvo-bridge-key2: a\r\n\r\n{}";
  // The CRLF before the request line is skipped rather than refused.
  auto read = read_head(text, kMaxHead);
  ASSERT_TRUE(read && *read);
  const auto& [head, used] = **read;
  // The second member counts the bytes the head used: everything but the two-byte body "{}", so a
  // caller can start the body exactly there.
  EXPECT_EQ(used, text.size() - 2);  // the body is left where it is
  EXPECT_EQ(head.method, "POST");
  EXPECT_EQ(head.target, "/ipc/app%5Finfo?x=1");
  // The path is the target with its query dropped and its percent escapes decoded (%5F becomes
  // "_"), while target keeps the bytes as sent.
  EXPECT_EQ(head.path, "/ipc/app_info");
  // Lookup ignores the case of the name and trims the spaces around the value, but keeps its
  // escapes; "zuvo-bridge-key2" is a different name, not a match by prefix.
  EXPECT_EQ(head.single("zuvo-bridge-KEY"), "Zuvo%41Bridge%2fKey0");
  EXPECT_EQ(head.single("Host"), "127.0.0.1:8080");
  EXPECT_EQ(head.single("Missing"), std::nullopt);
}

TEST(HttpHead, WaitsForTheEndOfTheHead) {
  // None of these has the empty line that ends a head, so read_head succeeds with nothing and
  // waits for more bytes; the empty string shows that an idle buffer is not refused.
  for (std::string_view part : {"", "GET / HTTP/1.1", "GET / HTTP/1.1\r\nHost: a\r\n", "GET / HTTP/1.1\nHost: a\n"}) {
    auto read = read_head(part, kMaxHead);
    ASSERT_TRUE(read) << part;
    EXPECT_FALSE(*read) << part;
  }
  // Bare line feeds count as line ends here, so the same lines followed by an empty line do make a
  // head.
  EXPECT_EQ(head_of("GET / HTTP/1.1\nHost: a\n\n").single("Host"), "a");  // bare line feeds
}

TEST(HttpHead, RefusesMalformedAndOversizedHeads) {
  struct Case {
    std::string text;
    int status;
  };
  // Each malformed line is refused with 400, except an HTTP version that is not spoken (505) and a
  // head past kMaxHead (431); the first 431 case never ends its head, so the limit is enforced
  // while the reader is still waiting.
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", 400},
      {std::string("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 27), 400},
      {"GET /  HTTP/1.1\r\n\r\n", 400},
      {"GET http://a/ HTTP/1.1\r\n\r\n", 400},
      {"GET /%zz HTTP/1.1\r\n\r\n", 400},
      {"GET /%4 HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"GET / FTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxHead, 'a'), 431},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxHead, 'a') + "\r\n\r\n", 431},
  };
  for (const Case& c : cases) {
    auto read = read_head(c.text, kMaxHead);
    // A false result means an error, not an unfinished head, which would test true.
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().status, c.status) << c.text;
  }
}

TEST(HttpHead, KeepsTheConnectionOpenByVersionAndConnectionField) {
  // HTTP/1.1 stays open unless a Connection token says close, even among other tokens; HTTP/1.0
  // closes unless it asks for keep-alive.
  EXPECT_TRUE(head_of("GET / HTTP/1.1\r\n\r\n").keep_alive());
  EXPECT_FALSE(head_of("GET / HTTP/1.1\r\nConnection: Upgrade, close\r\n\r\n").keep_alive());
  EXPECT_FALSE(head_of("GET / HTTP/1.0\r\n\r\n").keep_alive());
  EXPECT_TRUE(head_of("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n").keep_alive());
}

TEST(HttpHead, AcceptsAnEncodingByNameOrStarWithAQualityAboveZero) {
  struct Case {
    std::string fields;
    bool brotli;
  };
  // Names match without regard to case, only as whole tokens, and across repeated fields; a
  // quality of zero in any spelling withdraws br even when * follows in the same list.
  const Case cases[] = {
      {"", false},
      {"Accept-Encoding: gzip, deflate, br, zstd\r\n", true},
      {"Accept-Encoding: BR;q=0.1\r\n", true},
      {"Accept-Encoding: gzip\r\nAccept-Encoding: br\r\n", true},
      {"Accept-Encoding: *\r\n", true},
      {"Accept-Encoding: br;q=0\r\n", false},
      {"Accept-Encoding: br; q=0.000, *\r\n", false},
      {"Accept-Encoding: *;q=0\r\n", false},
      {"Accept-Encoding: brotli, xbr\r\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(head_of("GET / HTTP/1.1\r\n" + c.fields + "\r\n").accepts_encoding("br"), c.brotli) << c.fields;
  }
}

TEST(BodyFraming, TakesALengthOrChunksAndRefusesWhatReadersCouldDisagreeOn) {
  struct Case {
    std::string fields;
    int status;  // 0: accepted
    bool chunked;
    std::uint64_t length;
  };
  // With the limit of 100 passed below, a length equal to the limit passes and one more byte is
  // 413 on the announced size alone; a length that is unparsable, signed or repeated is 400 even
  // when the copies agree, a coding other than chunked is 501, and both framings together are 400.
  const Case cases[] = {
      {"", 0, false, 0},
      {"Content-Length: 100\r\n", 0, false, 100},
      {"Content-Length: 101\r\n", 413, false, 0},
      {"Content-Length: 99999999999999999999999\r\n", 400, false, 0},
      {"Content-Length: +5\r\n", 400, false, 0},
      {"Content-Length: 5\r\nContent-Length: 5\r\n", 400, false, 0},
      {"Transfer-Encoding: Chunked\r\n", 0, true, 0},
      {"Transfer-Encoding: gzip, chunked\r\n", 501, false, 0},
      {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", 400, false, 0},
  };
  for (const Case& c : cases) {
    auto framing = body_framing(head_of("POST /ipc/x HTTP/1.1\r\n" + c.fields + "\r\n"), 100);
    if (c.status != 0) {
      ASSERT_FALSE(framing) << c.fields;
      EXPECT_EQ(framing.error().status, c.status) << c.fields;
      continue;
    }
    ASSERT_TRUE(framing) << c.fields;
    EXPECT_EQ(framing->chunked, c.chunked) << c.fields;
    EXPECT_EQ(framing->length, c.length) << c.fields;
  }
  // Chunked framing is refused for an HTTP/1.0 request.
  auto old_chunks = body_framing(head_of("POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n"), 100);
  ASSERT_FALSE(old_chunks);
  EXPECT_EQ(old_chunks.error().status, 400);
}

// Chunks of 4, 6 and 14 (hex E) bytes, one with an extension and one with CRLFs as data, then a
// trailer field; 24 decoded bytes, under the limit of 100.
constexpr std::string_view kChunked =
    "4\r\nWiki\r\n6;name=value\r\npedia \r\nE\r\nin \r\n\r\nchunks.\r\n0\r\nExpires: never\r\n\r\n";
constexpr std::string_view kDecoded = "Wikipedia in \r\n\r\nchunks.";

TEST(ChunkedBody, DecodesWhereverTheBytesAreSplit) {
  const std::string stream = std::string(kChunked) + "GET / HTTP/1.1\r\n";  // the next request follows
  for (size_t split = 0; split <= kChunked.size(); ++split) {
    ChunkedBody chunks(100);
    std::string body;
    auto first = chunks.feed(std::string_view(stream).substr(0, split), body);
    ASSERT_TRUE(first) << split;
    // Every byte of a prefix counts as consumed even when it stops mid-line, so the decoder keeps
    // partial lines itself and the caller never feeds them again.
    EXPECT_EQ(*first, split);
    auto second = chunks.feed(std::string_view(stream).substr(split), body);
    ASSERT_TRUE(second) << split;
    // The second feed stops after the trailer, so the two counts add up to kChunked's length and
    // the next request's line is left to the caller.
    EXPECT_EQ(split + *second, kChunked.size()) << split;
    EXPECT_TRUE(chunks.done()) << split;
    EXPECT_EQ(body, kDecoded) << split;
  }
  // One byte at a time.
  ChunkedBody chunks(100);
  std::string body;
  for (char c : kChunked) ASSERT_EQ(chunks.feed(std::string_view(&c, 1), body), 1u);
  EXPECT_TRUE(chunks.done());
  EXPECT_EQ(body, kDecoded);
}

TEST(ChunkedBody, RefusesAChunkThatWouldPassTheLimitBeforeItsData) {
  struct Case {
    std::string stream;
    int status;
  };
  // Sizes are hex: 65 is 101, and 32 plus 33 is 50 plus 51, so both pass 100 before any of their
  // data arrives; a size too big for any counter is also 413.
  const Case cases[] = {
      {"65\r\n", 413},                                        // 101 bytes announced, none sent
      {"32\r\n" + std::string(50, 'a') + "\r\n33\r\n", 413},  // 50 + 51
      {"ffffffffffffffffffffffff\r\n", 413},                  // would overflow any counter
      {"zz\r\nab\r\n", 400},
      {"2\r\nabc\r\n", 400},  // data longer than announced
      {"2 x\r\nab\r\n", 400},
      {std::string(5000, '0') + "1\r\n", 400},   // an endless size line
      {"0\r\n" + std::string(20000, 'x'), 431},  // an endless trailer
  };
  for (const Case& c : cases) {
    ChunkedBody chunks(100);
    std::string body;
    auto fed = chunks.feed(c.stream, body);
    ASSERT_FALSE(fed) << c.stream.substr(0, 40);
    EXPECT_EQ(fed.error().status, c.status) << c.stream.substr(0, 40);
    // Whatever the failure, the body never grows past the limit.
    EXPECT_LE(body.size(), 100u);
  }
  // Exactly at the limit is fine.
  ChunkedBody chunks(100);
  std::string body;
  // Hex 64 is 100, the limit itself, which is accepted.
  ASSERT_TRUE(chunks.feed("64\r\n" + std::string(100, 'a') + "\r\n0\r\n\r\n", body));
  EXPECT_TRUE(chunks.done());
  EXPECT_EQ(body.size(), 100u);
}

}  // namespace
}  // namespace zuvo::platform
