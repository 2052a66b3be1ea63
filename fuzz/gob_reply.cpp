// What a host sends back on an RPC connection: type definitions and values, decoded
// one after another until the stream ends or breaks, within the real decoder limits
// and again within small ones, so that every bound is reached by inputs of a few
// bytes too (the stream's 16 MiB cannot be reached otherwise).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/gob.h"

namespace {

void decodeStream(std::string_view bytes, const gob::Limits& limits) {
  gob::StringSource source{std::string(bytes)};
  gob::Decoder decoder(source, limits);
  // A reply is a header and a value; a few more cover streams that define types late.
  for (int i = 0; i < 8; ++i) {
    util::Result<gob::Value> value = decoder.Decode();
    if (value.err) break;
    // What the RPC client reads of a reply header and of an answer.
    if (const gob::Value* seq = value.value.Find("Seq")) (void)seq->unsignedInteger;
    if (const gob::Value* error = value.value.Find("Error")) (void)error->Text();
    if (const gob::Value* fields = value.value.Find("OrganizationFields")) (void)fields->Find("Name");
  }
}

gob::Limits smallLimits() {
  gob::Limits limits;
  limits.maxMessageBytes = 512;
  limits.maxStreamBytes = 2048;
  limits.maxDefinitions = 8;
  limits.maxDefinitionFields = 32;
  limits.maxDepth = 4;
  limits.maxNodesPerValue = 64;
  return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz_support::AsText(data, size);
  decodeStream(bytes, gob::Limits{});
  static const gob::Limits small = smallLimits();
  decodeStream(bytes, small);
  return 0;
}
