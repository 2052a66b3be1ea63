#pragma once
// Reading a whole file that the user's environment names (the host's configuration, the
// trusted certificates): only a regular file is opened, so that a pipe cannot hang the
// run and a device is never touched, and only up to a size, so that a runaway, sparse
// or endless file (/dev/zero behind a link, /proc/self/pagemap) cannot exhaust memory.
// Failures are values; nothing here throws.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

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
    kReadBefore,  // the same file was read under another name (see FilesRead): not again
  };
  Outcome outcome = Outcome::kFailed;
  std::string contents;
  // For every outcome but kRead and kReadBefore: "open <path>: <reason>", "read <path>:
  // <reason>" or "read <path>: larger than <bound>", the path in its visible form (it is
  // the user's).
  Error err;
};

// The files a run has read, by device and inode: a store that holds one file under
// several names (links) has it read once.
using FilesRead = std::set<std::pair<std::uint64_t, std::uint64_t>>;

// Reads the regular file at `path` (symbolic links followed) when it holds at most
// `maxBytes` bytes: the size it has when opened, or what it holds to its end when it
// tells no size (as many files of /proc). With `filesRead`, a file in it is not read
// again, and one that is read is added to it.
BoundedFile ReadBoundedFile(const std::string& path, std::size_t maxBytes, FilesRead* filesRead = nullptr);

// A size as error texts name it: "16 MiB", "64 KiB", "1000 bytes".
std::string SizeText(std::size_t bytes);

}  // namespace util
