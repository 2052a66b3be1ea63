// The answers' field tables (declaration order, wire keys) and their decoding.
#include "json/decoder.h"
#include "json/field_table.h"
#include "model/codec.h"

namespace model {
namespace {

using json::FieldOf;
using json::TableOf;

// Each entry binds a member to its wire key; FieldOf takes the kind from the member's type, so
// changing a member's type in the records changes how it decodes.
constexpr json::Field kBackendFields[] = {
    FieldOf<&Backend::CirrowenBackend>("cirrowen_backend"),
    FieldOf<&Backend::Type>("type"),
    FieldOf<&Backend::CloudBackend>("cloud_backend"),
};
// The name given here appears in error texts about this record.
constexpr json::RecordTable kBackendTable = TableOf<Backend>("Backend", kBackendFields);

// Keys match case-insensitively once exact matches fail, so a member "LABEL" fills Label.
constexpr json::Field kGroupFields[] = {
    FieldOf<&Group::Guid>("guid"),
    FieldOf<&Group::Uri>("uri"),
    FieldOf<&Group::Label>("label"),
    FieldOf<&Group::InitialSize>("initial_size"),
    FieldOf<&Group::CurrentSize>("current_size"),
    FieldOf<&Group::Mapped>("mapped"),
};
constexpr json::RecordTable kGroupTable = TableOf<Group>("Group", kGroupFields);

constexpr json::Field kGroupSummaryFields[] = {
    FieldOf<&GroupSummary::Label>("label"),
    FieldOf<&GroupSummary::InitialSize>("initial_size"),
    FieldOf<&GroupSummary::CurrentSize>("current_size"),
    FieldOf<&GroupSummary::Mapped>("mapped"),
};
constexpr json::RecordTable kGroupSummaryTable = TableOf<GroupSummary>("GroupSummary", kGroupSummaryFields);

// PhaseInfo and PhaseSummary share keys but need separate tables, since locate and reset are
// instantiated for each record type.
constexpr json::Field kPhaseInfoFields[] = {
    FieldOf<&PhaseInfo::Id>("id"),
    FieldOf<&PhaseInfo::StartTime>("start_time"),
    FieldOf<&PhaseInfo::CompletionTime>("completion_time"),
    FieldOf<&PhaseInfo::DesiredDuration>("desired_duration"),
};
constexpr json::RecordTable kPhaseInfoTable = TableOf<PhaseInfo>("PhaseInfo", kPhaseInfoFields);

constexpr json::Field kPhaseSummaryFields[] = {
    FieldOf<&PhaseSummary::Id>("id"),
    FieldOf<&PhaseSummary::StartTime>("start_time"),
    FieldOf<&PhaseSummary::CompletionTime>("completion_time"),
    FieldOf<&PhaseSummary::DesiredDuration>("desired_duration"),
};
constexpr json::RecordTable kPhaseSummaryTable = TableOf<PhaseSummary>("PhaseSummary", kPhaseSummaryFields);

// Nested members pass the table of their record; without it FieldOf throws in a consteval call and
// compilation stops. Those tables are taken by address, so they are defined above. Folding lets
// "group_a" fill GroupA.
constexpr json::Field kDeploymentFields[] = {
    FieldOf<&Deployment::Id>("_id"),
    FieldOf<&Deployment::OrgId>("org_id"),
    FieldOf<&Deployment::Org>("org"),
    FieldOf<&Deployment::SpaceId>("space_id"),
    FieldOf<&Deployment::Space>("space"),
    FieldOf<&Deployment::Backends>("backends", &kBackendTable),
    FieldOf<&Deployment::CloudBackend>("cloud_backend"),
    FieldOf<&Deployment::Label>("label"),
    FieldOf<&Deployment::Description>("description"),
    FieldOf<&Deployment::AutoTransition>("autotransition"),
    FieldOf<&Deployment::Status>("status"),
    FieldOf<&Deployment::CurrentPhase>("current_phase"),
    FieldOf<&Deployment::Routes>("routes"),
    FieldOf<&Deployment::GroupA>("group_A", &kGroupTable),
    FieldOf<&Deployment::GroupB>("group_B", &kGroupTable),
    FieldOf<&Deployment::Phases>("phases", &kPhaseInfoTable),
    FieldOf<&Deployment::Algorithm>("algorithm"),
    FieldOf<&Deployment::StatusMessages>("status_messages"),
};
constexpr json::RecordTable kDeploymentTable = TableOf<Deployment>("Deployment", kDeploymentFields);

// The summary reads fewer members and uses the summary tables for groups and phases, but the full
// kBackendTable for backends.
constexpr json::Field kDeploySummaryFields[] = {
    FieldOf<&DeploySummary::Id>("_id"),
    FieldOf<&DeploySummary::Label>("label"),
    FieldOf<&DeploySummary::Description>("description"),
    FieldOf<&DeploySummary::Status>("status"),
    FieldOf<&DeploySummary::OrgId>("org_id"),
    FieldOf<&DeploySummary::Org>("org"),
    FieldOf<&DeploySummary::SpaceId>("space_id"),
    FieldOf<&DeploySummary::Space>("space"),
    FieldOf<&DeploySummary::GroupA>("group_A", &kGroupSummaryTable),
    FieldOf<&DeploySummary::GroupB>("group_B", &kGroupSummaryTable),
    FieldOf<&DeploySummary::Phases>("phases", &kPhaseSummaryTable),
    FieldOf<&DeploySummary::Backends>("backends", &kBackendTable),
    FieldOf<&DeploySummary::Routes>("routes"),
    FieldOf<&DeploySummary::CurrentPhase>("current_phase"),
};
// Used only by DecodeSummaryList, once for each member of the list object.
constexpr json::RecordTable kDeploySummaryTable = TableOf<DeploySummary>("DeploySummary", kDeploySummaryFields);

// Wire keys need not follow member names: update_gui_url fills UiEndpoint.
constexpr json::Field kUpdateServerInfoFields[] = {
    FieldOf<&UpdateServerInfo::CloudBackends>("cloud_backends"),
    FieldOf<&UpdateServerInfo::Version>("version"),
    FieldOf<&UpdateServerInfo::UiEndpoint>("update_gui_url"),
};
constexpr json::RecordTable kUpdateServerInfoTable =
    TableOf<UpdateServerInfo>("UpdateServerInfo", kUpdateServerInfoFields);

// These keys are camelCase; folding also lets "statustext" fill StatusText.
constexpr json::Field kUpdateServerErrorFields[] = {
    FieldOf<&UpdateServerError::StatusText>("statusText"),
    FieldOf<&UpdateServerError::MoreInfo>("moreInfo"),
    FieldOf<&UpdateServerError::Message>("message"),
    FieldOf<&UpdateServerError::Exception>("exception"),
};
constexpr json::RecordTable kUpdateServerErrorTable =
    TableOf<UpdateServerError>("UpdateServerError", kUpdateServerErrorFields);

}  // namespace

// A copy of record is decoded and moved back only when the body is well-formed, so a malformed
// body leaves record untouched, while a wrong-kind member still returns an error once the rest is
// filled.
util::Error DecodeJson(std::string_view body, Deployment& record) { return json::Decode(body, kDeploymentTable, record); }

util::Error DecodeJson(std::string_view body, UpdateServerInfo& record) {
  return json::Decode(body, kUpdateServerInfoTable, record);
}

util::Error DecodeJson(std::string_view body, UpdateServerError& record) {
  return json::Decode(body, kUpdateServerErrorTable, record);
}

// summaries is replaced whole: by the decoded list, or by an empty one when the body is malformed.
util::Error DecodeSummaryList(std::string_view body, std::vector<DeploySummary>& summaries) {
  return json::DecodeRecordMap(body, kDeploySummaryTable, summaries);
}

}  // namespace model
