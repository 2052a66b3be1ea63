#include "http/head_normaliser.h"

#include <algorithm>

#include "http/headers.h"
#include "util/ascii.h"

namespace http {
namespace {

// Enough of the status line for its version, code and a CR after them.
constexpr std::size_t kStatusBytesKept = 16;


// The three digits after the status line's first blank, or -1.
int statusCode(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos || line.size() - blank < 4) return -1;
  const std::string_view code = line.substr(blank + 1, 3);
  if (!util::IsAsciiDigit(code[0]) || !util::IsAsciiDigit(code[1]) || !util::IsAsciiDigit(code[2])) return -1;
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

// A version, one blank and a code, and nothing after them.
bool endsAfterCode(std::string_view line) { return statusCode(line) >= 0 && line.size() == line.find(' ') + 4; }

}  // namespace

void HeadNormaliser::append(std::string& out, std::string_view bytes) {
  while (inHead_ && !bytes.empty()) {
    if (passedHeadLimit()) {
      writeHeld(out);
      break;
    }
    const std::size_t before = bytes.size();
    switch (phase_) {
      case Phase::kStatusLine: takeStatusLine(out, bytes); break;
      case Phase::kFieldLine: takeFieldLine(out, bytes); break;
      case Phase::kLineEnded: takeLineEnded(out, bytes); break;
      case Phase::kFoldBlanks: takeFoldBlanks(out, bytes); break;
    }
    headBytes_ += before - bytes.size();
  }
  out.append(bytes);
}

void HeadNormaliser::takeStatusLine(std::string& out, std::string_view& bytes) {
  const std::size_t lf = bytes.find('\n');
  const std::string_view run = bytes.substr(0, lf);
  out.append(run);
  if (!run.empty()) {
    lineLength_ += run.size();
    lastByte_ = run.back();
    if (statusStart_.size() < kStatusBytesKept) statusStart_.append(run.substr(0, kStatusBytesKept - statusStart_.size()));
  }
  if (lf == std::string_view::npos) {
    bytes = {};
    return;
  }
  bytes.remove_prefix(lf + 1);
  const bool hasCr = lastByte_ == '\r';
  if (lineLength_ == statusStart_.size()) {  // the whole line was kept
    std::string_view line = statusStart_;
    if (hasCr) line.remove_suffix(1);
    if (endsAfterCode(line)) out.insert(out.end() - (hasCr ? 1 : 0), ' ');
  }
  if (!hasCr) out += '\r';
  out += '\n';
  // A blank first line is no head at all: the parser refuses it, whatever follows.
  phase_ = Phase::kFieldLine;
  lineLength_ = 0;
}

void HeadNormaliser::takeFieldLine(std::string& out, std::string_view& bytes) {
  while (!bytes.empty()) {
    const std::size_t special = bytes.find_first_of(" \t\r\n");
    if (special != 0) {
      const std::string_view run = bytes.substr(0, special);
      writeHeld(out);
      out.append(run);
      lineLength_ += run.size();
      bytes.remove_prefix(run.size());
      continue;
    }
    const char c = bytes.front();
    bytes.remove_prefix(1);
    if (c == '\n') {
      heldCr_ = false;  // a CR right before the LF is part of the line end
      if (lineLength_ == 0) return endHead(out);  // the blank line
      phase_ = Phase::kLineEnded;
      return;
    }
    if (heldCr_) writeHeld(out);  // a CR inside a line is the parser's to refuse
    if (c == '\r') {
      heldCr_ = true;
      continue;
    }
    ++lineLength_;
    heldBlanks_ += c;
    if (heldBlanks_.size() > kMaxHeaderBytes) writeHeld(out);
  }
}

void HeadNormaliser::takeLineEnded(std::string& out, std::string_view& bytes) {
  if (util::IsAsciiBlank(bytes.front())) {  // the field goes on: its line end and blanks are dropped
    heldBlanks_.clear();
    heldCr_ = false;
    phase_ = Phase::kFoldBlanks;
    return;
  }
  writeHeld(out);
  out += "\r\n";
  phase_ = Phase::kFieldLine;
  lineLength_ = 0;
}

void HeadNormaliser::takeFoldBlanks(std::string& out, std::string_view& bytes) {
  const std::size_t blanks = std::min(bytes.find_first_not_of(" \t"), bytes.size());
  bytes.remove_prefix(blanks);
  if (bytes.empty()) return;
  // A line of blanks alone adds nothing to the value; one with more is joined to it.
  if (bytes.front() != '\r' && bytes.front() != '\n') out += ' ';
  phase_ = Phase::kFieldLine;
}

void HeadNormaliser::writeHeld(std::string& out) {
  out += heldBlanks_;
  if (heldCr_) out += '\r';
  heldBlanks_.clear();
  heldCr_ = false;
}

void HeadNormaliser::endHead(std::string& out) {
  heldBlanks_.clear();
  heldCr_ = false;
  out += "\r\n";
  const bool another = IsInterimStatus(statusCode(statusStart_));
  *this = HeadNormaliser();
  inHead_ = another;
}

}  // namespace http
