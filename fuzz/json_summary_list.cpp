// The list answer: an object of summaries, each then turned into the list's cells.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "model/codec.h"
#include "model/records.h"
#include "model/time_left.h"
#include "util/clock.h"
#include "display/labels.h"
#include "display/time_texts.h"

namespace {
// The fixed now makes the time-left cells give the same result on every run of an input.
constexpr util::UnixNanos kPinnedNow = 1709294400LL * 1000000000LL;  // 2024-03-01T12:00:00Z
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A function-local static is initialised once per process, so the clock is pinned before the
  // first input and never again.
  static const bool clockPinned = (util::SetNowForTesting([] { return kPinnedNow; }), true);
  (void)clockPinned;
  std::vector<model::DeploySummary> summaries;
  // A decode error is ignored; the cells are built for whatever summaries the vector holds
  // afterwards.
  model::DecodeSummaryList(fuzz_support::AsText(data, size), summaries);
  for (const model::DeploySummary& summary : summaries) {
    util::ColoredDeploySummaryStatus(summary);
    util::PhaseLabel(summary);
    util::DeploySummaryGroupLabel(summary.GroupA, summary);
    util::SummarySizeIndicator(summary.GroupA);
    util::GetTimeRemainingMessage2(summary);
    model::GetTimeRemaining(summary);
  }
  return 0;
}
