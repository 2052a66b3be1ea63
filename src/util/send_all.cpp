#include "util/send_all.h"

#include <sys/socket.h>

#include <cerrno>

#include "util/system_error.h"

namespace util {

Error SendAll(int fd, std::string_view bytes, const std::string& address) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL: a peer that went away must give an error, not end the process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "write tcp " + address + ": " + SystemMessage(errno);
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace util
