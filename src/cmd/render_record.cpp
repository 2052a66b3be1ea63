// The printed forms of a deployment record and of the service information. Every line
// goes through a format with the record's texts as values, so a "%" in a label, a route
// or a message is printed as it stands; the texts are made visible first, so none of
// them can steer the terminal.
#include <string>
#include <string_view>

#include "cmd/render.h"
#include "i18n/translate.h"
#include "display/labels.h"
#include "display/time_texts.h"
#include "util/redacted_url.h"
#include "util/strings.h"
#include "util/visible_text.h"

namespace quillmar {

// Labels and fixed values are deliberately not translated: the record reads the same
// in every locale.
void DumpDeployment2(MultiCmd& c, const model::Deployment& deployment) {
  terminal::UI& ui = *c.ui;
  auto say = [&](std::string_view label, const std::string& value) { ui.Sayf("%s %s", {c.HeaderColor(label), value}); };

  say("label:", util::VisibleOneLine(deployment.Label));
  if (!deployment.Description.empty()) say("description:", util::VisibleFreeText(deployment.Description));
  say("space:", util::VisibleOneLine(deployment.Space));
  say("routes:", util::VisibleOneLine(util::Join(deployment.Routes, ",")));
  say("phase:", util::PhaseTypeLabel(deployment.CurrentPhase));
  ui.Sayf("%s %s %s", {c.HeaderColor("start group:"), util::DeploymentGroupLabel(deployment.GroupA, deployment),
                       util::SizeIndicator(deployment.GroupA)});
  ui.Sayf("%s %s %s", {c.HeaderColor("successor group:"), util::DeploymentGroupLabel(deployment.GroupB, deployment),
                       util::SizeIndicator(deployment.GroupB)});
  // The service scales red/black when no algorithm was chosen.
  say("algorithm:", deployment.Algorithm.empty() ? std::string("rb") : util::VisibleOneLine(deployment.Algorithm));
  say("deployment id:", util::VisibleOneLine(deployment.Id));
  if (!deployment.AutoTransition) say("transition type:", "manual");
  for (model::Phase phase = 1; phase <= 3; ++phase) {
    std::string durationLabel = terminal::FormatValues("%s duration:", {util::PhaseTypeLabel(phase)});
    say(durationLabel, util::PhaseStatusIndicator(phase, deployment));
  }
  say("status:", util::ColoredDeploymentStatus(deployment));
  if (deployment.StatusMessages.empty()) {
    say("status messages:", "<none>");
  } else {
    ui.Sayf("%s", {c.HeaderColor("status messages:")});
    for (const std::string& message : deployment.StatusMessages) ui.Sayf("%s", {util::VisibleFreeText(message)});
  }
}

void RenderServiceInfo(MultiCmd& c, const model::UpdateServerInfo& serverInfo) {
  terminal::UI& ui = *c.ui;
  ui.Sayf("%s %s", {c.HeaderColor(T("service endpoint:")), util::VisibleOneLine(util::RedactedUrl(*c.serviceEndpoint))});
  ui.Sayf("%s %s", {c.HeaderColor(T("server version:")), util::VisibleOneLine(serverInfo.Version)});
  if (!serverInfo.UiEndpoint.empty()) {
    ui.Sayf("%s %s", {c.HeaderColor(T("UI endpoint:")), util::VisibleOneLine(serverInfo.UiEndpoint)});
  }
  ui.Sayf("%s", {c.HeaderColor(T("backends:"))});
  for (const std::string& backend : serverInfo.CloudBackends) ui.Sayf("   %s", {util::VisibleOneLine(backend)});
}

}  // namespace quillmar
