// Requests read from raw bytes, without a socket: heads kept as the bytes sent and screened before
// any body byte is read, the refusals of malformed or oversized heads, body framing, chunked
// bodies split anywhere, the body limit enforced on an announced size before its data, lines that
// only a CRLF ends (a bare LF refused as it comes), bounded chunk lines and trailers, pipelined
// requests; and answer heads.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/linux/http_messages.h"

namespace zuvo::platform {
namespace {

using Step = RequestReader::Step;

constexpr ReaderLimits kLimits{1024, 100};

// Feeds `bytes` in one piece and reads as far as they go.
Step read(RequestReader& reader, std::string_view bytes) {
  reader.receive(bytes);
  return reader.advance();
}

HttpHead head_of(std::string_view text) {
  RequestReader reader(kLimits);
  EXPECT_EQ(read(reader, text), Step::head) << text;
  return reader.head();
}

// The whole request read from `text`, its head screened as passed: the body, or the refusal's
// status, or need_more's -1 while it is unfinished.
struct Outcome {
  int status = 0;  // 0: read; -1: still waiting for bytes
  std::string body;
};
Outcome whole(std::string_view text, ReaderLimits limits = kLimits) {
  RequestReader reader(limits);
  Step step = read(reader, text);
  if (step == Step::head) {
    if (auto refused = reader.accept_body()) return {refused->status, ""};
    step = reader.advance();
  }
  switch (step) {
    case Step::request: return {0, reader.take_body()};
    case Step::refused: return {reader.refusal().status, ""};
    default: return {-1, ""};
  }
}

TEST(RequestReader, KeepsTheHeadAsTheBytesSent) {
  const std::string text =
      "\r\n\r\nPOST /ipc/app%5Finfo?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nZuvo-Bridge-Key:  Zuvo%41Bridge%2fKey0 \r\n"
      "zuvo-bridge-key2: a\r\nContent-Length: 2\r\n\r\n{}";
  RequestReader reader(kLimits);
  ASSERT_EQ(read(reader, text), Step::head);
  const HttpHead& head = reader.head();
  EXPECT_EQ(head.method, "POST");
  EXPECT_EQ(head.target, "/ipc/app%5Finfo?x=1");
  EXPECT_EQ(head.path, "/ipc/app_info");
  EXPECT_EQ(head.single("zuvo-bridge-KEY"), "Zuvo%41Bridge%2fKey0");
  EXPECT_EQ(head.single("Host"), "127.0.0.1:8080");
  EXPECT_EQ(head.single("Missing"), std::nullopt);
  EXPECT_EQ(head.count("content-length"), 1u);
  // Nothing of the body is read until the head is screened and passed.
  EXPECT_EQ(reader.advance(), Step::head);
  ASSERT_EQ(reader.accept_body(), std::nullopt);
  ASSERT_EQ(reader.advance(), Step::request);
  EXPECT_EQ(reader.take_body(), "{}");
}

TEST(RequestReader, ReadsAHeadThatComesOneByteAtATime) {
  // The largest head allowed, one byte per read: each byte is looked at a bounded number of
  // times however the head is split.
  std::string text = "GET / HTTP/1.1\r\nX: " + std::string(60 * 1024, 'a') + "\r\n\r\n";
  RequestReader reader(ReaderLimits{64 * 1024, 100});
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    ASSERT_EQ(read(reader, text.substr(i, 1)), Step::need_more) << i;
  }
  ASSERT_EQ(read(reader, text.substr(text.size() - 1)), Step::head);
  EXPECT_EQ(reader.head().single("X")->size(), 60u * 1024);
}

TEST(RequestReader, RefusesMalformedAndOversizedHeads) {
  struct Case {
    std::string text;
    int status;  // -1: never a head, however long it waits
  };
  std::string many_fields = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 101; ++i) many_fields += "X: " + std::to_string(i) + "\r\n";
  // A whole head of `size` bytes, request line included.
  auto sized_head = [](size_t size) { return "GET / HTTP/1.1\r\nX: " + std::string(size - 23, 'a') + "\r\n\r\n"; };
  EXPECT_EQ(head_of(sized_head(kLimits.max_head)).single("X")->size(), kLimits.max_head - 23);
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", 400},
      {std::string("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 27), 400},
      {"GET /  HTTP/1.1\r\n\r\n", 400},
      {"GET http://a/ HTTP/1.1\r\n\r\n", 400},
      {"GET /%zz HTTP/1.1\r\n\r\n", 400},
      {"GET /%4 HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.2\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\n\r\n", 400},
      {"GET / FTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nX: " + std::string(1024, 'a'), 431},
      {"GET / HTTP/1.1\r\nX: " + std::string(1024, 'a') + "\r\n\r\n", 431},
      {many_fields + "\r\n", 431},
      {sized_head(kLimits.max_head + 1), 431},  // the limit counts the request line too
      // A bare line feed ends neither a line nor the head.
      {"GET / HTTP/1.1\nHost: a\n\n", 400},
      {"GET / HTTP/1.1\r\nHost: a\n\n", 400},
      {"GET / HTTP/1.1\r\nHost: a\nX: b\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    RequestReader reader(kLimits);
    Step step = read(reader, c.text);
    if (c.status < 0) {
      EXPECT_EQ(step, Step::need_more) << c.text;
      continue;
    }
    ASSERT_EQ(step, Step::refused) << c.text;
    EXPECT_EQ(reader.refusal().status, c.status) << c.text;
    EXPECT_EQ(reader.advance(), Step::refused) << "a refusal is final";
  }
}

TEST(RequestReader, KeepsTheConnectionOpenByVersionAndConnectionField) {
  EXPECT_TRUE(head_of("GET / HTTP/1.1\r\n\r\n").keep_alive);
  EXPECT_FALSE(head_of("GET / HTTP/1.1\r\nConnection: Upgrade, close\r\n\r\n").keep_alive);
  EXPECT_FALSE(head_of("GET / HTTP/1.0\r\n\r\n").keep_alive);
  EXPECT_TRUE(head_of("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n").keep_alive);
}

TEST(RequestReader, AcceptsAnEncodingByNameOrStarWithAQualityAboveZero) {
  struct Case {
    std::string fields;
    bool brotli;
  };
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

TEST(RequestReader, TakesALengthOrChunksAndRefusesWhatReadersCouldDisagreeOn) {
  struct Case {
    std::string fields;
    std::string body;
    Outcome outcome;
  };
  const Case cases[] = {
      {"", "", {0, ""}},
      {"Content-Length: 5\r\n", "hello", {0, "hello"}},
      {"Content-Length: 5\r\n", "hel", {-1, ""}},
      {"Content-Length: 100\r\n", std::string(100, 'a'), {0, std::string(100, 'a')}},
      {"Content-Length: 101\r\n", "", {413, ""}},  // on the announced size, before any byte
      {"Content-Length: 99999999999999999999999\r\n", "", {400, ""}},
      {"Content-Length: +5\r\n", "hello", {400, ""}},
      {"Content-Length: 5\r\nContent-Length: 6\r\n", "hello", {400, ""}},
      {"Transfer-Encoding: Chunked\r\n", "2\r\nab\r\n0\r\n\r\n", {0, "ab"}},
      {"Transfer-Encoding: gzip, chunked\r\n", "", {501, ""}},
      {"Transfer-Encoding: gzip\r\n", "hello", {501, ""}},
      {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "", {400, ""}},
      {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", "", {400, ""}},
      {"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "", {400, ""}},
  };
  for (const Case& c : cases) {
    Outcome got = whole("POST /ipc/x HTTP/1.1\r\n" + c.fields + "\r\n" + c.body);
    EXPECT_EQ(got.status, c.outcome.status) << c.fields;
    EXPECT_EQ(got.body, c.outcome.body) << c.fields;
  }
  EXPECT_EQ(whole("POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n").status, 400);
}

constexpr std::string_view kChunked =
    "4\r\nWiki\r\n6;name=value\r\npedia \r\nE\r\nin \r\n\r\nchunks.\r\n0\r\nExpires: never\r\n\r\n";
constexpr std::string_view kDecoded = "Wikipedia in \r\n\r\nchunks.";
constexpr std::string_view kChunkedHead = "POST /ipc/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST(RequestReader, DecodesChunksWhereverTheBytesAreSplitAndReadsTheNextRequestAfter) {
  const std::string stream = std::string(kChunkedHead) + std::string(kChunked) + "GET /next HTTP/1.1\r\n\r\n";
  for (size_t split = kChunkedHead.size(); split <= kChunkedHead.size() + kChunked.size(); ++split) {
    RequestReader reader(kLimits);
    ASSERT_EQ(read(reader, std::string_view(stream).substr(0, split)), Step::head);
    ASSERT_EQ(reader.accept_body(), std::nullopt);
    Step step = reader.advance();
    reader.receive(std::string_view(stream).substr(split));
    if (step == Step::need_more) step = reader.advance();
    ASSERT_EQ(step, Step::request) << split;
    EXPECT_EQ(reader.take_body(), kDecoded) << split;
    reader.next();
    ASSERT_EQ(reader.advance(), Step::head) << split;
    EXPECT_EQ(reader.head().path, "/next");
  }
  // One byte at a time.
  RequestReader reader(kLimits);
  ASSERT_EQ(read(reader, kChunkedHead), Step::head);
  ASSERT_EQ(reader.accept_body(), std::nullopt);
  for (size_t i = 0; i + 1 < kChunked.size(); ++i) ASSERT_EQ(read(reader, kChunked.substr(i, 1)), Step::need_more);
  ASSERT_EQ(read(reader, kChunked.substr(kChunked.size() - 1)), Step::request);
  EXPECT_EQ(reader.take_body(), kDecoded);
}

TEST(RequestReader, RefusesAChunkPastTheLimitBeforeItsDataAndEveryEndlessLine) {
  struct Case {
    std::string chunks;
    int status;  // -1: never a request, however long it waits
  };
  const Case cases[] = {
      {"65\r\n", 413},                                        // 101 bytes announced, none sent
      {"32\r\n" + std::string(50, 'a') + "\r\n33\r\n", 413},  // 50 + 51
      {"ffffffffffffffffffffffff\r\n", 400},                  // past any counter
      {"zz\r\nab\r\n", 400},
      {"2\r\nabc\r\n0\r\n\r\n", 400},  // data longer than announced
      {"2 x\r\nab\r\n", 400},
      {std::string(20000, '0') + "1", 400},               // a size line without end
      {"1;" + std::string(20000, 'x'), 400},              // extensions without end
      {"0\r\nX: " + std::string(20000, 'x'), 400},        // a trailer without end
      {"0\r\n" + std::string(20000, 'x') + "\r\n", 400},  // a trailer of 20,000 bytes
      // Too long even when its end has come in the same read.
      {"1;" + std::string(20000, 'x') + "\r\na\r\n0\r\n\r\n", 400},
      {"0\r\nX: " + std::string(20000, 'x') + "\r\n\r\n", 400},
      // A bare line feed ends neither a chunk line nor the body: refused, not waited on.
      {"2\nab\n0\n\n", 400},
      {"2\nab\r\n", 400},
      {"2\r\nab\r\n0\r\n\n", 400},
  };
  for (const Case& c : cases) {
    Outcome got = whole(std::string(kChunkedHead) + c.chunks);
    EXPECT_EQ(got.status, c.status) << testing::PrintToString(c.chunks.substr(0, 40));
  }
  // Exactly at the limit is fine.
  Outcome full = whole(std::string(kChunkedHead) + "64\r\n" + std::string(100, 'a') + "\r\n0\r\n\r\n");
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.body.size(), 100u);
  // Chunks larger than the longest chunk line, in one read: each line is judged from where it starts.
  std::string large;
  for (size_t size : {16383u, 16384u, 16385u, 1u, 16384u}) {
    char line[16];
    std::snprintf(line, sizeof line, "%zx\r\n", size);
    large += line + std::string(size, 'a') + "\r\n";
  }
  Outcome read_whole = whole(std::string(kChunkedHead) + large + "0\r\n\r\n", ReaderLimits{1024, 100000});
  EXPECT_EQ(read_whole.status, 0);
  EXPECT_EQ(read_whole.body.size(), 16383u + 16384 + 16385 + 1 + 16384);
}

// Feeds a chunked body one byte at a time after its head: the index of the byte at which the
// request was read or refused, and how it ended.
struct ByteByByte {
  size_t at = 0;
  Outcome outcome{-1, ""};
};
ByteByByte byte_by_byte(std::string_view chunks) {
  RequestReader reader(kLimits);
  EXPECT_EQ(read(reader, kChunkedHead), Step::head);
  EXPECT_EQ(reader.accept_body(), std::nullopt);
  for (size_t i = 0; i < chunks.size(); ++i) {
    switch (read(reader, chunks.substr(i, 1))) {
      case Step::request: return {i, {0, reader.take_body()}};
      case Step::refused: return {i, {reader.refusal().status, ""}};
      default: break;
    }
  }
  return {chunks.size(), {-1, ""}};
}

TEST(RequestReader, RefusesALineEndedByABareLineFeedTheMomentItComes) {
  // The parser waits for a CRLF that never comes: without this the client would get no answer
  // until the connection stalled.
  struct Case {
    std::string_view chunks;
    size_t bare_lf;  // where the bare LF is
  };
  const Case cases[] = {
      {"2\nab\r\n", 1},
      {"2;x=y\n", 5},
      {"2\r\nab\n0\r\n\r\n", 5},
      {"2\r\nab\r\n0\n\r\n", 8},
      {"0\r\nX: a\nY: b\r\n\r\n", 7},
      {"0\r\n\n", 3},
  };
  for (const Case& c : cases) {
    ByteByByte got = byte_by_byte(c.chunks);
    EXPECT_EQ(got.outcome.status, 400) << testing::PrintToString(c.chunks);
    EXPECT_EQ(got.at, c.bare_lf) << testing::PrintToString(c.chunks);
  }
  // A line feed inside chunk data is data.
  for (std::string_view chunks : {"3\r\na\nb\r\n0\r\n\r\n", "1\r\n\n\r\n1\r\n\r\r\n0\r\n\r\n"}) {
    EXPECT_EQ(byte_by_byte(chunks).outcome.status, 0) << testing::PrintToString(chunks);
    EXPECT_EQ(whole(std::string(kChunkedHead) + std::string(chunks)).status, 0) << testing::PrintToString(chunks);
  }
  EXPECT_EQ(byte_by_byte("3\r\na\nb\r\n0\r\n\r\n").outcome.body, "a\nb");
}

TEST(RequestReader, ReadsAnEmptyBodysLastChunkAndTrailerOneByteAtATime) {
  for (std::string_view chunks : {"0\r\n\r\n", "0\r\nExpires: never\r\n\r\n", "000;a=b\r\n\r\n"}) {
    ByteByByte got = byte_by_byte(chunks);
    EXPECT_EQ(got.outcome.status, 0) << testing::PrintToString(chunks);
    EXPECT_EQ(got.outcome.body, "");
    EXPECT_EQ(got.at, chunks.size() - 1) << "read before its end";
  }
  // The same bytes ending a body by length are read as they come.
  RequestReader by_length(kLimits);
  ASSERT_EQ(read(by_length, "POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nab"), Step::head);
  ASSERT_EQ(by_length.accept_body(), std::nullopt);
  EXPECT_EQ(by_length.advance(), Step::need_more);
  ASSERT_EQ(read(by_length, "0\r\n"), Step::request);
  EXPECT_EQ(by_length.take_body(), "ab0\r\n");
}

TEST(RequestReader, AsksForTheBodyOnlyWhenTheClientWaitsForLeaveAndNothingOfItHasCome) {
  struct Case {
    std::string text;
    bool awaits;
  };
  const Case cases[] = {
      {"POST /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n", true},
      {"POST /x HTTP/1.1\r\nExpect: 100-Continue\r\nTransfer-Encoding: chunked\r\n\r\n", true},
      {"POST /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\ntrue", false},
      {"POST /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 0\r\n\r\n", false},
      {"POST /x HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n", false},
      {"POST /x HTTP/1.1\r\nContent-Length: 4\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    RequestReader reader(kLimits);
    ASSERT_EQ(read(reader, c.text), Step::head) << c.text;
    ASSERT_EQ(reader.accept_body(), std::nullopt) << c.text;
    EXPECT_EQ(reader.awaits_continue(), c.awaits) << c.text;
  }
}

TEST(RequestReader, TellsABegunRequestFromAnIdleConnection) {
  RequestReader reader(kLimits);
  EXPECT_FALSE(reader.has_unread());
  EXPECT_EQ(read(reader, "GET / HT"), Step::need_more);
  EXPECT_TRUE(reader.has_unread());
  ASSERT_EQ(read(reader, "TP/1.1\r\n\r\n"), Step::head);
  ASSERT_EQ(reader.accept_body(), std::nullopt);
  ASSERT_EQ(reader.advance(), Step::request);
  reader.next();
  EXPECT_FALSE(reader.has_unread());
  // A whole request line is taken in by the parser at once, and its request has still begun.
  EXPECT_EQ(read(reader, "GET / HTTP/1.1\r\n"), Step::need_more);
  EXPECT_TRUE(reader.has_unread());
}

TEST(AnswerHead, WritesTheStatusTheFieldsInOrderAndTheLength) {
  EXPECT_EQ(answer_head(200, {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}}, 12, false),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n"
            "Content-Length: 12\r\n\r\n");
  EXPECT_EQ(answer_head(413, {}, 0, true),
            "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace
}  // namespace zuvo::platform
