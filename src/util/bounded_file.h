#pragma once
// Reading a whole file that the user's environment names (the host's configuration, the
// trusted certificates): only a regular file is opened, so that a pipe cannot hang the
// run and a device is never touched, and only up to a size, so that a runaway, sparse
// or endless file (/dev/zero behind a link, /proc/self/pagemap) cannot exhaust memory.
// Failures are values; nothing here throws.
#include <cstddef>
#include <string>

#include "util/result.h"

namespace util {

struct BoundedFile {
  enum class Outcome {
    kRead,        // `contents` holds the whole file
    kMissing,     // no file of that name: another place may be tried
    kNotRegular,  // a directory, pipe, device or socket: nothing was opened
    kNotOpened,   // there, but could not be looked at or opened (no permission, say)
    kTooLarge,    // larger than the bound: nothing is kept
    kFailed,      // opened, but could not be read
  };
  Outcome outcome = Outcome::kFailed;
  std::string contents;
  // For every outcome but kRead: "open <path>: <reason>", "read <path>: <reason>" or
  // "read <path>: larger than <bound>", the path in its visible form (it is the user's).
  Error err;
};

// Reads the regular file at `path` (symbolic links followed) when it holds at most
// `maxBytes` bytes, also if it grows while it is read.
BoundedFile ReadBoundedFile(const std::string& path, std::size_t maxBytes);

// A size as error texts name it: "16 MiB", "64 KiB", "1000 bytes".
std::string SizeText(std::size_t bytes);

}  // namespace util
