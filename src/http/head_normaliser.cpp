#include "http/head_normaliser.h"

#include "http/headers.h"

namespace http {
namespace {

// Enough of the status line for its version, code and a CR after them.
constexpr std::size_t kStatusBytesKept = 16;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The three digits after the status line's first blank, or -1.
int statusCode(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos || line.size() - blank < 4) return -1;
  const std::string_view code = line.substr(blank + 1, 3);
  if (!isDigit(code[0]) || !isDigit(code[1]) || !isDigit(code[2])) return -1;
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

// A version, one blank and a code, and nothing after them.
bool endsAfterCode(std::string_view line) { return statusCode(line) >= 0 && line.size() == line.find(' ') + 4; }

}  // namespace

void HeadNormaliser::append(std::string& out, std::string_view bytes) {
  while (inHead_ && !bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view run = bytes.substr(0, lf);
    out.append(run);
    takeLineBytes(run);
    if (lf == std::string_view::npos) return;
    endLine(out);
    bytes.remove_prefix(lf + 1);
  }
  out.append(bytes);
}

void HeadNormaliser::takeLineBytes(std::string_view run) {
  if (run.empty()) return;
  lineLength_ += run.size();
  lastByte_ = run.back();
  if (firstLine_ && statusStart_.size() < kStatusBytesKept) {
    statusStart_.append(run.substr(0, kStatusBytesKept - statusStart_.size()));
  }
}

void HeadNormaliser::endLine(std::string& out) {
  const bool hasCr = lastByte_ == '\r';
  if (firstLine_ && lineLength_ == statusStart_.size()) {  // the whole line was kept
    std::string_view line = statusStart_;
    if (hasCr) line.remove_suffix(1);
    if (endsAfterCode(line)) out.insert(out.end() - (hasCr ? 1 : 0), ' ');
  }
  if (!hasCr) out += '\r';
  out += '\n';
  const bool blank = lineLength_ == (hasCr ? 1u : 0u);
  // A blank first line is no head at all: the parser refuses it.
  if (blank && !firstLine_) {
    const bool another = IsInterimStatus(statusCode(statusStart_));
    *this = HeadNormaliser();
    inHead_ = another;
    return;
  }
  firstLine_ = false;
  lineLength_ = 0;
  lastByte_ = '\0';
}

}  // namespace http
