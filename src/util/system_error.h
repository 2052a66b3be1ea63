#pragma once
// The system's message for an errno value, in the lower-case form error texts use
// ("connection refused", "no such file or directory").
#include <string>

namespace util {

std::string SystemMessage(int error);

}  // namespace util
