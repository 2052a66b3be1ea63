// Service answers: one body decoded as each record the service can send, then printed
// the way the commands print it, with the clock pinned so runs repeat.
#include <cstddef>
#include <cstdint>

#include "cmd/multi_cmd.h"
#include "cmd/render.h"
#include "fuzz_support.h"
#include "model/codec.h"
#include "model/phases.h"
#include "model/records.h"
#include "model/time_left.h"
#include "util/clock.h"
#include "display/labels.h"
#include "display/time_texts.h"

namespace {

// 2024-03-01T12:00:00Z: inside the span the fixtures' phase times use.
constexpr util::UnixNanos kPinnedNow = 1709294400LL * 1000000000LL;

void printDeployment(const model::Deployment& deployment) {
  static fuzz_support::SilentUi ui;
  static const std::string endpoint = "https://quillmar.example.com";
  quillmar::MultiCmd c;
  c.ui = &ui;
  c.serviceEndpoint = &endpoint;
  quillmar::DumpDeployment2(c, deployment);
  model::DeploymentStatus(deployment);
}

void printServiceInfo(const model::UpdateServerInfo& info) {
  static fuzz_support::SilentUi ui;
  static const std::string endpoint = "https://quillmar.example.com";
  quillmar::MultiCmd c;
  c.ui = &ui;
  c.serviceEndpoint = &endpoint;
  quillmar::RenderServiceInfo(c, info);
}

// The summary's cells of the list table.
void summaryCells(const model::DeploySummary& summary) {
  util::ColoredDeploySummaryStatus(summary);
  util::PhaseLabel(summary);
  util::DeploySummaryGroupLabel(summary.GroupA, summary);
  util::SummarySizeIndicator(summary.GroupB);
  util::GetTimeRemainingMessage2(summary);
  model::GetTimeRemaining(summary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool clockPinned = (util::SetNowForTesting([] { return kPinnedNow; }), true);
  (void)clockPinned;
  fuzz_support::CapturedStreams streams;
  const std::string_view body = fuzz_support::AsText(data, size);

  model::Deployment deployment;
  if (!model::DecodeJson(body, deployment)) printDeployment(deployment);

  model::DeploySummary summary;
  model::DecodeJson(body, summary);
  summaryCells(summary);

  model::UpdateServerInfo info;
  if (!model::DecodeJson(body, info)) printServiceInfo(info);

  model::UpdateServerError error;
  model::DecodeJson(body, error);
  return 0;
}
