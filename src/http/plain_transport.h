#pragma once
// Exchanges over a TCP connection of our own (plain_connection.h), for "http" URLs.
#include <memory>

#include "http/client.h"

namespace http {

std::unique_ptr<Transport> NewPlainTransport();

}  // namespace http
