/*
 * Builds a request's header block and head for the wire, and removes from a received header list
 * the framing headers the client undid before delivery. WireHeaderBlock feeds RequestHead, which
 * writes through AppendHeaderLines.
 */
#include "http/wire_headers.h"

#include "build_info.h"
#include "util/ascii.h"

namespace http {
namespace {

// Whether the body came in chunks: "chunked" is the last coding named.
bool isChunked(const Headers& received) {
  std::string_view codings;
  for (const auto& [name, value] : received) {
    // The last Transfer-Encoding header found is the one read.
    if (CanonicalHeaderKey(name) == "Transfer-Encoding") codings = value;
  }
  const std::size_t comma = codings.rfind(',');
  // Only the final coding counts: "gzip, chunked" leaves " chunked", which trims to a match.
  if (comma != std::string_view::npos) codings.remove_prefix(comma + 1);
  return util::EqualsIgnoringAsciiCase(util::TrimBlanks(codings), "chunked");
}

}  // namespace

std::string UserAgent() { return std::string("quillmar/0.1.") + buildinfo::kBuildNumber; }

bool SendsBody(const Request& request) {
  // A POST or PUT with no body still gets "Content-Length: 0".
  return request.body.has_value() || request.method == "POST" || request.method == "PUT";
}

Headers WireHeaderBlock(const Url& url, const Request& request) {
  // The request's own headers follow these and are not merged, so a repeated name goes out twice.
  Headers block{{"Host", url.hostPort()}, {"User-Agent", UserAgent()}, {"Accept-Encoding", std::string(kOfferedEncoding)}};
  block.insert(block.end(), request.headers.begin(), request.headers.end());
  if (SendsBody(request)) block.emplace_back("Content-Length", std::to_string(request.body ? request.body->size() : 0));
  return block;
}

std::string RequestHead(std::string_view method, const Url& url, const Headers& block) {
  std::string out(method);
  out += " " + url.requestTarget() + " HTTP/1.1\r\n";
  AppendHeaderLines(out, block);
  return out;
}

void AppendHeaderLines(std::string& out, const Headers& headers) {
  for (const auto& [name, value] : headers) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  out += "\r\n";
}

bool IsGzip(std::string_view value) { return util::EqualsIgnoringAsciiCase(util::TrimBlanks(value), kOfferedEncoding); }

Headers DeliveredHeaders(const Headers& received, bool gzipUndone) {
  Headers delivered = WithoutHeader(received, "Transfer-Encoding");
  // Checked on `received`, since `delivered` already lost its Transfer-Encoding header in the step
  // before.
  if (isChunked(received)) delivered = WithoutHeader(delivered, "Trailer");
  if (gzipUndone) delivered = WithoutHeader(WithoutHeader(delivered, "Content-Encoding"), "Content-Length");
  return delivered;
}

}  // namespace http
