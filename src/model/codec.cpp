// The request bodies: compact, every field always written, in declaration order.
#include "model/codec.h"

#include "json/writer.h"

namespace model {
namespace {

void appendPhaseSpec(std::string& out, const PhaseSpec& phase) {
  json::ObjectWriter object(out);
  object.member("desired_duration", phase.DesiredDuration);
  object.member("id", phase.Id);
}

}  // namespace

std::string EncodeJson(const CmdBegin& record) {
  std::string out;
  {
    json::ObjectWriter object(out);
    // ObjectWriter has no list member, so the phases array is written by hand into the string
    // key() returns; no phases gives "phases":[].
    std::string& phases = object.key("phases");
    phases.push_back('[');
    for (std::size_t i = 0; i < record.Phases.size(); ++i) {
      if (i > 0) phases.push_back(',');
      appendPhaseSpec(phases, record.Phases[i]);
    }
    phases.push_back(']');
    object.member("description", record.Description);
    object.member("label", record.Label);
    object.member("group_A", record.GroupA);
    object.member("group_B", record.GroupB);
    object.member("algorithm", record.Algorithm);
    object.member("autotransition", record.AutoTransition);
  }
  return out;
}

std::string EncodeJson(const CmdStep& record) {
  std::string out;
  {
    json::ObjectWriter object(out);
    // Wire keys are spelled out here by hand, apart from the decoding tables, so a renamed key
    // must be changed in both places.
    object.member("from_phase", record.FromPhase);
    object.member("to_phase", record.ToPhase);
    object.member("step_type", record.StepType);
  }
  return out;
}

std::string EncodeJson(const CmdAbort& record) {
  std::string out;
  {
    json::ObjectWriter object(out);
    object.member("from_phase", record.FromPhase);
  }
  return out;
}

}  // namespace model
