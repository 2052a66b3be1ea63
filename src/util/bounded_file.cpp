#include "util/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "util/system_error.h"
#include "util/visible_text.h"

namespace util {
namespace {

BoundedFile failed(BoundedFile::Outcome outcome, std::string_view operation, const std::string& path,
                   const std::string& reason) {
  return {outcome, {}, std::string(operation) + " " + VisibleOneLine(path) + ": " + reason};
}

BoundedFile notRegular(const std::string& path, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return failed(BoundedFile::Outcome::kNotRegular, "read", path, SystemMessage(EISDIR));
  return failed(BoundedFile::Outcome::kNotRegular, "open", path, "not a regular file");
}

}  // namespace

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = kKiB * 1024;
  if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes != 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

BoundedFile ReadBoundedFile(const std::string& path, std::size_t maxBytes) {
  using Outcome = BoundedFile::Outcome;
  // Looked at before it is opened: opening a device can have effects of its own.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    const int error = errno;
    return failed(error == ENOENT ? Outcome::kMissing : Outcome::kNotOpened, "open", path, SystemMessage(error));
  }
  if (!S_ISREG(info.st_mode)) return notRegular(path, info);

  // Not blocking: should a pipe take the file's place in between, the open still returns.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return failed(error == ENOENT ? Outcome::kMissing : Outcome::kNotOpened, "open", path, SystemMessage(error));
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (fstat(fd, &info) != 0) return failed(Outcome::kFailed, "stat", path, SystemMessage(errno));
  if (!S_ISREG(info.st_mode)) return notRegular(path, info);
  auto tooLarge = [&] { return failed(Outcome::kTooLarge, "read", path, "larger than " + SizeText(maxBytes)); };
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return tooLarge();

  std::string contents;
  contents.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(Outcome::kFailed, "read", path, SystemMessage(errno));
    if (n == 0) break;
    // The file may have grown since it was looked at, or (as many files of /proc) tell
    // no size at all.
    if (static_cast<std::size_t>(n) > maxBytes - contents.size()) return tooLarge();
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  return {Outcome::kRead, std::move(contents), std::nullopt};
}

}  // namespace util
