#include "i18n/resources.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "i18n/embedded_catalogues.h"
#include "util/quote.h"

namespace resources {
namespace {

// Releases the inflater however decoding ends.
class Inflater {
 public:
  Inflater() { ok_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK; }  // +16: gzip wrapper only
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

// The member's length field (its last four bytes, modulo 2^32) sizes the output buffer,
// so an intact stream inflates into one allocation. A damaged field only costs a regrow;
// it is bounded so that it can never ask for an absurd allocation. The buffer keeps a
// little room past the end: the catalogue reader needs 16 spare bytes to parse the
// bytes in place (i18n/catalogue_file.cpp), and then need not copy them.
std::size_t outputSizeHint(std::span<const unsigned char> data) {
  constexpr std::size_t kMaxHint = 1u << 20;
  constexpr std::size_t kMinHint = 4096;
  constexpr std::size_t kSpare = 32;
  if (data.size() < 18) return kMinHint;
  const unsigned char* tail = data.data() + data.size() - 4;
  std::uint32_t length = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (static_cast<std::uint32_t>(tail[3]) << 24);
  return std::clamp<std::size_t>(std::size_t{length} + kSpare, kMinHint, kMaxHint);
}

std::string inflateMessage(const z_stream& stream, int status) {
  if (status == Z_MEM_ERROR) return "gzip: out of memory";
  if (stream.msg != nullptr) return std::string("gzip: ") + stream.msg;
  return "gzip: invalid stream (zlib status " + std::to_string(status) + ")";
}

util::Result<asset> toAsset(util::Result<std::string> bytes) {
  if (!bytes.ok()) return util::Result<asset>::failure(std::move(*bytes.err));
  return util::Result<asset>{asset{std::move(bytes.value)}, std::nullopt};
}

}  // namespace

util::Result<std::string> bindataRead(std::span<const unsigned char> data, std::string_view name) {
  auto fail = [&](const std::string& reason) {
    return util::Result<std::string>::failure("Read " + util::QuoteText(name) + ": " + reason);
  };
  if (data.size() > UINT_MAX) return fail("gzip: stream too large");

  Inflater inflater;
  if (!inflater.ok()) return fail("gzip: cannot start the decompressor");
  z_stream& stream = inflater.stream();
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());

  std::string out(outputSizeHint(data), '\0');
  std::size_t produced = 0;
  while (true) {
    if (produced == out.size()) out.resize(out.size() * 2);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, UINT_MAX));
    const uInt room = stream.avail_out;
    int status = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) {
      // The member's CRC-32 and length have been checked. Further bytes can only be
      // another member, as in any gzip file; anything else fails as a bad header.
      if (stream.avail_in == 0) break;
      if (inflateReset(&stream) != Z_OK) return fail(inflateMessage(stream, Z_STREAM_ERROR));
      continue;
    }
    if (status == Z_OK) continue;
    if (status == Z_BUF_ERROR && stream.avail_in == 0) return fail("unexpected EOF");
    // Z_BUF_ERROR with input left means the output was full: grow and go on.
    if (status != Z_BUF_ERROR || stream.avail_out != 0) return fail(inflateMessage(stream, status));
  }
  out.resize(produced);
  return util::Result<std::string>{std::move(out), std::nullopt};
}

util::Result<std::string> i18nMessagesEn_usJsonBytes() { return bindataRead(_i18nMessagesEn_usJson, kEnUsJsonPath); }
util::Result<asset> i18nMessagesEn_usJson() { return toAsset(i18nMessagesEn_usJsonBytes()); }

util::Result<std::string> i18nMessagesFrJsonBytes() { return bindataRead(_i18nMessagesFrJson, kFrJsonPath); }
util::Result<asset> i18nMessagesFrJson() { return toAsset(i18nMessagesFrJsonBytes()); }

util::Result<std::string> AssetIn(std::span<const BindataEntry> table, std::string_view name) {
  std::string cannonicalName(name);
  std::replace(cannonicalName.begin(), cannonicalName.end(), '\\', '/');
  auto entry =
      std::find_if(table.begin(), table.end(), [&](const BindataEntry& row) { return row.path == cannonicalName; });
  if (entry == table.end()) return util::Result<std::string>::failure("Asset " + std::string(name) + " not found");
  util::Result<asset> loaded = entry->loader();
  if (!loaded.ok()) {
    return util::Result<std::string>::failure("Asset " + std::string(name) + " can't read by error: " + *loaded.err);
  }
  return util::Result<std::string>{std::move(loaded.value.bytes), std::nullopt};
}

util::Result<std::string> Asset(std::string_view name) { return AssetIn(_bindata, name); }

}  // namespace resources
