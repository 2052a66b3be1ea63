#include "display/labels.h"

#include <string_view>

#include "host/terminal.h"
#include "model/phases.h"
#include "model/text_case.h"
#include "util/visible_text.h"

namespace util {
namespace {

// The colour follows the service's word (in any letter case); the text shown is the
// user's word, with the two rolling-back states spelt out.
std::string coloredStatus(std::string_view status) {
  const std::string lowered = model::LowerText(status);
  if (lowered == "failed") return terminal::CrashedColor("failed");
  if (lowered == "aborting") return terminal::CrashedColor("rolling back");
  if (lowered == "paused") return terminal::WarningColor("paused");
  if (lowered == "aborted") return terminal::WarningColor("rolled back");
  return VisibleOneLine(lowered);
}

// Both records of a deployment carry the back end that their groups run on.
template <typename GroupRecord, typename DeploymentRecord>
std::string groupLabel(const GroupRecord& group, const DeploymentRecord& deployment) {
  return terminal::EntityNameColor(VisibleOneLine(group.Label)) + " " + BackendTypeLabel(deployment.Backends);
}

std::string sizeText(std::int32_t currentSize) { return "(" + std::to_string(currentSize) + ")"; }

}  // namespace

std::string ColoredDeploymentStatus(const model::Deployment& deployment) { return coloredStatus(deployment.Status); }

std::string ColoredDeploySummaryStatus(const model::DeploySummary& deployment) {
  return coloredStatus(deployment.Status);
}

std::string PhaseLabel(const model::DeploySummary& ds) {
  // Only a deployment under way has a phase worth showing; the service's word is
  // compared as sent, so a lower-case "paused" shows no phase.
  if (ds.Status == "IN_PROGRESS" || ds.Status == "PAUSED" || ds.Status == "ABORTING") {
    return PhaseTypeLabel(ds.CurrentPhase);
  }
  return "";
}

// A number outside 0..4 (service data) takes the model's own text for it, lower-cased,
// so every place that names a phase agrees.
std::string PhaseTypeLabel(model::Phase phase) { return model::LowerText(model::PhaseString(phase)); }

std::string BackendTypeLabel(const model::Backend& backend) { return VisibleOneLine(model::LowerText(backend.Type)); }

std::string DeploymentGroupLabel(const model::Group& group, const model::Deployment& deployment) {
  return groupLabel(group, deployment);
}

std::string DeploySummaryGroupLabel(const model::GroupSummary& group, const model::DeploySummary& deployment) {
  return groupLabel(group, deployment);
}

std::string SizeIndicator(const model::Group& group) { return sizeText(group.CurrentSize); }

std::string SummarySizeIndicator(const model::GroupSummary& group) { return sizeText(group.CurrentSize); }

}  // namespace util
