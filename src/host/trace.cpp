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
#include "util/token_hiding.h"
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

// The trace holds request and answer bodies: folders made for it are the user's alone.
// Folders that exist are left as they are; a folder that cannot be made shows up as
// the open's failure.
void createPrivateDirectories(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    ::mkdir(partial.c_str(), 0700);
  }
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
  const std::filesystem::path path(value);
  if (path.has_parent_path()) createPrivateDirectories(path.parent_path());
  // Private like the file the host makes; an existing file keeps its mode.
  int fd = ::open(value.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    // The path is the user's text: shown so that it cannot drive the terminal.
    const std::string shownPath = util::VisibleOneLine(value);
    const std::string message =
        quillmar::myT("CF_TRACE ERROR CREATING LOG FILE {{.Path}}:\n{{.Err}}",
                      {{"Path", shownPath}, {"Err", "open " + shownPath + ": " + util::SystemMessage(errno)}});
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
    case Destination::File:
      // Every byte as it came, but the access token, however the entry spells it.
      if (origin == Origin::Outside) util::HideAccessToken(text);
      // A trace that cannot be written is not the command's failure: the run goes on.
      util::WriteFully(gFileDescriptor, text);
      return;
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
