#pragma once
// An answer's head in the strict form Boost.Beast's parser takes. Servers end head lines
// with a bare LF, leave the reason phrase out ("HTTP/1.1 200") and fold a field's value
// over several lines; Beast refuses the first two, and holds a folded value in a buffer
// of 4 KiB, refusing a longer one. So bytes are rewritten as they arrive, up to the
// blank line that ends the final answer's head (interim answers' heads included): every
// line end becomes CRLF, a status line that ends right after its code gets the blank
// that would come before a reason, and a folded field becomes one line, its pieces
// joined by one blank as Beast would join them. The body is never looked at.
#include <cstddef>
#include <string>
#include <string_view>

#include "http/framing_limits.h"

namespace http {

class HeadNormaliser {
 public:
  // Appends `bytes`, rewritten while in a head, to `out`. `out` must still end with
  // what this appended last.
  void append(std::string& out, std::string_view bytes);

  // Whether the current head has passed kMaxHeaderBytes as received. Folding drops
  // bytes, so the parser, which sees the head rewritten, cannot tell; from then on,
  // bytes are appended as they come.
  bool passedHeadLimit() const { return headBytes_ > kMaxHeaderBytes; }

 private:
  enum class Phase {
    kStatusLine,
    kFieldLine,   // a line after the status line: the bytes of a field, or the blank line
    kLineEnded,   // a field's line ended: the next byte tells whether the field goes on
    kFoldBlanks,  // the blanks that begin a folded field's next line
  };

  void takeStatusLine(std::string& out, std::string_view& bytes);
  void takeFieldLine(std::string& out, std::string_view& bytes);
  void takeLineEnded(std::string& out, std::string_view& bytes);
  void takeFoldBlanks(std::string& out, std::string_view& bytes);
  void writeHeld(std::string& out);
  void endHead(std::string& out);

  bool inHead_ = true;
  Phase phase_ = Phase::kStatusLine;
  std::size_t lineLength_ = 0;  // the current line's bytes so far (a final CR aside, after the status line)
  char lastByte_ = '\0';        // the status line's last byte so far
  std::string statusStart_;     // the status line's first bytes, enough to tell its form
  // The blanks (and a CR after them) that end a field's line so far: a fold drops them,
  // anything else writes them as they came.
  std::string heldBlanks_;
  bool heldCr_ = false;
  std::size_t headBytes_ = 0;  // of the current head, as received
};

}  // namespace http
