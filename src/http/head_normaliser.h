#pragma once
// An answer's head in the strict form Boost.Beast's parser takes. The usual client also
// reads heads whose lines end in a bare LF, and a status line without a reason phrase
// ("HTTP/1.1 200"); Beast refuses both. Bytes are rewritten as they arrive, up to the
// blank line that ends the final answer's head (interim answers' heads included): the
// body is never looked at.
#include <cstddef>
#include <string>
#include <string_view>

namespace http {

class HeadNormaliser {
 public:
  // Appends `bytes` to `out`. While in a head, every line end becomes CRLF, and a status
  // line that ends right after its code gets the blank that would come before a reason.
  // `out` must still end with the current line as this appended it.
  void append(std::string& out, std::string_view bytes);

 private:
  void takeLineBytes(std::string_view run);
  void endLine(std::string& out);

  bool inHead_ = true;
  bool firstLine_ = true;
  std::size_t lineLength_ = 0;  // the current line's bytes so far
  char lastByte_ = '\0';        // the current line's last byte so far
  std::string statusStart_;     // the status line's first bytes, enough to tell its form
};

}  // namespace http
