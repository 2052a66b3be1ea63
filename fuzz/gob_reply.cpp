// What a host sends back on an RPC connection: type definitions and values, decoded
// one after another until the stream ends or breaks, within the real decoder limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/gob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gob::StringSource source(std::string(fuzz_support::AsText(data, size)));
  gob::Decoder decoder(source);
  // A reply is a header and a value; a few more cover streams that define types late.
  for (int i = 0; i < 8; ++i) {
    util::Result<gob::Value> value = decoder.Decode();
    if (value.err) break;
    // What the RPC client reads of a reply header and of an answer.
    if (const gob::Value* seq = value.value.Find("Seq")) (void)seq->unsignedInteger;
    if (const gob::Value* error = value.value.Find("Error")) (void)error->Text();
    if (const gob::Value* fields = value.value.Find("OrganizationFields")) (void)fields->Find("Name");
  }
  return 0;
}
