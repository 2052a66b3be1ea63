#pragma once
// HTTP/1.1 spoken directly over one TCP connection per exchange, for "http" URLs: no
// library has to be loaded, so a call to a plain endpoint costs only the call itself.
#include <memory>

#include "http/client.h"

namespace http {

std::unique_ptr<Transport> NewPlainTransport();

}  // namespace http
