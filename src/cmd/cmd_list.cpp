// quillmar-list: the deployments of the targeted space as a table, or their bare ids
// for scripts.
#include <string>
#include <vector>

#include "cmd/command_steps.h"
#include "cmd/multi_cmd.h"
#include "i18n/translate.h"
#include "model/records.h"
#include "display/labels.h"
#include "display/time_texts.h"
#include "util/strings.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

// These keys are translated through T before use, and their order must match the cells added to
// each row below.
const char* const kHeaderIds[] = {"label", "id", "status", "start group",
                                  "successor group", "phase", "time remaining", "routes"};

// Completed deployments are hidden unless "all" is on; the service's word is compared exactly.
bool passesFilter(const model::DeploySummary& summary, bool all) { return all || summary.Status != "COMPLETED"; }

std::string groupCell(const model::GroupSummary& group, const model::DeploySummary& summary) {
  // The cell is the group's label, a blank, then its size indicator.
  return util::DeploySummaryGroupLabel(group, summary) + " " + util::SummarySizeIndicator(group);
}

}  // namespace

util::Error MultiCmd::list() {
  flags::FlagSet listFlagSet("list");
  bool quietValue = false;
  // "all" defaults to true, so completed deployments are hidden only when the flag is turned off.
  bool allValue = true;
  defineBoolFlagPair(listFlagSet, &quietValue, "quiet", "q", false,
                     "On success, return limited information, e.g. the new deployment's uuid");
  defineBoolFlagPair(listFlagSet, &allValue, "all", "a", true, "Show all deployments, including the completed ones.");
  FlagSetDescriptor descriptor{"list", 0, &listFlagSet};
  util::Result<std::vector<std::string>> parsed = parseFlagset(descriptor, true);
  if (parsed.err) return flagHandlingError(parsed.err, false);

  // A failed fetch prints "FAILED" and returns the error as it stands.
  util::Result<std::vector<model::DeploySummary>> deploySummaries = getDeploySummaries();
  if (deploySummaries.err) {
    ui->Say(FailureColor("FAILED"));
    return deploySummaries.err;
  }
  // Scripts get every id, unfiltered and uncoloured.
  if (quietValue) {
    for (const model::DeploySummary& summary : deploySummaries.value) ui->Say(util::VisibleOneLine(summary.Id));
    return std::nullopt;
  }
  ui->Say(SuccessColor("OK"));
  ui->Say("");

  // The rows are counted first so that an empty result prints a message instead of a bare header.
  // For example, with --all off and every summary "COMPLETED", the count stays 0.
  std::size_t deploymentsToShow = 0;
  for (const model::DeploySummary& summary : deploySummaries.value) {
    if (passesFilter(summary, allValue)) ++deploymentsToShow;
  }
  if (deploymentsToShow == 0) {
    // Printed as it stands, in every language.
    ui->Say("No deployments found");
    return std::nullopt;
  }

  std::vector<std::string> headers;
  for (const char* id : kHeaderIds) headers.push_back(T(id));
  terminal::Table table = ui->NewTable(headers);
  for (const model::DeploySummary& summary : deploySummaries.value) {
    // The same filter as the count above keeps the row count equal to deploymentsToShow.
    if (!passesFilter(summary, allValue)) continue;
    // Only the id is coloured. Routes are joined with "," and no blanks, then flattened to one
    // line.
    table.Add({util::VisibleOneLine(summary.Label), EntityNameColor(util::VisibleOneLine(summary.Id)),
               util::ColoredDeploySummaryStatus(summary), groupCell(summary.GroupA, summary),
               groupCell(summary.GroupB, summary), util::PhaseLabel(summary), util::GetTimeRemainingMessage2(summary),
               util::VisibleOneLine(util::Join(summary.Routes, ","))});
  }
  // The table is printed once all rows are added.
  table.Print();
  return std::nullopt;
}

}  // namespace quillmar
