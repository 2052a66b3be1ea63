#pragma once
// The host's RPC transport (Go's net/rpc over gob on TCP 127.0.0.1). Every call uses
// a connection of its own, so each starts fresh gob streams in both directions.
#include <functional>
#include <string>
#include <string_view>

#include "host/gob.h"
#include "util/result.h"

namespace rpc {

// An open TCP connection; closed when it goes out of scope.
class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Connects to 127.0.0.1:port. `port` must be a decimal TCP port; nothing else about
// the address can be chosen by the caller. Errors read like Go's, for example
// "dial tcp 127.0.0.1:4000: connect: connection refused".
util::Result<Socket> DialLocal(std::string_view port);

// Writes the argument value of a call (after the request header).
using ArgumentWriter = std::function<void(gob::Encoder&)>;

// Calls `serviceMethod` ("CliRpcCmd.Name"): sends the request header and the argument
// in one write, reads the response header and the reply, closes. A non-empty error in
// the response becomes the failure's text, unchanged.
util::Result<gob::Value> Call(std::string_view port, std::string_view serviceMethod, const ArgumentWriter& argument);

}  // namespace rpc
