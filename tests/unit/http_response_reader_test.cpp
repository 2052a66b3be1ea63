// Reading an answer off a byte stream, delivered a few bytes at a time so that every
// boundary between reads is crossed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "http/body_limit.h"
#include "http/response_reader.h"
#include "http/wire_headers.h"

namespace http {
namespace {

// A ByteStream that hands over at most piece_ bytes per Read, so read boundaries fall at every
// offset. Once bytes_ is used up, Read returns 0 with no error, which marks the end of the stream.
class PiecewiseStream : public ByteStream {
 public:
  PiecewiseStream(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  util::Result<std::size_t> Read(char* data, std::size_t size) override {
    // The smallest of the caller's room, the piece size and the bytes left. With 10 bytes left,
    // piece 7 and size 4096, reads return 7, then 3, then 0.
    const std::size_t n = std::min({size, piece_, bytes_.size() - at_});
    bytes_.copy(data, n, at_);
    at_ += n;
    return {n, std::nullopt};
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

// Compresses text into a single gzip member with one deflate call; the tests use it to build gzip
// bodies.
std::string gzipped(const std::string& text) {
  z_stream zs{};
  // windowBits 15 + 16 asks zlib for a gzip wrapper instead of a zlib one.
  EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound plus 32 bytes of margin is enough room for Z_FINISH to finish in this single
  // call.
  std::string out(deflateBound(&zs, text.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  // total_out is the number of bytes written, so the unused margin is cut off.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Runs ReadResponse over bytes delivered piece bytes at a time. method matters for HEAD, for 204
// bodies and for whether a redirect is followed.
util::Result<Response> read(const std::string& bytes, std::size_t piece, const char* method = "GET") {
  PiecewiseStream stream(bytes, piece);
  return ReadResponse(stream, method);
}

TEST(ReadResponse, FramesTheBodyAndDeliversTheHeaders) {
  const std::string payload = "{\"version\":\"1.2\"}";
  const std::string packed = gzipped(payload);
  struct Case {
    std::string what;
    std::string bytes;
    const char* method;
    std::string proto;
    int status;
    std::string reason;
    Headers headers;
    std::string body;
  };
  // Worked outcomes. With Content-Length 5, only "hello" of "helloXX" is taken. Header names are
  // canonicalised and duplicates kept in order. Transfer-Encoding, undone gzip's Content-Encoding
  // and Content-Length, and trailers are left out of headers. 204 and HEAD keep Content-Length but
  // read no body. Folded lines join with one space. An empty or missing reason becomes the usual
  // one for the status.
  const Case cases[] = {
      {"Content-Length, canonical names, reason",
       "HTTP/1.1 404 Not Found\r\nx-cf-requestid: r-1\r\nX-CF-REQUESTID: r-2\r\ncontent-length: 5\r\n\r\nhelloXX",
       "GET", "HTTP/1.1", 404, "Not Found",
       {{"X-Cf-Requestid", "r-1"}, {"X-Cf-Requestid", "r-2"}, {"Content-Length", "5"}}, "hello"},
      {"chunks with an extension and a trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n6\r\n world\r\n0\r\nTrailer: t\r\n\r\n",
       "GET", "HTTP/1.1", 200, "OK", {}, "hello world"},
      {"up to the end of the stream", "HTTP/1.0 200 OK\r\nServer: old\r\n\r\nall of it\r\n", "GET", "HTTP/1.0", 200, "OK",
       {{"Server", "old"}}, "all of it\r\n"},
      {"interim answers first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}",
       "POST", "HTTP/1.1", 201, "Created", {{"Content-Length", "2"}}, "{}"},
      {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", "DELETE", "HTTP/1.1", 204,
       "No Content", {{"Content-Length", "9"}}, ""},
      {"no body for HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", "HEAD", "HTTP/1.1", 200, "OK",
       {{"Content-Length", "9"}}, ""},
      {"folded header line, empty reason phrase", "HTTP/1.1 200 \r\nX-A: one\r\n  two\r\n\r\n", "GET",
       "HTTP/1.1", 200, "OK", {{"X-A", "one two"}}, ""},  // an empty reason reads as the usual one
      {"line ends without CR, the body left as it came", "HTTP/1.1 200 OK\nX-A: one\r\nContent-Length: 5\n\na\nb\r\n",
       "GET", "HTTP/1.1", 200, "OK", {{"X-A", "one"}, {"Content-Length", "5"}}, "a\nb\r\n"},
      {"no reason phrase", "HTTP/1.1 404\r\nContent-Length: 2\r\n\r\n{}", "GET", "HTTP/1.1", 404, "Not Found",
       {{"Content-Length", "2"}}, "{}"},
      {"no reason phrase, bare line ends", "HTTP/1.0 200\nServer: old\n\nall\n", "GET", "HTTP/1.0", 200, "OK",
       {{"Server", "old"}}, "all\n"},
      {"interim answers with bare line ends", "HTTP/1.1 100\n\nHTTP/1.1 102 Processing\nX-A: 1\n\nHTTP/1.1 201\n"
       "Content-Length: 3\n\n\n\n\n", "POST", "HTTP/1.1", 201, "Created", {{"Content-Length", "3"}}, "\n\n\n"},
      {"trailer announced and sent", "HTTP/1.1 500 Internal Server Error\r\nTrailer: X-Trailer\r\n"
       "Transfer-Encoding: chunked\r\nX-A: a\r\n\r\n2\r\nno\r\n0\r\nX-Trailer: t\r\n\r\n",
       "GET", "HTTP/1.1", 500, "Internal Server Error", {{"X-A", "a"}}, "no"},
      {"a trailer announced without chunks is a header", "HTTP/1.1 200 OK\r\nTrailer: X-Trailer\r\n"
       "Content-Length: 0\r\n\r\n", "GET", "HTTP/1.1", 200, "OK",
       {{"Trailer", "X-Trailer"}, {"Content-Length", "0"}}, ""},
      {"gzip undone", "HTTP/1.1 200 OK\r\nContent-Encoding: GZIP\r\nContent-Length: " + std::to_string(packed.size()) +
                          "\r\nContent-Type: application/json\r\n\r\n" + packed,
       "GET", "HTTP/1.1", 200, "OK", {{"Content-Type", "application/json"}}, payload},
      {"gzip in chunks, two members",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\nContent-Encoding: gzip\r\n\r\n" +
           [&] {
             // One chunk carries two gzip members back to back, and its size line is their
             // combined length in hex. For a 40-byte member, the line is "50".
             char size[16];
             std::snprintf(size, sizeof size, "%zx", packed.size() * 2);
             return std::string(size) + "\r\n" + packed + packed + "\r\n0\r\n\r\n";
           }(),
       "GET", "HTTP/1.1", 200, "OK", {}, payload + payload},
  };
  for (const Case& c : cases) {
    // Single bytes, an odd size of 7, and 4096, which takes each case in one read.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      util::Result<Response> got = read(c.bytes, piece, c.method);
      ASSERT_FALSE(got.err) << c.what << ": " << *got.err;
      EXPECT_EQ(got.value.proto, c.proto) << c.what;
      EXPECT_EQ(got.value.statusCode, c.status) << c.what;
      EXPECT_EQ(got.value.reasonPhrase, c.reason) << c.what;
      EXPECT_EQ(got.value.headers, c.headers) << c.what;
      EXPECT_EQ(got.value.body, c.body) << c.what;
      // A clean read must leave bodyError empty.
      EXPECT_FALSE(got.value.bodyError) << c.what << ": " << *got.value.bodyError;
    }
  }
}

TEST(ReadResponse, KeepsWhatCameOfABodyThatIsCutOrBroken) {
  // 1000 'x' bytes compress to a short member; later only its first half is sent, so the inflater
  // runs out partway through.
  const std::string packed = gzipped(std::string(1000, 'x'));
  struct Case {
    std::string what;
    std::string bytes;
    const char* body;       // nullptr: not looked at
    std::string bodyError;  // its beginning
  };
  // The body keeps what came before each fault. "abc" comes from 3 of 10 bytes. "hel" comes from a
  // cut chunk. "ab" comes from a 2-byte chunk followed by "cd" where CRLF belongs.
  const Case cases[] = {
      {"shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", "abc", "unexpected EOF"},
      {"a chunk cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", "hel", "unexpected EOF"},
      {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "",
       "malformed chunked encoding"},
      {"a chunk size beyond any body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", "",
       "malformed chunked encoding"},
      {"a chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabcd\r\n", "ab",
       "malformed chunked encoding"},
      {"gzip that is not gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\nplain text", "", "gzip: "},
      {"gzip cut short", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + packed.substr(0, packed.size() / 2),
       nullptr, "unexpected EOF"},
  };
  for (const Case& c : cases) {
    // Pieces of 3 bytes put each fault a few reads into the body.
    util::Result<Response> got = read(c.bytes, 3);
    ASSERT_FALSE(got.err) << c.what << ": " << *got.err;
    EXPECT_EQ(got.value.statusCode, 200) << c.what;
    if (c.body != nullptr) {
      EXPECT_EQ(got.value.body, c.body) << c.what;
    }
    ASSERT_TRUE(got.value.bodyError) << c.what;
    // rfind(prefix, 0) == 0 is a starts-with test. Only the start of the error is fixed, e.g.
    // "gzip: " followed by zlib's own text.
    EXPECT_EQ(got.value.bodyError->rfind(c.bodyError, 0), 0u) << c.what << ": " << *got.value.bodyError;
  }
}

// An answer whose body is made as it is read, never held whole: `size` bytes of 'x', or,
// gzipped, `size` zero bytes deflated into one member.
class GeneratedAnswer : public ByteStream {
 public:
  GeneratedAnswer(std::string head, std::uint64_t size, bool gzip) : head_(std::move(head)), left_(size), gzip_(gzip) {
    if (gzip_) {
      // Compression level 1 with a gzip wrapper. Only the speed of making up to a gibibyte matters
      // here, not the size.
      EXPECT_EQ(deflateInit2(&zs_, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    }
  }
  ~GeneratedAnswer() override {
    // deflateEnd runs only when deflateInit2 was called in the constructor.
    if (gzip_) deflateEnd(&zs_);
  }

  // As from a socket: the head's end and the body's start arrive in one read.
  util::Result<std::size_t> Read(char* data, std::size_t size) override {
    // Returns 0 once the head has been handed over in full. Any room left in this read then goes
    // to the body.
    const std::size_t headBytes = head_.copy(data, size, headAt_);
    headAt_ += headBytes;
    data += headBytes;
    size -= headBytes;
    // When the head filled the whole read, neither generator is called, so deflated never runs
    // with no output room.
    const std::size_t n = size == 0 ? 0 : gzip_ ? deflated(data, size) : filled(data, size);
    // Counts body bytes only, not the head, so the tests can compare them with the body limit.
    bodyBytesRead_ += n;
    return {headBytes + n, std::nullopt};
  }

  // The body's bytes (compressed ones, for gzip) handed over so far.
  std::uint64_t bodyBytesRead() const { return bodyBytesRead_; }

 private:
  std::size_t filled(char* data, std::size_t size) {
    // Once left_ reaches 0, this returns 0 and the stream ends.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
    std::fill_n(data, n, 'x');
    left_ -= n;
    return n;
  }

  // deflate may take in input without giving output yet, so the loop feeds zeros until at least
  // one byte comes out or the member has ended.
  std::size_t deflated(char* data, std::size_t size) {
    static const char zeros[64 * 1024] = {};
    zs_.next_out = reinterpret_cast<Bytef*>(data);
    zs_.avail_out = static_cast<uInt>(size);
    while (zs_.avail_out == size && !ended_) {
      // At most 64 KiB of zeros per round. The same static buffer is fed again each time, which
      // works because every input byte is zero.
      const std::size_t in = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof zeros, left_));
      zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros));
      zs_.avail_in = static_cast<uInt>(in);
      // Z_FINISH is passed only with the last of the body, so the member ends after exactly size
      // inflated bytes.
      const int rc = deflate(&zs_, in == left_ ? Z_FINISH : Z_NO_FLUSH);
      // left_ falls by the bytes deflate actually consumed; avail_in still holds the rest.
      left_ -= in - zs_.avail_in;
      // After the member ends, the loop stops, and later calls return 0, which ends the stream.
      ended_ = rc == Z_STREAM_END;
    }
    return size - zs_.avail_out;
  }

  std::string head_;
  // Offset of the next head byte to hand over.
  std::size_t headAt_ = 0;
  // Inflated body bytes still to produce.
  std::uint64_t left_;
  bool gzip_;
  z_stream zs_{};
  bool ended_ = false;
  std::uint64_t bodyBytesRead_ = 0;
};

TEST(ReadResponse, HoldsNoMoreBodyThanTheLimitCountedAfterInflating) {
  // A gibibyte of body, far past the limit, shows that reading stops rather than running to the
  // end.
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  const std::string lengthHead = "HTTP/1.1 200 OK\r\nContent-Length: ";
  const std::string toTheEnd = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
  const std::string gzipToTheEnd = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n";
  struct Case {
    std::string what;
    std::string head;
    std::uint64_t size;  // inflated
    bool gzip;
    bool refused;
  };
  // Three plain 'x' bodies and three gzip bodies of zeros. Each group has one exactly at the
  // limit, one byte over, and a gibibyte. The plain ones use Content-Length or run to the end of
  // the stream.
  const Case cases[] = {
      {"exactly the limit", lengthHead + std::to_string(kMaxBodyBytes) + "\r\n\r\n", kMaxBodyBytes, false, false},
      {"one byte more", lengthHead + std::to_string(kMaxBodyBytes + 1) + "\r\n\r\n", kMaxBodyBytes + 1, false, true},
      {"a gibibyte up to the end of the stream", toTheEnd, kGiB, false, true},
      {"exactly the limit inflated", gzipToTheEnd, kMaxBodyBytes, true, false},
      {"one byte more inflated", gzipToTheEnd, kMaxBodyBytes + 1, true, true},
      {"a gibibyte inflated", gzipToTheEnd, kGiB, true, true},
  };
  for (const Case& c : cases) {
    GeneratedAnswer stream(c.head, c.size, c.gzip);
    util::Result<Response> got = ReadResponse(stream, "GET");
    ASSERT_FALSE(got.err) << c.what << ": " << *got.err;
    EXPECT_EQ(got.value.statusCode, 200) << c.what;
    // Room made for the body counts as much as the body: it never passes the limit either.
    EXPECT_LE(got.value.body.capacity(), kMaxBodyBytes) << c.what;
    if (c.refused) {
      // The refused cases keep the body that was read, and that body never passes the limit.
      EXPECT_EQ(got.value.bodyError, "response body larger than 128 MiB") << c.what;
      EXPECT_LE(got.value.body.size(), kMaxBodyBytes) << c.what;
      // Bytes handed over must stay under the limit plus 1 MiB. For gzip these are compressed
      // bytes, so the reader stops soon after the inflated body passes the limit.
      EXPECT_LT(stream.bodyBytesRead(), kMaxBodyBytes + 1024 * 1024) << c.what << ": reading goes on past the limit";
    } else {
      EXPECT_FALSE(got.value.bodyError) << c.what << ": " << *got.value.bodyError;
      EXPECT_EQ(got.value.body.size(), kMaxBodyBytes) << c.what;
      // An accepted body is wholly generated bytes: zeros for gzip, 'x' otherwise.
      EXPECT_EQ(got.value.body.find_first_not_of(c.gzip ? '\0' : 'x'), std::string::npos) << c.what;
    }
  }
}

// A gzip body without end, of stored (not compressed) blocks of zeros: 65535 bytes each
// behind 5 bytes of framing, so that its bytes as sent pass the body limit before the
// inflated ones do. The block numbered `faultyBlock` gives lengths that disagree, which
// zlib refuses as soon as it has them. A read ends at `cut` (counted from the answer's
// start; 0 for none); reads otherwise take all they may.
class StoredGzipAnswer : public ByteStream {
 public:
  // Ten header bytes come before the first block.
  static constexpr std::uint64_t kGzipHeaderBytes = 10;
  // Five framing bytes, then 65535 stored zeros, per block.
  static constexpr std::uint64_t kBlockBytes = 5 + 65535;

  StoredGzipAnswer(std::string head, std::uint64_t faultyBlock, std::uint64_t cut)
      : head_(std::move(head)), faultyBlock_(faultyBlock), cut_(cut) {}

  util::Result<std::size_t> Read(char* data, std::size_t size) override {
    // While the cut lies ahead, a read is clipped to end exactly on it. After that, reads are no
    // longer clipped.
    if (sent_ < cut_) size = static_cast<std::size_t>(std::min<std::uint64_t>(size, cut_ - sent_));
    std::size_t n = 0;
    // Fills all the room asked for and never returns 0, so the stream has no end.
    while (n < size) {
      const std::uint64_t at = sent_ + n;
      // The head comes first. One copy may take only part of it, and the loop goes on from where
      // it stopped.
      if (at < head_.size()) {
        n += head_.copy(data + n, size - n, static_cast<std::size_t>(at));
        continue;
      }
      const std::uint64_t inBody = at - head_.size();
      // The gzip header's ten bytes are handed over one per step of the loop.
      if (inBody < kGzipHeaderBytes) {
        static const char kGzipHeader[] = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, '\xff'};
        data[n++] = kGzipHeader[inBody];
        continue;
      }
      // Index of the block and offset inside it. For inBody = 10 + 65540 + 3, block is 1 and
      // inBlock is 3, which is a framing byte.
      const std::uint64_t block = (inBody - kGzipHeaderBytes) / kBlockBytes;
      const std::uint64_t inBlock = (inBody - kGzipHeaderBytes) % kBlockBytes;
      if (inBlock < 5) {
        // Not the last block, stored; the length 65535, then its complement (or not).
        const char framing[] = {0, '\xff', '\xff', block == faultyBlock_ ? '\xff' : '\0', block == faultyBlock_ ? '\xff' : '\0'};
        data[n++] = framing[inBlock];
        continue;
      }
      // Zeros up to the block's end or the end of the room, whichever comes first.
      const std::size_t zeros = static_cast<std::size_t>(std::min<std::uint64_t>(size - n, kBlockBytes - inBlock));
      std::fill_n(data + n, zeros, '\0');
      n += zeros;
    }
    sent_ += n;
    return {n, std::nullopt};
  }

  // The offset in the answer of the body's byte numbered `index`.
  std::uint64_t at(std::uint64_t index) const { return head_.size() + index; }
  // The body's index of the first byte of `block`.
  static std::uint64_t blockStart(std::uint64_t block) { return kGzipHeaderBytes + block * kBlockBytes; }

 private:
  std::string head_;
  std::uint64_t faultyBlock_;
  std::uint64_t cut_;
  // Total bytes handed over so far. Each position in the answer is worked out from it.
  std::uint64_t sent_ = 0;
};

// Which of the body limit and a fault in the gzip comes first is decided by where they
// stand in the body, never by whether they arrived in the same read.
TEST(ReadResponse, FindsTheBodyLimitOrAGzipFaultByWhichComesFirst) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n";
  // The highest block whose first byte lies below kMaxBodyBytes.
  const std::uint64_t lastBlockWithin = (kMaxBodyBytes - StoredGzipAnswer::kGzipHeaderBytes) /
                                        StoredGzipAnswer::kBlockBytes;  // starts before the limit
  // The next block starts less than 60000 bytes past the limit, so one large read can carry both
  // the limit crossing and that block's faulty framing.
  ASSERT_LT(StoredGzipAnswer::blockStart(lastBlockWithin + 1) - kMaxBodyBytes, 60000u);  // within one read
  struct Case {
    std::string what;
    std::uint64_t faultyBlock;
    std::string bodyError;
  };
  // With the fault in the last block that starts within the limit, its framing is reached first
  // and zlib's error wins. With the fault one block later, the limit is reached first.
  const Case cases[] = {
      {"a fault before the limit", lastBlockWithin, "gzip: invalid stored block lengths"},
      {"a fault after the limit", lastBlockWithin + 1, "response body larger than 128 MiB"},
  };
  // Used only for at(); its fault block and cut do not matter.
  const StoredGzipAnswer layout(head, 0, 0);
  // No cut; a read ending one byte past the limit; and a cut 1000 bytes before the limit, so the
  // next read starts there and carries the crossing.
  const std::pair<std::string, std::uint64_t> cuts[] = {
      {"no cut", 0},
      {"a read that ends with the byte past the limit", layout.at(kMaxBodyBytes + 1)},
      {"a read that begins shortly before the limit", layout.at(kMaxBodyBytes - 1000)},
  };
  for (const Case& c : cases) {
    for (const auto& [where, cut] : cuts) {
      StoredGzipAnswer stream(head, c.faultyBlock, cut);
      util::Result<Response> got = ReadResponse(stream, "GET");
      ASSERT_FALSE(got.err) << c.what << ", " << where << ": " << *got.err;
      EXPECT_EQ(got.value.bodyError.value_or(""), c.bodyError) << c.what << ", " << where;
    }
  }
}

// Each read hands over a piece of odd size, so members, gzip headers and inflated
// output that fills more than one round of the inflater all cross read boundaries.
TEST(ReadResponse, InflatesGzipSplitAcrossReadsAnywhere) {
  std::string payload;
  // Lines repeat with i % 97 until the payload reaches 300 KiB.
  for (int i = 0; payload.size() < 300 * 1024; ++i) payload += "{\"line\":" + std::to_string(i % 97) + "}\n";
  const std::string one = gzipped(payload);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n";
  // Three members framed by Content-Length and two framed by the end of the stream, so both body
  // framings inflate several members.
  const std::string lengthFramed =
      head + "Content-Length: " + std::to_string(one.size() * 3) + "\r\n\r\n" + one + one + one;
  const std::string toTheEnd = head + "\r\n" + one + one;
  // Pieces of 1, 3, 4093 and 65537 bytes.
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4093}, std::size_t{65537}}) {
    util::Result<Response> three = read(lengthFramed, piece);
    ASSERT_FALSE(three.err) << piece << ": " << *three.err;
    EXPECT_FALSE(three.value.bodyError) << piece << ": " << *three.value.bodyError;
    EXPECT_TRUE(three.value.body == payload + payload + payload) << piece;  // not printed: 900 KiB
    util::Result<Response> two = read(toTheEnd, piece);
    ASSERT_FALSE(two.err) << piece << ": " << *two.err;
    EXPECT_FALSE(two.value.bodyError) << piece << ": " << *two.value.bodyError;
    EXPECT_TRUE(two.value.body == payload + payload) << piece;
  }
}

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// A trailer section of exactly `size` bytes (at least 16), its closing blank line included.
std::string trailerSection(std::size_t size) {
  // Each "X-T: y\r\n" line is 8 bytes, and the first line absorbs the remainder. For size 20,
  // lines is 2 and the first line is "X-T: yyy\r\n": 10 + 8 + 2 bytes of blank line = 20.
  const std::size_t lines = (size - 2) / 8;
  std::string section = "X-T: " + std::string(size - 2 - 8 * lines, 'y') + "y\r\n";
  for (std::size_t i = 1; i < lines; ++i) section += "X-T: y\r\n";
  return section + "\r\n";
}

// A chunk line, its line end included, and whether it is the last chunk's.
TEST(ReadResponse, RefusesAChunkLineOf4096BytesAndATrailerPastTheHeaderBudget) {
  // What the head leaves of the header budget. A trailer of exactly budgetLeft bytes fills it, so
  // the trailer counts against the same budget as the head.
  const std::size_t budgetLeft = kMaxHeaderBytes - kChunkedHead.size();
  // A one-byte chunk 'x', then the last chunk's line; a trailer or its blank line follows.
  const std::string last = "1\r\nx\r\n0\r\n";
  struct Case {
    std::string what;
    std::string body;      // after the head
    std::string bodyError;  // empty: none
  };
  // Line lengths include CRLF. "1;e=" + 4089 'a' + CRLF is 4095 bytes and is accepted; 4090 'a'
  // makes 4096 and is refused. Likewise 4093 size digits + CRLF is 4095 bytes, and 4094 digits
  // make 4096.
  const Case cases[] = {
      {"an extension that makes the line 4095 bytes", "1;e=" + std::string(4089, 'a') + "\r\nx\r\n0\r\n\r\n", ""},
      {"an extension that makes the line 4096 bytes", "1;e=" + std::string(4090, 'a') + "\r\nx\r\n0\r\n\r\n",
       "header line too long"},
      {"a size of 4093 digits", std::string(4092, '0') + "1\r\nx\r\n0\r\n\r\n", ""},
      {"a size of 4094 digits", std::string(4093, '0') + "1\r\nx\r\n0\r\n\r\n", "header line too long"},
      {"the last chunk's line of 4096 bytes", "1\r\nx\r\n0;e=" + std::string(4090, 'a') + "\r\n\r\n",
       "header line too long"},
      {"a chunk line without end", "1;e=" + std::string(100000, 'a'), "header line too long"},
      {"a trailer section that fills the header budget", last + trailerSection(budgetLeft), ""},
      {"a trailer section one byte past it", last + trailerSection(budgetLeft + 1),
       "net/http: server response headers exceeded 1048576 bytes; aborted"},
      {"a trailer section without end", last + std::string(1 << 21, 'y'),
       "net/http: server response headers exceeded 1048576 bytes; aborted"},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{7}, std::size_t{4096}, std::size_t{65536}}) {
      // This skips only the 2 MiB endless trailer when reading 7 bytes at a time.
      if (piece == 7 && c.body.size() > 200000) continue;  // a trailer section a few bytes at a time is slow
      util::Result<Response> got = read(kChunkedHead + c.body, piece);
      ASSERT_FALSE(got.err) << c.what << ": " << *got.err;
      EXPECT_EQ(got.value.bodyError.value_or(""), c.bodyError) << c.what << ", read in pieces of " << piece;
      if (c.bodyError.empty()) {
        // When an answer is accepted, the body is the single 'x'.
        EXPECT_EQ(got.value.body, "x") << c.what;
      }
    }
  }
}

// Bytes sent without end after a head: `start` once, then `unit` again and again.
class EndlessAnswer : public ByteStream {
 public:
  // The unit is repeated up to at least 64 KiB, always as whole copies, so the offset taken modulo
  // unit_'s size always falls in step with the unit.
  EndlessAnswer(std::string start, std::string unit) : start_(std::move(start)) {
    while (unit_.size() < 64 * 1024) unit_ += unit;
  }
  util::Result<std::size_t> Read(char* data, std::size_t size) override {
    // min keeps the start offset from passing start_'s end, where std::string::copy would throw.
    // Once start_ is done, this copy returns 0.
    std::size_t n = start_.copy(data, size, std::min(sent_, start_.size()));
    // A read stops at unit_'s end, so it may be short, but it is never empty, and the stream never
    // ends.
    if (n == 0) n = unit_.copy(data, size, (sent_ - start_.size()) % unit_.size());
    sent_ += n;
    return {n, std::nullopt};
  }
  std::uint64_t sent() const { return sent_; }

 private:
  std::string start_;
  std::string unit_;
  std::uint64_t sent_ = 0;
};

// Loops that hold nothing end too: every byte received for a body counts against the
// body limit, and framing that never ends against its own.
TEST(ReadResponse, EndsAnAnswerWhoseFramingOrEncodingNeverEnds) {
  const std::string gzipHead = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n";
  struct Case {
    std::string what;
    std::string start;
    std::string unit;
    std::string bodyError;
    std::uint64_t mostSent;
  };
  // "1;e=" + 4080 + CRLF is a 4086-byte line, under the line limit, yet each unit carries one body
  // byte. Empty gzip members inflate to nothing. Only counting the bytes received ends either
  // case.
  const Case cases[] = {
      {"an endless chunk-size line", kChunkedHead, "0", "header line too long", 1 << 20},
      {"an endless chunk extension", kChunkedHead + "1;e=", "a", "header line too long", 1 << 20},
      {"an endless trailer section", kChunkedHead + "1\r\nx\r\n0\r\n", "X-T: y\r\n",
       "net/http: server response headers exceeded 1048576 bytes; aborted", 2 << 20},
      {"1-byte chunks with 4 KiB of extensions", kChunkedHead, "1;e=" + std::string(4080, 'a') + "\r\nx\r\n",
       "response body larger than 128 MiB", kMaxBodyBytes + (1 << 20)},
      {"empty gzip members", gzipHead, gzipped(""), "response body larger than 128 MiB", kMaxBodyBytes + (1 << 20)},
  };
  for (const Case& c : cases) {
    EndlessAnswer stream(c.start, c.unit);
    util::Result<Response> got = ReadResponse(stream, "GET");
    ASSERT_FALSE(got.err) << c.what << ": " << *got.err;
    EXPECT_EQ(got.value.bodyError, c.bodyError) << c.what;
    // The cap on bytes sent shows that the reader stopped soon after its limit.
    EXPECT_LT(stream.sent(), c.mostSent) << c.what;
  }
}

TEST(ReadResponse, FailsWithoutACompleteHead) {
  struct Case {
    std::string what;
    std::string bytes;
    std::string err;
  };
  // These fail in err, not bodyError. An empty stream gives "EOF" and a partial head gives
  // "unexpected EOF". "1e3" is not a decimal length. Two different Content-Length values are
  // refused.
  const Case cases[] = {
      {"nothing at all", "", "EOF"},
      {"a head cut short", "HTTP/1.1 200 OK\r\nContent-Length: 2", "unexpected EOF"},
      {"a line that is no header", "HTTP/1.1 200 OK\r\nnot a header\r\n\r\n",
       "malformed HTTP response \"HTTP/1.1 200 OK\": bad field"},
      {"a line that is no header, bare line ends", "HTTP/1.1 200 OK\nnot a header\n\n",
       "malformed HTTP response \"HTTP/1.1 200 OK\": bad field"},
      {"another protocol", "SSH-2.0-OpenSSH_9.2\r\n", "malformed HTTP response \"SSH-2.0-OpenSSH_9.2\": bad version"},
      {"a status that is not three digits", "HTTP/1.1 2000 OK\r\n\r\n", "malformed HTTP response \"HTTP/1.1 2000 OK\": bad status"},
      {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 1e3\r\n\r\n", "malformed HTTP response \"HTTP/1.1 200 OK\": bad Content-Length"},
      {"two lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       "malformed HTTP response \"HTTP/1.1 200 OK\": bad Content-Length"},
      {"headers without end", "HTTP/1.1 200 OK\r\n" + std::string(kMaxHeaderBytes, 'x'),
       "net/http: server response headers exceeded 1048576 bytes; aborted"},
      {"endless interim answers", [] {
         std::string many;
         while (many.size() <= kMaxHeaderBytes) many += "HTTP/1.1 100 Continue\r\nX-Padding: 0123456789\r\n\r\n";
         return many;
       }(),
       "net/http: server response headers exceeded 1048576 bytes; aborted"},
  };
  for (const Case& c : cases) {
    // Reads of 4096 bytes.
    util::Result<Response> got = read(c.bytes, 4096);
    ASSERT_TRUE(got.err) << c.what;
    EXPECT_EQ(*got.err, c.err) << c.what;
  }
}

// Beast's own message store held at most 64 KiB a field and threw past that; a field
// of any length within the head budget is read like any other, wherever it stands.
TEST(ReadResponse, ReadsAFieldOfAnyLengthWithinTheBudget) {
  // 70000 bytes, more than 64 KiB.
  const std::string big(70000, 'a');
  const std::string name = "X-" + std::string(70000, 'n');
  struct Case {
    std::string what;
    std::string bytes;
    const char* method;
    int status;
    std::string reason;
    Headers headers;
  };
  // A long name is compared after CanonicalHeaderKey. The interim head's Link and the trailer's
  // field are not kept. Folded pieces join with single spaces and trailing blanks are trimmed. In
  // the bare-line-end case, a line of spaces adds nothing, giving "a b".
  const Case cases[] = {
      {"a value in the head", "HTTP/1.1 200 OK\r\nX-Big: " + big + "\r\nContent-Length: 2\r\n\r\n{}", "GET", 200, "OK",
       {{"X-Big", big}, {"Content-Length", "2"}}},
      {"a name in the head", "HTTP/1.1 404 Not Found\r\n" + name + ": v\r\nContent-Length: 2\r\n\r\n{}", "GET", 404,
       "Not Found", {{CanonicalHeaderKey(name), "v"}, {"Content-Length", "2"}}},
      {"a reason phrase", "HTTP/1.1 200 " + big + "\r\nContent-Length: 2\r\n\r\n{}", "GET", 200, big,
       {{"Content-Length", "2"}}},
      {"a Location of an answer that is not followed", "HTTP/1.1 302 Found\r\nLocation: /" + big +
       "\r\nContent-Length: 2\r\n\r\n{}", "DELETE", 302, "Found", {{"Location", "/" + big}, {"Content-Length", "2"}}},
      {"a value in an interim head", "HTTP/1.1 103 Early Hints\r\nLink: " + big + "\r\n\r\nHTTP/1.1 200 OK\r\n"
       "Content-Length: 2\r\n\r\n{}", "GET", 200, "OK", {{"Content-Length", "2"}}},
      {"a value in a trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Big: " + big +
       "\r\n\r\n", "GET", 200, "OK", {}},
      {"a value folded over lines", "HTTP/1.1 200 OK\r\nX-Big: " + big + "\r\n " + big + " \r\n\t" + big +
       "\r\nContent-Length: 2\r\n\r\n{}", "GET", 200, "OK",
       {{"X-Big", big + " " + big + " " + big}, {"Content-Length", "2"}}},
      {"a value folded over lines, bare line ends", "HTTP/1.1 200 OK\nX-Big: a \n  \n b\nContent-Length: 2\n\n{}", "GET",
       200, "OK", {{"X-Big", "a b"}, {"Content-Length", "2"}}},
  };
  for (const Case& c : cases) {
    // 4093 splits each long field across reads; 65536 takes most of one in a single read.
    for (std::size_t piece : {std::size_t{4093}, std::size_t{65536}}) {
      util::Result<Response> got = read(c.bytes, piece, c.method);
      ASSERT_FALSE(got.err) << c.what << ": " << *got.err;
      EXPECT_EQ(got.value.statusCode, c.status) << c.what;
      EXPECT_TRUE(got.value.reasonPhrase == c.reason) << c.what;
      EXPECT_TRUE(got.value.headers == c.headers) << c.what;  // not printed: 70 KB values
      EXPECT_EQ(got.value.body, "{}") << c.what;
      EXPECT_FALSE(got.value.bodyError) << c.what << ": " << *got.value.bodyError;
    }
  }
}

// The parser holds a folded trailer field in a buffer of 4 KiB: past that, the trailer
// is refused like a framing line that is too long.
TEST(ReadResponse, RefusesATrailerFieldFoldedPastTheFramingLineLimit) {
  // The trailer field "X-T: a" is followed by CRLF and a space, which starts a continuation line
  // of 'b's.
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-T: a\r\n ";
  for (std::size_t length : {std::size_t{4000}, std::size_t{5000}}) {
    util::Result<Response> got = read(head + std::string(length, 'b') + "\r\n\r\n", 4096);
    ASSERT_FALSE(got.err) << *got.err;
    // 4000 'b' stay under 4096 bytes and are accepted; 5000 are refused.
    EXPECT_EQ(got.value.bodyError.value_or(""), length < 4096 ? "" : "header line too long") << length;
  }
}

// Whether an answer is followed is decided on its head alone, by the rule Do follows
// (FollowedLocation); a followed answer's body is never read, however long it goes on.
TEST(ReadResponse, EndsAnAnswerThatIsFollowedWithItsHead) {
  struct Case {
    const char* method;
    std::string head;
    bool followed;
  };
  // Followed: GET with 302 or 307, PUT with 303, and POST with 302 even with an enormous
  // Content-Length. Not followed: no Location, DELETE, GET with 308, PUT with 307.
  const Case cases[] = {
      {"GET", "HTTP/1.1 302 Found\r\nLocation: /next\r\n", true},
      {"GET", "HTTP/1.1 307 Temporary Redirect\r\nTransfer-Encoding: chunked\r\nLocation: /next\r\n", true},
      {"PUT", "HTTP/1.1 303 See Other\r\nLocation: /next\r\n", true},
      {"POST", "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 999999999999\r\n", true},
      {"GET", "HTTP/1.1 302 Found\r\n", false},                           // no Location
      {"DELETE", "HTTP/1.1 302 Found\r\nLocation: /next\r\n", false},     // not followed for DELETE
      {"GET", "HTTP/1.1 308 Permanent Redirect\r\nLocation: /next\r\n", false},
      {"PUT", "HTTP/1.1 307 Temporary Redirect\r\nLocation: /next\r\n", false},
  };
  for (const Case& c : cases) {
    // The method and status line, used to label failure messages.
    const std::string what = std::string(c.method) + " " + c.head.substr(0, c.head.find('\r'));
    if (c.followed) {
      // The body of a followed answer never ends, so just returning shows the body was not read.
      EndlessAnswer stream(c.head + "\r\n", "x");
      util::Result<Response> got = ReadResponse(stream, c.method);
      ASSERT_FALSE(got.err) << what << ": " << *got.err;
      EXPECT_EQ(*FindHeader(got.value.headers, "Location"), "/next") << what;
      EXPECT_TRUE(got.value.body.empty()) << what;
      EXPECT_FALSE(got.value.bodyError) << what;
      // At most 64 KiB sent: some read-ahead is allowed, but not the body.
      EXPECT_LE(stream.sent(), 64u * 1024) << what << ": the body was read";
    } else {
      // A 4-byte body framed by Content-Length, read in pieces of 7, must come back whole.
      util::Result<Response> got = read(c.head + "Content-Length: 4\r\n\r\nbody", 7, c.method);
      ASSERT_FALSE(got.err) << what << ": " << *got.err;
      EXPECT_EQ(got.value.body, "body") << what;
    }
  }
}

// Every way of splitting an answer into reads (TCP segments, TLS records) gives the same
// outcome, also where the parser would judge a broken answer early on some of them: a
// status line shorter than what it looks at, a head with a bad field behind a status
// line that came first, a long chunk line whose CR is no line end, a trailer past the
// budget with a field the parser refuses, a chunk's data without its CRLF behind it.
TEST(ReadResponse, ReadsTheSameHoweverTheBytesAreSplit) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  std::string bigTrailer;
  while (bigTrailer.size() <= kMaxHeaderBytes) bigTrailer += "X-T: " + std::string(40, 'y') + "\r\n";
  struct Case {
    std::string what;
    std::string bytes;
    std::string outcome;  // the error, else the body error, else the body
  };
  // " 93" lacks a version, but is refused as "bad version" only when more bytes follow it; with
  // just the blank line, the outcome is "unexpected EOF". A CR that ends no line gives "header
  // line too long" past 4096 bytes and "bad line ending" within them.
  const Case cases[] = {
      {"a short head that is no head", " 93\n\n{}", "malformed HTTP response \" 93\": bad version"},
      {"a head too short to judge", " 93\n\n", "unexpected EOF"},
      {"a bad field after the status line", "HTTP/1.1 200 OK\r\nnot a header\r\n\r\n",
       "malformed HTTP response \"HTTP/1.1 200 OK\": bad field"},
      {"a bad length after an interim answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n",
       "malformed HTTP response \"HTTP/1.1 200 OK\": bad Content-Length"},
      {"a CR that ends no line, past the chunk line limit",
       chunked + "1;e=" + std::string(4500, 'a') + "\rX\r\n1\r\nx\r\n0\r\n\r\n", "header line too long"},
      {"a CR that ends no line, within the chunk line limit", chunked + "1;e=" + std::string(100, 'a') + "\rX\r\n",
       "bad line ending"},
      {"a 4095-byte chunk line", chunked + "1;e=" + std::string(4089, 'a') + "\r\nx\r\n0\r\n\r\n", "x"},
      {"a 4096-byte chunk line", chunked + "1;e=" + std::string(4090, 'a') + "\r\nx\r\n0\r\n\r\n", "header line too long"},
      {"a 4096-byte line of the last chunk", chunked + "1\r\nx\r\n0;e=" + std::string(4090, 'a') + "\r\n\r\n",
       "header line too long"},
      {"a trailer past the budget with a bad field", chunked + "1\r\nx\r\n0\r\n" + bigTrailer + "bad\r\n\r\n",
       "net/http: server response headers exceeded 1048576 bytes; aborted"},
      {"a bad field in a small trailer", chunked + "1\r\nx\r\n0\r\nbad\r\n\r\n" + bigTrailer, "bad field"},
      {"a chunk's data followed by a long run without CRLF", chunked + "1\r\n{" + std::string(5000, 'e'),
       "malformed chunked encoding"},
      {"a chunk's data followed by CR and a long run without LF", chunked + "1\r\n{\r" + std::string(5000, 'e'),
       "malformed chunked encoding"},
      {"a chunk's data followed by one byte that is no CR", chunked + "1\r\n{e", "malformed chunked encoding"},
      {"a chunk's data followed by CR and one byte that is no LF", chunked + "1\r\n{\re", "malformed chunked encoding"},
      {"a chunk's data followed by CR alone", chunked + "1\r\n{\r", "unexpected EOF"},
      {"a chunk's data followed by CRLF and a line cut short", chunked + "1\r\n{\r\n1", "unexpected EOF"},
  };
  // Folds the result into one string: err first, then bodyError, then the body. Each case then
  // compares a single value.
  auto outcome = [](const util::Result<Response>& got) {
    if (got.err) return *got.err;
    return got.value.bodyError.value_or(got.value.body);
  };
  for (const Case& c : cases) {
    // Byte by byte, 7, 4093, and the whole answer in one read.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4093}, c.bytes.size()}) {
      // This skips only the two bigTrailer cases when reading 1 byte at a time.
      if (piece < 7 && c.bytes.size() > 100000) continue;  // a megabyte a byte at a time is slow
      EXPECT_EQ(outcome(read(c.bytes, piece)), c.outcome) << c.what << ", read in pieces of " << piece;
    }
  }
}

// A peer that is no HTTP server may send a line and wait for more of the client: the
// answer is refused once its status line has come, with nothing more read.
TEST(ReadResponse, RefusesABrokenStatusLineWithoutReadingOn) {
  // The first Read hands over the line. Any later Read fails with a marker message, so getting
  // that message back shows the reader asked for more.
  class LineThenSilence : public ByteStream {
   public:
    explicit LineThenSilence(std::string line) : line_(std::move(line)) {}
    util::Result<std::size_t> Read(char* data, std::size_t size) override {
      if (sent_) return util::Result<std::size_t>::failure("read on past the status line");
      sent_ = true;
      return {line_.copy(data, size), std::nullopt};
    }

   private:
    std::string line_;
    bool sent_ = false;
  };
  struct Case {
    std::string line;
    std::string err;
  };
  const Case cases[] = {
      {"SSH-2.0-OpenSSH_9.2\r\n", "malformed HTTP response \"SSH-2.0-OpenSSH_9.2\": bad version"},
      {"220 mail.test ESMTP\n", "malformed HTTP response \"220 mail.test ESMTP\": bad version"},
      {"HTTP/1.1 2000 OK\r\n", "malformed HTTP response \"HTTP/1.1 2000 OK\": bad status"},
      {"HTTP/1.1 200 OK\r\n", "read on past the status line"},  // a good one: the head is read on
  };
  for (const Case& c : cases) {
    LineThenSilence stream(c.line);
    util::Result<Response> got = ReadResponse(stream, "GET");
    ASSERT_TRUE(got.err) << c.line;
    EXPECT_EQ(*got.err, c.err);
  }
}

TEST(WireHeaderBlock, AddsHostAgentGzipOfferAndTheLengthOfWhatIsSent) {
  // The explicit port 8080 is carried into Host.
  const Url url = ParseUrl("http://svc.test:8080/v1/x").value;
  const Headers own{{"Accept", "application/json"}, {"Authorization", ""}};
  // Host, User-Agent and the gzip offer come first, then the request's own headers in order, empty
  // value kept. A bodiless GET gets no Content-Length.
  EXPECT_EQ(WireHeaderBlock(url, Request{"GET", "", own, std::nullopt}),
            (Headers{{"Host", "svc.test:8080"}, {"User-Agent", UserAgent()}, {"Accept-Encoding", "gzip"},
                     {"Accept", "application/json"}, {"Authorization", ""}}));
  // A PUT without a body still gets Content-Length 0, appended last.
  EXPECT_EQ(WireHeaderBlock(url, Request{"PUT", "", {}, std::nullopt}).back(),
            (std::pair<std::string, std::string>{"Content-Length", "0"}));
  EXPECT_EQ(WireHeaderBlock(url, Request{"POST", "", {}, std::string("{}")}).back(),
            (std::pair<std::string, std::string>{"Content-Length", "2"}));
  // A bodiless DELETE gets only the three added headers, with no Content-Length.
  EXPECT_EQ(WireHeaderBlock(url, Request{"DELETE", "", {}, std::nullopt}).size(), 3u);
}

}  // namespace
}  // namespace http
