// The time left in a deployment's current phase, for the list's time cell.
#include "model/time_left.h"

#include <string>

#include "model/phases.h"

namespace model {

util::Result<PhaseSummary> GetCurrentPhaseSummary(const DeploySummary& summary) {
  // Found by its id, wherever the entry stands in the list.
  for (const PhaseSummary& phase : summary.Phases) {
    if (phase.Id == summary.CurrentPhase) return {phase, std::nullopt};
  }
  return util::Result<PhaseSummary>::failure("Could not get phase summary with phase (" +
                                             PhaseString(summary.CurrentPhase) + ")");
}

util::Result<util::Duration> GetTimeRemaining(const DeploySummary& summary) {
  util::Result<PhaseSummary> current = GetCurrentPhaseSummary(summary);
  if (current.err) return util::Result<util::Duration>::failure(*current.err, 0);
  const PhaseSummary& phase = current.value;

  util::Result<Instant> start = ParseTimeText(phase.StartTime);
  if (start.err) {
    return util::Result<util::Duration>::failure(
        "Error in GetTimeRemaining parsing current phase summary (" + PhaseString(phase.Id) + ") for deployment (" +
            summary.Id + ") with startime value of (" + phase.StartTime + "): " + *start.err,
        0);
  }
  const Instant expectedEnd = Add(start.value, static_cast<util::Duration>(phase.DesiredDuration) * util::Second);
  return {Sub(expectedEnd, InstantFromUnixNanos(util::Now())), std::nullopt};
}

}  // namespace model
