#include "util/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

BoundedFile ReadBoundedFile(const std::string& path, std::size_t maxBytes, FilesRead* filesRead) {
  using Outcome = BoundedFile::Outcome;
  // Looked at before it is opened: opening a device can have effects of its own.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    const int error = errno;
    return failed(error == ENOENT ? Outcome::kMissing : Outcome::kNotOpened, "open", path, SystemMessage(error));
  }
  if (!S_ISREG(info.st_mode)) return notRegular(path, info);
  const auto identity = std::make_pair(static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino));
  if (filesRead != nullptr && filesRead->count(identity) != 0) return {Outcome::kReadBefore, {}, std::nullopt};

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

  // The size it tells is what is read: a read more to find the end would cost as much
  // again for a store of many small files.
  const std::size_t told = static_cast<std::size_t>(info.st_size);
  std::string contents;
  contents.reserve(told);
  char buffer[65536];
  while (told == 0 || contents.size() < told) {
    const std::size_t wanted = told == 0 ? sizeof buffer : std::min(sizeof buffer, told - contents.size());
    const ssize_t n = read(fd, buffer, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(Outcome::kFailed, "read", path, SystemMessage(errno));
    if (n == 0) break;
    // A file that tells no size may hold anything.
    if (static_cast<std::size_t>(n) > maxBytes - contents.size()) return tooLarge();
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  if (filesRead != nullptr) filesRead->insert(identity);
  return {Outcome::kRead, std::move(contents), std::nullopt};
}

}  // namespace util
