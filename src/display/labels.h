/*
 * Declares the display's label texts: the status functions colour the service's status word
 * whatever its letter case, and the group labels join the visible group label to the lower-cased
 * back-end type.
 */
#pragma once
// Status words in their colours, and the phase, group and size labels.
#include <string>

#include "model/records.h"

namespace util {

std::string ColoredDeploymentStatus(const model::Deployment& deployment);
std::string ColoredDeploySummaryStatus(const model::DeploySummary& deployment);
std::string PhaseLabel(const model::DeploySummary& ds);
std::string PhaseTypeLabel(model::Phase phase);
std::string BackendTypeLabel(const model::Backend& backend);
std::string DeploymentGroupLabel(const model::Group& group, const model::Deployment& deployment);
std::string DeploySummaryGroupLabel(const model::GroupSummary& group, const model::DeploySummary& deployment);
// Both give the current size in parentheses, for example 3 as "(3)".
std::string SizeIndicator(const model::Group& group);
std::string SummarySizeIndicator(const model::GroupSummary& group);

}  // namespace util
