#pragma once
// Writing a whole request to a connected socket, for both peers the program talks to
// over TCP (the host and a plain-http service).
#include <string>
#include <string_view>

#include "util/result.h"

namespace util {

// Sends every byte of `bytes` on the socket `fd`, going on after interruptions. The
// error reads "write tcp <address>: <reason>".
Error SendAll(int fd, std::string_view bytes, const std::string& address);

}  // namespace util
