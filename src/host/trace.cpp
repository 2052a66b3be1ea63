#include "host/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "i18n/translate.h"
#include "util/output.h"
#include "util/system_error.h"
#include "util/visible_text.h"

namespace trace {
namespace {

enum class Destination { Discard, Stdout, File };

std::mutex gTraceMutex;
Destination gDestination = Destination::Discard;
int gFileDescriptor = -1;

void closeFileLocked() {
  if (gFileDescriptor >= 0) ::close(gFileDescriptor);
  gFileDescriptor = -1;
}

}  // namespace

void NewLogger(const std::string& value) {
  std::lock_guard<std::mutex> lock(gTraceMutex);
  closeFileLocked();
  if (value.empty() || value == "false") {
    gDestination = Destination::Discard;
    return;
  }
  if (value == "true") {
    gDestination = Destination::Stdout;
    return;
  }
  std::error_code ec;
  std::filesystem::path path(value);
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    // Directories are created 0777 before the umask, as the host does.
  }
  int fd = ::open(value.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::string message = quillmar::myT("CF_TRACE ERROR CREATING LOG FILE {{.Path}}:\n{{.Err}}",
                                        {{"Path", value}, {"Err", "open " + value + ": " + util::SystemMessage(errno)}});
    gDestination = Destination::Stdout;
    util::WriteStdout(message + "\n");
    return;
  }
  gFileDescriptor = fd;
  gDestination = Destination::File;
}

void Printf(std::string_view entry, Origin origin) {
  std::lock_guard<std::mutex> lock(gTraceMutex);
  if (gDestination == Destination::Discard) return;
  std::string text(entry);
  if (!text.empty() && text.back() != '\n') text += '\n';
  switch (gDestination) {
    case Destination::Discard:
      return;
    case Destination::Stdout:
      util::WriteStdout(origin == Origin::Outside ? util::VisibleFreeText(text) : text);
      return;
    case Destination::File: {
      std::size_t written = 0;
      while (written < text.size()) {
        ssize_t n = ::write(gFileDescriptor, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
      }
      return;
    }
  }
}

bool Discarding() {
  std::lock_guard<std::mutex> lock(gTraceMutex);
  return gDestination == Destination::Discard;
}

void ResetForTesting() {
  std::lock_guard<std::mutex> lock(gTraceMutex);
  closeFileLocked();
  gDestination = Destination::Discard;
}

}  // namespace trace
