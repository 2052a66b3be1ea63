#pragma once
// Short texts of times and durations for users, and the typed phase durations.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/records.h"
#include "util/duration.h"
#include "util/result.h"

namespace util {

// 45s, 2m, 1.5h, 36h.
std::string FormatTimeRemaining(Duration timeRemaining);
// The list's time-left cell (may carry colour codes).
std::string GetTimeRemainingMessage2(const model::DeploySummary& deployment);
// Progress text of timed phase `phaseNum` in the printed record.
std::string PhaseStatusIndicator(model::Phase phaseNum, const model::Deployment& deployment);
// A duration text or a plain signed 32-bit integer of seconds; -1 and "Invalid duration %s"
// otherwise, the text in its visible form.
Result<std::int32_t> StringToSeconds(std::string_view durString);

}  // namespace util
