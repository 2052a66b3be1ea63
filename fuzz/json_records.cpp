// Service answers: one body decoded as each record the service can send, then printed
// the way the commands print it, with the clock pinned so runs repeat. Decoded as the
// service client decodes them, with the access token's hiding: whatever the answer
// spells the token with, no printed record and no error message shows it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmd/multi_cmd.h"
#include "cmd/render.h"
#include "cmd/token_hiding.h"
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

// The credentials start with a letter that ends no escape of the visible forms (\x1b,
// \a, \u202e) and hold nothing that separates printed values (blank, comma, colon):
// only an answer's own text can put them in the printed form.
constexpr std::string_view kCredentials = "ZmF1eC1qZXRvbi1mdXp6";
const std::string kToken = "bearer " + std::string(kCredentials);

// Keeps every line the commands would print.
class RecordingUi : public terminal::UI {
 public:
  std::string shown;

 protected:
  void writeLine(std::string_view line) override { shown.append(line).push_back('\n'); }
};

void expectHidden(std::string_view shown) {
  if (shown.find(kCredentials) != std::string_view::npos) {
    fuzz_support::Fail("a record decoded with the token's hiding never shows the token", shown);
  }
}

void printDeployment(const model::Deployment& deployment) {
  static const std::string endpoint = "https://quillmar.example.com";
  RecordingUi ui;
  quillmar::MultiCmd c;
  c.ui = &ui;
  c.serviceEndpoint = &endpoint;
  quillmar::DumpDeployment2(c, deployment);
  model::DeploymentStatus(deployment);
  expectHidden(ui.shown);
}

void printServiceInfo(const model::UpdateServerInfo& info) {
  static const std::string endpoint = "https://quillmar.example.com";
  RecordingUi ui;
  quillmar::MultiCmd c;
  c.ui = &ui;
  c.serviceEndpoint = &endpoint;
  quillmar::RenderServiceInfo(c, info);
  expectHidden(ui.shown);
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
  static const quillmar::TokenHiding hiding(kToken);
  const json::TextFilter* shownTexts = hiding.decoderFilter();

  model::Deployment deployment;
  if (!model::DecodeJson(body, deployment, shownTexts)) printDeployment(deployment);

  model::DeploySummary summary;
  model::DecodeJson(body, summary, shownTexts);
  summaryCells(summary);

  model::UpdateServerInfo info;
  if (!model::DecodeJson(body, info, shownTexts)) printServiceInfo(info);

  model::UpdateServerError error;
  if (!model::DecodeJson(body, error, shownTexts)) expectHidden(error.Message);
  return 0;
}
