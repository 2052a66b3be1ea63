#pragma once
// The background re-read shared by the two checking commands: a poller thread that
// re-reads the deployment after a fixed pause, again and again, and hands one text to
// the command when the wanted state is seen; and the command's bounded wait for it.
#include <functional>
#include <optional>
#include <string>

#include "model/records.h"
#include "util/duration.h"
#include "util/result.h"

namespace quillmar {

// The pause before every re-read: ten seconds. Only tests change it.
util::Duration PollInterval();
// Sets the pause; zero or less restores ten seconds.
void SetPollIntervalForTesting(util::Duration interval);

// What a poller does after each pause.
struct PollSteps {
  // Re-reads the deployment.
  std::function<util::Result<model::Deployment>()> read;
  // Reports a failed re-read; it is expected to end the process.
  std::function<void(const std::string& err)> readFailed;
  // Reports a fresh record; true once it shows the wanted state.
  std::function<bool(const model::Deployment& fresh)> refreshed;
  // The text handed to the waiting command when the wanted state is seen.
  std::string reachedText;
};

// Starts a poller on its own thread and only then arms the deadline, `wait` from now.
// Gives the poller's text when it comes first, or nothing once the deadline has passed
// (at once for a wait of zero or less); when both are ready together either may win.
// On giving up, the poller is told to stop: it reads no more and drops its hand-off,
// so it never holds up the end of the process. Fails only when no thread can be started.
util::Result<std::optional<std::string>> WaitForPoller(util::Duration wait, PollSteps steps);

// Blocks until every poller started so far has ended (tests).
void WaitForPollersToEndForTesting();

}  // namespace quillmar
