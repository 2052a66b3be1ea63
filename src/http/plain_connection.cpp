/*
 * Opens TCP connections for URLs and wraps their sockets as Connections. DialPlain resolves the
 * host with getaddrinfo, then tries each address with a non-blocking connect that finishConnect
 * waits out against one deadline shared by all of them. The socket is switched back to blocking
 * before PlainConnection takes it. Socket owns the descriptor and closes it when destroyed, so
 * each address that fails is closed as the loop moves on. PlainConnection reads with recv and
 * writes through util::SendAll, naming errors by "host:port".
 */
#include "http/plain_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

#include "http/connect_settings.h"
#include "util/send_all.h"
#include "util/system_error.h"

namespace http {
namespace {

class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Swapping instead of closing first means the descriptor this held is closed when `other` is
  // destroyed.
  Socket& operator=(Socket&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits for a non-blocking connect() to finish; returns 0 or the error number.
int finishConnect(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // One deadline covers every address, so a later address gets only the time the earlier ones
    // left.
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd waiting{fd, POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t length = sizeof error;
    // poll reports a socket writable whether the connect succeeded or failed; SO_ERROR tells
    // which, with 0 meaning connected.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return errno;
    return error;
  }
}

class PlainConnection final : public Connection {
 public:
  PlainConnection(Socket socket, std::string address) : socket_(std::move(socket)), address_(std::move(address)) {}

  util::Result<std::size_t> Read(char* data, std::size_t size) override {
    for (;;) {
      // A return of 0 means the peer closed the stream, and is passed on as a read of 0 bytes.
      const ssize_t n = ::recv(socket_.fd(), data, size, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return util::Result<std::size_t>::failure("read tcp " + address_ + ": " + util::SystemMessage(errno));
      return {static_cast<std::size_t>(n), std::nullopt};
    }
  }

  util::Error WriteAll(std::string_view bytes) override { return util::SendAll(socket_.fd(), bytes, address_); }

 private:
  Socket socket_;
  std::string address_;  // as the errors name it: "host:port"
};

}  // namespace

util::Result<std::unique_ptr<Connection>> DialPlain(const Url& url) {
  using Outcome = util::Result<std::unique_ptr<Connection>>;
  const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  const std::string address = url.port.empty() ? url.host + ":80" : url.hostPort();
  std::string host = url.host;
  // getaddrinfo wants an IPv6 literal without brackets: "[::1]" becomes "::1", while `address`
  // keeps the brackets for errors.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string port = url.port.empty() ? "80" : url.port;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (lookup != 0) {
    const std::string reason = lookup == EAI_SYSTEM ? util::SystemMessage(errno) : ::gai_strerror(lookup);
    return Outcome::failure("dial tcp: lookup " + host + ": " + reason);
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);

  // The error reported when no address produced one of its own.
  int lastError = ECONNREFUSED;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    Socket socket(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
    if (socket.fd() < 0) {
      lastError = errno;
      continue;
    }
    int error = 0;
    if (::connect(socket.fd(), a->ai_addr, a->ai_addrlen) < 0) {
      error = (errno == EINPROGRESS || errno == EINTR) ? finishConnect(socket.fd(), deadline) : errno;
    }
    if (error != 0) {
      lastError = error;
      // A timeout ends the search, since the deadline shared by all the remaining addresses has
      // passed.
      if (error == ETIMEDOUT) break;
      continue;
    }
    const int flags = ::fcntl(socket.fd(), F_GETFL);
    // Reads and writes then block; non-blocking mode only served to bound the connect by the
    // deadline.
    if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
      lastError = errno;
      continue;
    }
    KeepAlive(socket.fd());
    return {std::make_unique<PlainConnection>(std::move(socket), address), std::nullopt};
  }
  // ETIMEDOUT, whether from finishConnect or from connect itself, is reported as "i/o timeout".
  const std::string reason = lastError == ETIMEDOUT ? "i/o timeout" : "connect: " + util::SystemMessage(lastError);
  return Outcome::failure("dial tcp " + address + ": " + reason);
}

}  // namespace http
