#pragma once
// The records exchanged with the deployment service, fields in declaration order
// (which is also their order on the wire). JSON keys are given beside each field.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace model {

// Phase number: 0 Initial, 1 Rampup, 2 Test, 3 Rampdown, 4 Final.
using Phase = std::int32_t;
// A phase's desired length in whole seconds.
using PhaseDuration = std::int32_t;
// How an advance is made: "normal" or "fast-forward".
using StepType = std::string;

struct PhaseSpec {
  PhaseDuration DesiredDuration = 0;  // "desired_duration"
  Phase Id = 0;                       // "id"
};

// Exactly three timed phases: Rampup, Test, Rampdown.
using TransitionSpec = std::array<PhaseSpec, 3>;

struct CmdBegin {
  TransitionSpec Phases{};     // "phases"
  std::string Description;     // "description"
  std::string Label;           // "label"
  std::string GroupA;          // "group_A"
  std::string GroupB;          // "group_B"
  std::string Algorithm;       // "algorithm"
  bool AutoTransition = false;  // "autotransition"
};

struct CmdStep {
  Phase FromPhase = 0;  // "from_phase"
  Phase ToPhase = 0;    // "to_phase"
  model::StepType StepType;  // "step_type"
};

struct CmdAbort {
  Phase FromPhase = 0;  // "from_phase"
};

struct Backend {
  std::string CirrowenBackend;  // "cirrowen_backend"
  std::string Type;             // "type"
  std::string CloudBackend;     // "cloud_backend"
};

struct Group {
  std::string Guid;            // "guid"
  std::string Uri;             // "uri"
  std::string Label;           // "label"
  std::int32_t InitialSize = 0;  // "initial_size"
  std::int32_t CurrentSize = 0;  // "current_size"
  bool Mapped = false;         // "mapped"
};

struct GroupSummary {
  std::string Label;             // "label"
  std::int32_t InitialSize = 0;  // "initial_size"
  std::int32_t CurrentSize = 0;  // "current_size"
  bool Mapped = false;           // "mapped"
};

struct PhaseInfo {
  Phase Id = 0;                       // "id"
  std::string StartTime;              // "start_time"
  std::string CompletionTime;         // "completion_time"
  PhaseDuration DesiredDuration = 0;  // "desired_duration"
};

struct PhaseSummary {
  Phase Id = 0;                       // "id"
  std::string StartTime;              // "start_time"
  std::string CompletionTime;         // "completion_time"
  PhaseDuration DesiredDuration = 0;  // "desired_duration"
};

struct Deployment {
  std::string Id;                          // "_id"
  std::string OrgId;                       // "org_id"
  std::string Org;                         // "org"
  std::string SpaceId;                     // "space_id"
  std::string Space;                       // "space"
  Backend Backends;                        // "backends"
  std::string CloudBackend;                // "cloud_backend"
  std::string Label;                       // "label"
  std::string Description;                 // "description"
  bool AutoTransition = false;             // "autotransition"
  std::string Status;                      // "status"
  Phase CurrentPhase = 0;                  // "current_phase"
  std::vector<std::string> Routes;         // "routes"
  Group GroupA;                            // "group_A"
  Group GroupB;                            // "group_B"
  std::vector<PhaseInfo> Phases;           // "phases"
  std::string Algorithm;                   // "algorithm"
  std::vector<std::string> StatusMessages;  // "status_messages"
};

struct DeploySummary {
  std::string Id;                    // "_id"
  std::string Label;                 // "label"
  std::string Description;           // "description"
  std::string Status;                // "status"
  std::string OrgId;                 // "org_id"
  std::string Org;                   // "org"
  std::string SpaceId;               // "space_id"
  std::string Space;                 // "space"
  GroupSummary GroupA;               // "group_A"
  GroupSummary GroupB;               // "group_B"
  std::vector<PhaseSummary> Phases;  // "phases"
  Backend Backends;                  // "backends"
  std::vector<std::string> Routes;   // "routes"
  Phase CurrentPhase = 0;            // "current_phase"
};

struct UpdateServerInfo {
  std::vector<std::string> CloudBackends;  // "cloud_backends"
  std::string Version;                     // "version"
  std::string UiEndpoint;                  // "update_gui_url"
};

struct UpdateServerError {
  std::string StatusText;  // "statusText"
  std::string MoreInfo;    // "moreInfo"
  std::string Message;     // "message"
  std::string Exception;   // "exception"
};

}  // namespace model
