// One exchange over a connection that records what is written to it: the bytes sent are
// exactly the dump's, and the answer is read off the same connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "http/dump.h"
#include "http/exchange.h"

namespace http {
namespace {

class RecordingConnection : public Connection {
 public:
  explicit RecordingConnection(std::string answer, util::Error writeError = std::nullopt)
      : answer_(std::move(answer)), writeError_(std::move(writeError)) {}

  util::Result<std::size_t> Read(char* data, std::size_t size) override {
    ++reads;
    const std::size_t n = answer_.copy(data, std::min<std::size_t>(size, 5), at_);
    at_ += n;
    return {n, std::nullopt};
  }
  util::Error WriteAll(std::string_view bytes) override {
    if (writeError_) return writeError_;
    written.append(bytes);
    return std::nullopt;
  }

  std::string written;
  int reads = 0;

 private:
  std::string answer_;
  std::size_t at_ = 0;
  util::Error writeError_;
};

constexpr const char* kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";

// The dump and the wire are written by one function: byte for byte the same, an empty
// header value and a body's length included.
TEST(Exchange, SendsExactlyTheDumpThenTheBody) {
  const Request requests[] = {
      {"GET", "http://svc.test:8080/v1/s/update/a%2Fb/?force=true", {{"Accept", "application/json"}, {"Authorization", ""}},
       std::nullopt},
      {"PUT", "https://svc.test/v1/s/update/x/action/pause/", {{"Authorization", "bearer t"}}, std::nullopt},
      {"POST", "https://svc.test/v1/s/update/", {{"Content-Type", "application/json"}}, std::string("{\"a\":\"100%\"}")},
  };
  for (const Request& request : requests) {
    RecordingConnection connection(kAnswer);
    util::Result<Response> got = Exchange(connection, ParseUrl(request.url).value, request);
    ASSERT_FALSE(got.err) << request.method << ": " << *got.err;
    EXPECT_EQ(got.value.body, "{}");
    Request shown = request;
    shown.body.reset();
    const std::string head = DumpRequestOut(shown).value;
    // What the dump leaves out, a body's length, the wire has.
    const std::string length = "Content-Length: " + std::to_string(request.body.value_or("").size()) + "\r\n\r\n";
    std::string expected = head;
    if (request.method != "GET") expected.replace(expected.rfind("Content-Length: 0\r\n\r\n"), 21, length);
    EXPECT_EQ(connection.written, expected + request.body.value_or("")) << request.method;
  }
}

TEST(Exchange, ReadsNothingWhenTheRequestCannotBeSent) {
  RecordingConnection connection(kAnswer, std::string("write tcp svc.test:80: broken pipe"));
  const Request request{"GET", "http://svc.test/v1/info/", {}, std::nullopt};
  util::Result<Response> got = Exchange(connection, ParseUrl(request.url).value, request);
  EXPECT_EQ(got.err, "write tcp svc.test:80: broken pipe");
  EXPECT_EQ(connection.reads, 0);
}

}  // namespace
}  // namespace http
