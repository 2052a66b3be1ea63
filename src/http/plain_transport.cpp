#include "http/plain_transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "http/response_reader.h"
#include "http/wire_headers.h"
#include "util/send_all.h"
#include "util/system_error.h"

namespace http {
namespace {

// Name lookup and the TCP connection together, as for the TLS transport.
constexpr auto kConnectTimeout = std::chrono::seconds(60);
constexpr int kKeepAliveSeconds = 30;

class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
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
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd waiting{fd, POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return errno;
    return error;
  }
}

void keepAlive(int fd) {
  const int on = 1;
  const int seconds = kKeepAliveSeconds;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &seconds, sizeof seconds);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &seconds, sizeof seconds);
}

// Connects to the URL's host and port (80 by default), trying each address in turn.
util::Result<Socket> dial(const Url& url, const std::string& address) {
  using Outcome = util::Result<Socket>;
  const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  std::string host = url.host;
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
      if (error == ETIMEDOUT) break;
      continue;
    }
    const int flags = ::fcntl(socket.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
      lastError = errno;
      continue;
    }
    keepAlive(socket.fd());
    return {std::move(socket), std::nullopt};
  }
  const std::string reason = lastError == ETIMEDOUT ? "i/o timeout" : "connect: " + util::SystemMessage(lastError);
  return Outcome::failure("dial tcp " + address + ": " + reason);
}

class SocketStream : public ByteStream {
 public:
  SocketStream(int fd, const std::string& address) : fd_(fd), address_(address) {}
  util::Result<std::size_t> Read(char* data, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::recv(fd_, data, size, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return util::Result<std::size_t>::failure("read tcp " + address_ + ": " + util::SystemMessage(errno));
      return {static_cast<std::size_t>(n), std::nullopt};
    }
  }

 private:
  int fd_;
  const std::string& address_;
};

class PlainTransport final : public Transport {
 public:
  Headers wireHeaders(const Url& url, const Request& request) const override {
    return WireHeaderBlock(url, request);
  }

  util::Result<Response> roundTrip(const Url& url, const Request& request) override {
    const std::string address = url.port.empty() ? url.host + ":80" : url.hostPort();
    util::Result<Socket> socket = dial(url, address);
    if (socket.err) return util::Result<Response>::failure(*socket.err);

    std::string bytes = request.method + " " + url.requestTarget() + " HTTP/1.1\r\n";
    for (const auto& [name, value] : wireHeaders(url, request)) bytes += name + ": " + value + "\r\n";
    bytes += "\r\n";
    if (request.body) bytes += *request.body;
    if (util::Error err = util::SendAll(socket.value.fd(), bytes, address)) return util::Result<Response>::failure(*err);

    SocketStream stream(socket.value.fd(), address);
    return ReadResponse(stream, request.method);
  }
};

}  // namespace

std::unique_ptr<Transport> NewPlainTransport() { return std::make_unique<PlainTransport>(); }

}  // namespace http
