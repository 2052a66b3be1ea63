#include "cmd/service_trace.h"

#include <algorithm>
#include <functional>

#include "util/redacted_url.h"

namespace quillmar {
namespace {

constexpr std::string_view kBearerScheme = "bearer ";

// The token's credentials: what follows its scheme word, whatever that word's case.
std::string_view bearerCredentials(std::string_view token) {
  if (token.size() <= kBearerScheme.size()) return {};
  for (std::size_t i = 0; i < kBearerScheme.size(); ++i) {
    const char c = token[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kBearerScheme[i]) return {};
  }
  return token.substr(kBearerScheme.size());
}

}  // namespace

void hideAccessToken(std::string& text, std::string_view token) {
  if (token.empty()) return;
  const std::string_view credentials = bearerCredentials(token);
  // The credentials lie within every whole value, so one search finds both; a find
  // is then widened to the whole value when the scheme word stands before it.
  const std::string_view searched = credentials.empty() ? token : credentials;
  // A whole answer body is searched: skipping ahead by the token's length beats
  // stopping at every byte that matches its first.
  const std::boyer_moore_horspool_searcher searcher(searched.begin(), searched.end());
  const auto findFrom = [&](std::size_t from) {
    const auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), searcher);
    return at == text.end() ? std::string::npos : static_cast<std::size_t>(at - text.begin());
  };
  std::size_t found = findFrom(0);
  // Most texts hold no token: those, a whole answer body among them, are not copied.
  if (found == std::string::npos) return;
  const std::size_t schemeLength = token.size() - searched.size();
  std::string shown;
  std::size_t copied = 0;
  for (; found != std::string::npos; found = findFrom(copied)) {
    std::size_t start = found;
    if (found >= copied + schemeLength && text.compare(found - schemeLength, token.size(), token) == 0) {
      start = found - schemeLength;
    }
    shown.append(text, copied, start - copied).append(kPrivateDataPlaceholder);
    copied = found + searched.size();
  }
  shown.append(text, copied);
  text = std::move(shown);
}

http::Request sanitize(const http::Request& req) {
  if (http::FindHeader(req.headers, "Authorization") == nullptr) return req;
  http::Request copy{req.method, req.url, {}, std::nullopt};
  bool hidden = false;
  for (const auto& [name, value] : req.headers) {
    if (http::CanonicalHeaderKey(name) != "Authorization") {
      copy.headers.emplace_back(name, value);
    } else if (!hidden) {
      copy.headers.emplace_back(name, kPrivateDataPlaceholder);
      hidden = true;
    }
  }
  return copy;
}

std::string getHeadersForCurl(const http::Request& req) {
  std::string block;
  for (const auto& [name, value] : sanitize(req).headers) {
    if (!block.empty()) block += ' ';
    block += "-H '" + http::CanonicalHeaderKey(name) + ": " + value + "'";
  }
  return block;
}

std::string CurlCommandLine(const http::Request& req) {
  const std::string curlData = req.body ? "--data '" + *req.body + "'" : std::string();
  return "curl -s -L -X " + req.method + " " + getHeadersForCurl(req) + " " + curlData + " " +
         util::RedactedUrl(req.url);
}

}  // namespace quillmar
