// Service answers: one body decoded as each record the service can send, then printed
// the way the commands print it, with the clock pinned so runs repeat. Records are
// decoded as received and the access token is the process's, as the dispatcher makes
// it; each input is checked under two tokens, one of mixed case and its lower-case
// form. Whatever the answer spells the token with, in whatever letter case (a status or
// back-end type is shown lower-cased), no printed record, no error message and no
// quoted or traced body shows it in any case, and those bodies, read back as JSON,
// spell it in none of their strings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/multi_cmd.h"
#include "cmd/render.h"
#include "display/labels.h"
#include "display/time_texts.h"
#include "fuzz_support.h"
#include "json_strings.h"
#include "model/codec.h"
#include "model/phases.h"
#include "model/records.h"
#include "model/time_left.h"
#include "util/ascii.h"
#include "util/clock.h"
#include "util/token_hiding.h"
#include "util/visible_text.h"

namespace {

// 2024-03-01T12:00:00Z: inside the span the fixtures' phase times use.
constexpr util::UnixNanos kPinnedNow = 1709294400LL * 1000000000LL;

// The credentials hold nothing that separates printed values (blank, comma, colon): only
// an answer's own text can put them in the printed form.
constexpr std::string_view kCredentialsOfEachRun[] = {"ZmF1eC1qZXRvbi1mdXp6", "zmf1ec1qzxrvbi1mdxp6"};

// Keeps every line the commands would print.
class RecordingUi : public terminal::UI {
 public:
  std::string shown;

 protected:
  void writeLine(std::string_view line) override { shown.append(line).push_back('\n'); }
};

// The lines `print` makes through a plug-in object, as a terminal would get them.
template <typename Print>
std::string printed(Print print) {
  static const std::string endpoint = "https://quillmar.example.com";
  RecordingUi ui;
  quillmar::MultiCmd c;
  c.ui = &ui;
  c.serviceEndpoint = &endpoint;
  print(c);
  return ui.shown;
}

class Checks {
 public:
  explicit Checks(std::string_view credentials) : credentials_(util::AsciiLowerText(credentials)) {}

  void expectHidden(std::string_view shown) const {
    if (util::AsciiLowerText(shown).find(credentials_) != std::string::npos) {
      fuzz_support::Fail("no printed record, message or body shows the token in any case", shown);
    }
  }

  // A raw body as shown: quoted in an error or dumped in the trace on standard output (its
  // visible form), or written to a trace file (raw, the token hidden).
  void expectHiddenInRawBody(std::string_view body) const {
    std::string inFile(body);
    util::HideAccessToken(inFile);
    for (const std::string& shown : {util::VisibleFreeText(body), inFile}) {
      expectHidden(shown);
      if (fuzz_support::AnyJsonStringHolds(shown, credentials_, fuzz_support::LetterCase::kAny)) {
        fuzz_support::Fail("a body as shown spells the token in none of its JSON strings", shown);
      }
    }
  }

  void printDeployment(const model::Deployment& deployment) const {
    expectHidden(printed([&](quillmar::MultiCmd& c) { quillmar::DumpDeployment2(c, deployment); }));
    // check-status's "FAILED:" line.
    expectHidden(util::VisibleOneLine(model::DeploymentStatus(deployment)));
  }

  void printServiceInfo(const model::UpdateServerInfo& info) const {
    expectHidden(printed([&](quillmar::MultiCmd& c) { quillmar::RenderServiceInfo(c, info); }));
  }

  // The summary's cells of the list table that carry the service's texts.
  void summaryCells(const model::DeploySummary& summary) const {
    expectHidden(util::VisibleOneLine(summary.Label));
    expectHidden(util::VisibleOneLine(summary.Id));
    expectHidden(util::ColoredDeploySummaryStatus(summary));
    expectHidden(util::DeploySummaryGroupLabel(summary.GroupA, summary));
    util::PhaseLabel(summary);
    util::SummarySizeIndicator(summary.GroupB);
    util::GetTimeRemainingMessage2(summary);
    model::GetTimeRemaining(summary);
  }

 private:
  std::string credentials_;  // its letters in lower case
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool clockPinned = (util::SetNowForTesting([] { return kPinnedNow; }), true);
  (void)clockPinned;
  fuzz_support::CapturedStreams streams;
  const std::string_view body = fuzz_support::AsText(data, size);

  model::Deployment deployment;
  const bool deploymentRead = !model::DecodeJson(body, deployment);
  // A summary only ever comes as a member of the list answer.
  std::vector<model::DeploySummary> summaries;
  model::DecodeSummaryList("{\"d\":" + std::string(body) + "}", summaries);
  model::UpdateServerInfo info;
  const bool infoRead = !model::DecodeJson(body, info);
  model::UpdateServerError error;
  const util::Error errorRecordFault = model::DecodeJson(body, error);

  for (const std::string_view credentials : kCredentialsOfEachRun) {
    util::SetAccessTokenToHide("bearer " + std::string(credentials));
    const Checks checks(credentials);
    if (deploymentRead) checks.printDeployment(deployment);
    for (const model::DeploySummary& summary : summaries) checks.summaryCells(summary);
    if (infoRead) checks.printServiceInfo(info);
    if (errorRecordFault) {
      // The decoder's message, as "Error umarshalling response body:" shows it.
      checks.expectHidden(util::VisibleFreeText(*errorRecordFault));
    } else {
      checks.expectHidden(util::VisibleFreeText(error.Message));
    }
    checks.expectHiddenInRawBody(body);
  }
  return 0;
}
