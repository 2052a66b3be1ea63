#pragma once
// HTTP header lists as the client keeps them: ordered (name, value) pairs, one pair per
// value, names in canonical form once they come from the wire; and what a status says
// of the answer.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The canonical form of a header name: the first letter and every letter after a
// hyphen in upper case, the other letters in lower case ("content-type" ->
// "Content-Type"). A name holding a blank or a byte that may not appear in a header
// name is returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

// Whether an answer with `status` is an interim one, followed by the real answer.
bool IsInterimStatus(int status);

// The first value of `name` (compared in canonical form), or nullptr.
const std::string* FindHeader(const Headers& headers, std::string_view name);

// The headers without any pair named `name` (compared in canonical form).
Headers WithoutHeader(const Headers& headers, std::string_view name);

}  // namespace http
