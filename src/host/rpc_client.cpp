#include "host/rpc_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "util/send_all.h"
#include "util/system_error.h"

namespace rpc {
namespace {

// The port's number when it is a decimal TCP port; read here, where it is checked,
// so that nothing converting it later can fail.
std::optional<std::uint16_t> portNumber(std::string_view port) {
  if (port.empty() || port.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Completes a connect() that a signal interrupted; returns 0 or the error number.
int finishInterruptedConnect(int fd) {
  pollfd waiting{fd, POLLOUT, 0};
  while (::poll(&waiting, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return errno;
  return error;
}

// Reads the reply stream straight from the socket.
class SocketSource : public gob::ByteSource {
 public:
  SocketSource(int fd, std::string address) : fd_(fd), address_(std::move(address)) {}

  util::Error ReadFull(char* data, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::recv(fd_, data + done, size - done, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return "read tcp " + address_ + ": " + util::SystemMessage(errno);
      if (n == 0) return done == 0 ? "EOF" : "unexpected EOF";
      done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
  }

 private:
  int fd_;
  std::string address_;
};

}  // namespace

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

util::Result<Socket> DialLocal(std::string_view port) {
  const std::string address = "127.0.0.1:" + std::string(port);
  const std::optional<std::uint16_t> number = portNumber(port);
  if (!number) return util::Result<Socket>::failure("dial tcp: address " + address + ": invalid port");

  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return util::Result<Socket>::failure("dial tcp " + address + ": socket: " + util::SystemMessage(errno));
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(*number);
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int error = 0;
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) < 0) {
    error = errno == EINTR ? finishInterruptedConnect(socket.fd()) : errno;
  }
  if (error != 0) return util::Result<Socket>::failure("dial tcp " + address + ": connect: " + util::SystemMessage(error));
  return {std::move(socket), std::nullopt};
}

util::Result<gob::Value> Call(std::string_view port, std::string_view serviceMethod, const ArgumentWriter& argument) {
  using Outcome = util::Result<gob::Value>;
  util::Result<Socket> connection = DialLocal(port);
  if (connection.err) return Outcome::failure(*connection.err);
  const std::string address = "127.0.0.1:" + std::string(port);

  // net/rpc sequence numbers count calls per connection: always the first here.
  constexpr std::uint64_t kSeq = 0;
  gob::Encoder encoder;
  encoder.EncodeRequestHeader(serviceMethod, kSeq);
  argument(encoder);
  if (util::Error err = util::SendAll(connection.value.fd(), encoder.Bytes(), address)) return Outcome::failure(*err);

  SocketSource source(connection.value.fd(), address);
  gob::Decoder decoder(source);
  // A host that closes before answering leaves the call cut short.
  auto cutShort = [](const std::string& err) { return err == "EOF" ? std::string("unexpected EOF") : err; };
  util::Result<gob::Value> header = decoder.Decode();
  if (header.err) return Outcome::failure(cutShort(*header.err));
  if (header.value.kind != gob::Value::Kind::Struct) return Outcome::failure("rpc: response header is not a struct");
  const gob::Value* seq = header.value.Find("Seq");
  if (seq != nullptr && seq->unsignedInteger != kSeq) return Outcome::failure("rpc: response to an unknown request");

  util::Result<gob::Value> reply = decoder.Decode();
  const gob::Value* error = header.value.Find("Error");
  if (error != nullptr && !error->Text().empty()) {
    // The reply is then only a placeholder; it has been read and is dropped.
    return Outcome::failure(std::string(error->Text()));
  }
  if (reply.err) return Outcome::failure(cutShort(*reply.err));
  return reply;
}

}  // namespace rpc
