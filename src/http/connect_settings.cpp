/*
 * Switches keep-alive on for a socket, and ignores the result of each setsockopt.
 */
#include "http/connect_settings.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace http {

void KeepAlive(int fd) {
  const int on = 1;
  // One value serves as both the idle time and the probe interval.
  const int seconds = kKeepAliveSeconds;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &seconds, sizeof seconds);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &seconds, sizeof seconds);
}

}  // namespace http
