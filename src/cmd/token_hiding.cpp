#include "cmd/token_hiding.h"

#include <algorithm>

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

TokenHiding::TokenHiding(std::string_view token) {
  const std::string_view credentials = bearerCredentials(token);
  // The credentials lie within every whole value, so one search finds both; a find
  // is then widened to the whole value when the scheme word stands before it.
  const std::string_view searched = credentials.empty() ? token : credentials;
  if (searched.size() < kShortestHiddenSecret) return;
  token_ = token;
  searched_ = searched;
  schemeLength_ = token.size() - searched.size();
  searcher_.emplace(searched_.cbegin(), searched_.cend());
}

void TokenHiding::hideIn(std::string& text) const {
  if (!searcher_ || text.size() < searched_.size()) return;
  const auto findFrom = [&](std::size_t from) {
    const auto begin = text.cbegin() + static_cast<std::ptrdiff_t>(from);
    const auto at = std::search(begin, text.cend(), *searcher_);
    return at == text.cend() ? std::string::npos : static_cast<std::size_t>(at - text.cbegin());
  };
  std::size_t found = findFrom(0);
  if (found == std::string::npos) return;
  std::string shown;
  std::size_t copied = 0;
  for (; found != std::string::npos; found = findFrom(copied)) {
    std::size_t start = found;
    if (found >= copied + schemeLength_ && text.compare(found - schemeLength_, token_.size(), token_) == 0) {
      start = found - schemeLength_;
    }
    shown.append(text, copied, start - copied).append(kPrivateDataPlaceholder);
    copied = found + searched_.size();
  }
  shown.append(text, copied);
  text = std::move(shown);
}

}  // namespace quillmar
