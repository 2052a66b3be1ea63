#pragma once
// How a connection to the service is made, the same over plain http and https: how long
// it may take to be made, and how an idle one is kept from being dropped unseen.
#include <chrono>

namespace http {

// Name lookup, the TCP connection and, for https, the TLS handshake together. Nothing
// bounds the exchange after that: the command's own time-out does.
inline constexpr std::chrono::seconds kConnectTimeout{60};

// TCP keep-alive on the connection: the first probe after this long idle, and the
// next ones this far apart, so that a peer that vanished is noticed.
inline constexpr int kKeepAliveSeconds = 30;

// Switches keep-alive on for the connected socket `fd`, with the period above. A system
// that refuses it leaves the connection as it is.
void KeepAlive(int fd);

}  // namespace http
