#pragma once
// The catalogue files carried inside the program, gzip-compressed, and handed out
// decompressed by path. Nothing is cached: every lookup inflates again and returns
// bytes of its own. Everything here is read-only data, safe from any thread.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"

namespace resources {

// What a loader produces: `bytes` is the decompressed content, owned by the caller.
struct asset {
  std::string bytes;
};

using Loader = util::Result<asset> (*)();

// One row of the asset table: a path ("/" between parts, no leading "/") and its loader.
struct BindataEntry {
  std::string_view path;
  Loader loader;
};

// The decompressed bytes of the asset at `name`; "\" in `name` is read as "/".
// Errors: "Asset <name> not found", "Asset <name> can't read by error: <reason>".
util::Result<std::string> Asset(std::string_view name);

// The lookup of `Asset` over another table (the store's own is `_bindata`).
util::Result<std::string> AssetIn(std::span<const BindataEntry> table, std::string_view name);

// Inflates one gzip member, checking its CRC-32 and length. `name` only serves the
// error text "Read <name in Go quotes>: <reason>".
util::Result<std::string> bindataRead(std::span<const unsigned char> data, std::string_view name);

inline constexpr std::string_view kEnUsJsonPath = "i18n/messages/en_US.json";
inline constexpr std::string_view kFrJsonPath = "i18n/messages/fr.json";

// The loaders: each inflates its embedded catalogue (`...Bytes`) into a new asset.
util::Result<std::string> i18nMessagesEn_usJsonBytes();
util::Result<asset> i18nMessagesEn_usJson();
util::Result<std::string> i18nMessagesFrJsonBytes();
util::Result<asset> i18nMessagesFrJson();

// The table of embedded assets. Constant-initialised, so it is complete before any
// start-up code can look an asset up.
inline constexpr std::array<BindataEntry, 2> _bindata{{
    {kEnUsJsonPath, &i18nMessagesEn_usJson},
    {kFrJsonPath, &i18nMessagesFrJson},
}};

}  // namespace resources
