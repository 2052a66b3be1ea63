#pragma once
// The catalogue files as single-member gzip streams, generated at build time
// (cmake/catalogues.cmake). Constant data: readable from any thread.
#include <span>

namespace resources {

extern const std::span<const unsigned char> _i18nMessagesEn_usJson;
extern const std::span<const unsigned char> _i18nMessagesFrJson;

}  // namespace resources
