// Build-time generator: compresses one file into a single gzip member and writes it
// as a C++ source defining `resources::<symbol>`, a span over the compressed bytes.
//
// Usage: embed_gzip <input file> <output .cpp> <symbol> <source path for the comment>
//
// zlib's own gzip header is used: no name, comment or extra field, and a zero time
// stamp, so the output depends only on the input.
//
// An input that is not valid UTF-8 is refused: the program parses its catalogues
// without checking their encoding again.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "json/utf8.h"

namespace {

bool readFile(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool gzipCompress(const std::string& input, std::vector<unsigned char>& output) {
  z_stream zs{};
  constexpr int kGzipWindowBits = 15 + 16;  // +16 asks zlib for a gzip wrapper
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  output.resize(deflateBound(&zs, static_cast<uLong>(input.size())));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  zs.avail_in = static_cast<uInt>(input.size());
  zs.next_out = output.data();
  zs.avail_out = static_cast<uInt>(output.size());
  int status = deflate(&zs, Z_FINISH);
  output.resize(zs.total_out);
  deflateEnd(&zs);
  return status == Z_STREAM_END;
}

std::string renderSource(const std::vector<unsigned char>& data, const std::string& symbol,
                         const std::string& sourcePath) {
  std::ostringstream out;
  out << "// Generated at build time from " << sourcePath << "; do not edit.\n"
      << "#include \"i18n/embedded_catalogues.h\"\n\n"
      << "namespace resources {\n"
      << "namespace {\n"
      << "constexpr unsigned char kCompressed[] = {";
  char hex[8];
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    std::snprintf(hex, sizeof hex, " 0x%02x,", data[i]);
    out << hex;
  }
  out << "\n};\n"
      << "}  // namespace\n\n"
      << "const std::span<const unsigned char> " << symbol << "{kCompressed};\n\n"
      << "}  // namespace resources\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: embed_gzip <input> <output.cpp> <symbol> <source path>\n";
    return 2;
  }
  std::string contents;
  if (!readFile(argv[1], contents)) {
    std::cerr << "embed_gzip: cannot read " << argv[1] << "\n";
    return 1;
  }
  if (!json::IsValidUtf8(contents)) {
    std::cerr << "embed_gzip: " << argv[1] << " is not valid UTF-8\n";
    return 1;
  }
  std::vector<unsigned char> compressed;
  if (!gzipCompress(contents, compressed)) {
    std::cerr << "embed_gzip: compression failed for " << argv[1] << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << renderSource(compressed, argv[3], argv[4]);
  out.close();
  if (!out) {
    std::cerr << "embed_gzip: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
