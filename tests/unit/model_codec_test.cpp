/*
 * Checks the JSON decoders for the update service's answers. DecodeJson fills a Deployment,
 * UpdateServerInfo or UpdateServerError in place and returns an optional error text, empty on
 * success. DecodeSummaryList turns an object of members into a vector of DeploySummary. The cases
 * pin which keys match, how null, wrong types, repeated keys and unknown keys are treated, and how
 * much of a record survives an error. Each case decodes into a fresh default record, so any zero
 * or empty value in a check comes from the decoder and not from an earlier case.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/codec.h"

namespace model {
namespace {

// Sample body that sets every field. "cloud_backend" appears both at top level and inside
// "backends", and the two must land in separate fields. "extra" is an unknown key that must be
// skipped. The last phase's offset, fractional start time and empty completion time are kept as
// raw text.
constexpr const char* kDeploymentBody = R"({
  "_id": "d-1", "org_id": "o-1", "org": "org", "space_id": "s-1", "space": "space",
  "backends": {"cirrowen_backend": "cb", "type": "CF", "cloud_backend": "cloud"},
  "cloud_backend": "cloud-2", "label": "lbl", "description": "desc", "autotransition": true,
  "status": "IN_PROGRESS", "current_phase": 2, "routes": ["r1.example.com", "r2.example.com"],
  "group_A": {"guid": "ga", "uri": "ua", "label": "app-v1", "initial_size": 3, "current_size": 1, "mapped": true},
  "group_B": {"guid": "gb", "uri": "ub", "label": "app-v2", "initial_size": 0, "current_size": 2, "mapped": false},
  "phases": [
    {"id": 0, "start_time": "2024-03-05T11:00:00Z", "completion_time": "2024-03-05T11:00:01Z", "desired_duration": 0},
    {"id": 1, "start_time": "2024-03-05T11:00:01Z", "completion_time": "2024-03-05T11:05:01Z", "desired_duration": 300},
    {"id": 2, "start_time": "2024-03-05T11:05:01.5+01:00", "completion_time": "", "desired_duration": 900}
  ],
  "algorithm": "rorb", "status_messages": ["scaling", "done"], "extra": {"ignored": [1, 2, 3]}
})";

// DecodeJson returns an empty util::Error on success, hence ASSERT_FALSE.
TEST(DecodeDeployment, FillsTheWholeRecord) {
  Deployment d;
  ASSERT_FALSE(DecodeJson(kDeploymentBody, d));
  EXPECT_EQ(d.Id, "d-1");
  EXPECT_EQ(d.OrgId, "o-1");
  EXPECT_EQ(d.Org, "org");
  EXPECT_EQ(d.SpaceId, "s-1");
  EXPECT_EQ(d.Space, "space");
  EXPECT_EQ(d.Backends.CirrowenBackend, "cb");
  EXPECT_EQ(d.Backends.Type, "CF");
  EXPECT_EQ(d.Backends.CloudBackend, "cloud");
  EXPECT_EQ(d.CloudBackend, "cloud-2");
  EXPECT_EQ(d.Label, "lbl");
  EXPECT_EQ(d.Description, "desc");
  EXPECT_TRUE(d.AutoTransition);
  EXPECT_EQ(d.Status, "IN_PROGRESS");
  EXPECT_EQ(d.CurrentPhase, 2);
  EXPECT_EQ(d.Routes, (std::vector<std::string>{"r1.example.com", "r2.example.com"}));
  EXPECT_EQ(d.GroupA.Guid, "ga");
  EXPECT_EQ(d.GroupA.Uri, "ua");
  EXPECT_EQ(d.GroupA.Label, "app-v1");
  EXPECT_EQ(d.GroupA.InitialSize, 3);
  EXPECT_EQ(d.GroupA.CurrentSize, 1);
  EXPECT_TRUE(d.GroupA.Mapped);
  EXPECT_EQ(d.GroupB.Label, "app-v2");
  EXPECT_EQ(d.GroupB.CurrentSize, 2);
  EXPECT_FALSE(d.GroupB.Mapped);
  ASSERT_EQ(d.Phases.size(), 3u);
  EXPECT_EQ(d.Phases[1].Id, 1);
  EXPECT_EQ(d.Phases[1].StartTime, "2024-03-05T11:00:01Z");
  EXPECT_EQ(d.Phases[1].CompletionTime, "2024-03-05T11:05:01Z");
  EXPECT_EQ(d.Phases[1].DesiredDuration, 300);
  EXPECT_EQ(d.Phases[2].StartTime, "2024-03-05T11:05:01.5+01:00");
  EXPECT_EQ(d.Phases[2].CompletionTime, "");
  EXPECT_EQ(d.Algorithm, "rorb");
  EXPECT_EQ(d.StatusMessages, (std::vector<std::string>{"scaling", "done"}));
}

// Rules read from the cases: key matching ignores case, and both capitalised variants fill
// current_phase. Null leaves a field at its default. A string, a fraction or a value beyond int32
// in a number field is reported and zeroes only that field, and decoding goes on, so a later
// status is still filled. A number where a string is expected stops decoding, so fields after it
// stay empty while earlier ones survive. A repeated object key merges into the same nested record.
TEST(DecodeDeployment, AnswerRules) {
  struct Case {
    const char* body;
    // nullptr means the body must decode cleanly; otherwise this is the exact error text expected.
    const char* err;  // nullptr: no error
    // Runs on the record whether or not an error was returned, so partial results are checked too.
    void (*check)(const Deployment&);
  };
  const Case cases[] = {
      {R"({"CURRENT_PHASE":3,"Current_Phase":3,"label":"x"})", nullptr,
       [](const Deployment& d) {
         EXPECT_EQ(d.CurrentPhase, 3);
         EXPECT_EQ(d.Label, "x");
       }},
      {R"({"unknown_key":{"a":1},"label":"x"})", nullptr, [](const Deployment& d) { EXPECT_EQ(d.Label, "x"); }},
      {R"({"routes":null,"label":null,"group_A":null,"current_phase":null})", nullptr,
       [](const Deployment& d) {
         EXPECT_TRUE(d.Routes.empty());
         EXPECT_EQ(d.Label, "");
         EXPECT_EQ(d.CurrentPhase, 0);
       }},
      {R"({"label":"a","current_phase":"2","status":"PAUSED"})",
       "json: cannot unmarshal string into field Deployment.current_phase of type int32",
       [](const Deployment& d) {
         EXPECT_EQ(d.CurrentPhase, 0);
         EXPECT_EQ(d.Label, "a");
         EXPECT_EQ(d.Status, "PAUSED");
       }},
      {R"({"label":"a","current_phase":2.5,"status":"PAUSED"})",
       "json: cannot unmarshal number 2.5 into field Deployment.current_phase of type int32",
       [](const Deployment& d) {
         EXPECT_EQ(d.CurrentPhase, 0);
         EXPECT_EQ(d.Status, "PAUSED");
       }},
      {R"({"group_A":{"label":"g","initial_size":4294967296,"current_size":2},"status":"PAUSED"})",
       "json: cannot unmarshal number 4294967296 into field Group.initial_size of type int32",
       [](const Deployment& d) {
         EXPECT_EQ(d.GroupA.InitialSize, 0);
         EXPECT_EQ(d.GroupA.CurrentSize, 2);
         EXPECT_EQ(d.GroupA.Label, "g");
         EXPECT_EQ(d.Status, "PAUSED");
       }},
      {R"({"_id":"i","org":"o","label":7,"status":"PAUSED","current_phase":2})",
       "json: cannot unmarshal number into field Deployment.label of type string",
       [](const Deployment& d) {
         EXPECT_EQ(d.Id, "i");
         EXPECT_EQ(d.Org, "o");
         EXPECT_EQ(d.Label, "");
         EXPECT_EQ(d.Status, "");
         EXPECT_EQ(d.CurrentPhase, 0);
       }},
      {R"({"label":"x","current_phase":1})", nullptr, [](const Deployment& d) { EXPECT_TRUE(d.Phases.empty()); }},
      {R"({"group_A":{"label":"a","initial_size":1},"group_A":{"current_size":5}})", nullptr,
       [](const Deployment& d) {
         EXPECT_EQ(d.GroupA.Label, "a");
         EXPECT_EQ(d.GroupA.InitialSize, 1);
         EXPECT_EQ(d.GroupA.CurrentSize, 5);
       }},
  };
  for (const Case& c : cases) {
    Deployment d;
    util::Error err = DecodeJson(c.body, d);
    if (c.err == nullptr) {
      EXPECT_FALSE(err) << c.body << ": " << err.value_or("");
    } else {
      // The "(no error)" placeholder turns a missing error into a readable mismatch instead of
      // comparing an empty optional.
      EXPECT_EQ(err.value_or("(no error)"), c.err) << c.body;
    }
    c.check(d);
  }
}

// UpdateServerInfo maps "update_gui_url" to UiEndpoint. The error record is refused for empty
// text, HTML, a top-level array or string, or truncated JSON. It accepts null and an empty object,
// leaving Message empty in both.
TEST(DecodeOtherAnswers, ServiceInfoAndErrorRecord) {
  UpdateServerInfo info;
  ASSERT_FALSE(DecodeJson(R"({"cloud_backends":["a","b"],"version":"1.2","update_gui_url":"https://ui"})", info));
  EXPECT_EQ(info.CloudBackends, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(info.Version, "1.2");
  EXPECT_EQ(info.UiEndpoint, "https://ui");

  UpdateServerError error;
  ASSERT_FALSE(DecodeJson(
      R"({"statusText":"Not Found","moreInfo":"m","message":"no such deployment","exception":"E","code":404})", error));
  EXPECT_EQ(error.StatusText, "Not Found");
  EXPECT_EQ(error.MoreInfo, "m");
  EXPECT_EQ(error.Message, "no such deployment");
  EXPECT_EQ(error.Exception, "E");

  for (const char* body : {"", "<html>oops</html>", "[]", "\"text\"", "{\"message\":"}) {
    UpdateServerError e;
    EXPECT_TRUE(DecodeJson(body, e)) << body;
  }
  for (const char* body : {"null", "{}"}) {
    UpdateServerError e;
    EXPECT_FALSE(DecodeJson(body, e)) << body;
    EXPECT_EQ(e.Message, "");
  }
}

// Every member yields one summary, even a string or a null, which each give a default summary with
// empty Id and Label. Output order is not asserted, so "d-1" is found by Id.
TEST(DecodeSummaryList, OneSummaryPerMember) {
  std::vector<DeploySummary> summaries;
  ASSERT_FALSE(DecodeSummaryList(
      R"({"a":{"_id":"d-1","label":"one","current_phase":2,"phases":[{"id":2,"start_time":"2024-03-05T12:00:00Z","desired_duration":60}],)"
      R"("group_A":{"label":"ga","initial_size":2,"current_size":1,"mapped":true},"backends":{"type":"CF"},"routes":["r"]},)"
      R"("b":"text","c":null})",
      summaries));
  ASSERT_EQ(summaries.size(), 3u);
  auto found = std::find_if(summaries.begin(), summaries.end(), [](const DeploySummary& s) { return s.Id == "d-1"; });
  ASSERT_NE(found, summaries.end());
  EXPECT_EQ(found->Label, "one");
  EXPECT_EQ(found->CurrentPhase, 2);
  ASSERT_EQ(found->Phases.size(), 1u);
  EXPECT_EQ(found->Phases[0].DesiredDuration, 60);
  EXPECT_EQ(found->GroupA.Label, "ga");
  EXPECT_EQ(found->GroupA.InitialSize, 2);
  EXPECT_TRUE(found->GroupA.Mapped);
  EXPECT_EQ(found->Backends.Type, "CF");
  EXPECT_EQ(found->Routes, std::vector<std::string>{"r"});
  const auto empty = std::count_if(summaries.begin(), summaries.end(),
                                   [](const DeploySummary& s) { return s.Id.empty() && s.Label.empty(); });
  EXPECT_EQ(empty, 2);
}

// Errors inside a member are dropped, and the list call still succeeds. A number for a string
// field (d-1's label) stops that member, so its later status stays empty. A string for
// current_phase, or a fraction for a phase id, zeroes only that field, and the member keeps going.
TEST(DecodeSummaryList, ErrorsInsideAMemberAreIgnored) {
  std::vector<DeploySummary> summaries;
  ASSERT_FALSE(DecodeSummaryList(R"({"a":{"_id":"d-1","label":5,"status":"LOST"},)"
                                 R"("b":{"_id":"d-2","current_phase":"x","status":"PAUSED"},)"
                                 R"("c":{"_id":"d-3","phases":[{"id":1.5}],"status":"FAILED"}})",
                                 summaries));
  ASSERT_EQ(summaries.size(), 3u);
  // Sorting by Id gives a fixed order to index, since member order is not asserted.
  std::sort(summaries.begin(), summaries.end(), [](const auto& x, const auto& y) { return x.Id < y.Id; });
  // A number for a text ends that member only.
  EXPECT_EQ(summaries[0].Id, "d-1");
  EXPECT_EQ(summaries[0].Status, "");
  EXPECT_EQ(summaries[1].Id, "d-2");
  EXPECT_EQ(summaries[1].Status, "PAUSED");
  EXPECT_EQ(summaries[2].Status, "FAILED");
  ASSERT_EQ(summaries[2].Phases.size(), 1u);
  EXPECT_EQ(summaries[2].Phases[0].Id, 0);
}

// The body must be JSON null or an object, with only blanks around it. Arrays, scalars, empty
// text, a truncated object and trailing text are refused. A repeated member key yields one
// summary, and the later copy replaces the earlier one whole: Id and Status vanish. Inside a
// Deployment, by contrast, a repeated key merges.
TEST(DecodeSummaryList, EmptyNullRepeatedAndRefusedBodies) {
  struct Case {
    const char* body;
    std::size_t count;
    bool err;
  };
  const Case cases[] = {
      {"{}", 0, false},
      {"null", 0, false},
      {" null ", 0, false},
      {R"({"a":{"_id":"first"},"a":{"label":"second"}})", 1, false},
      {R"({"a":{"_id":"x"},"b":{"_id":"y"},"a":null})", 2, false},
      {"[]", 0, true},
      {R"([{"_id":"x"}])", 0, true},
      {R"("text")", 0, true},
      {"5", 0, true},
      {"true", 0, true},
      {"", 0, true},
      {R"({"a":{"_id":"x"})", 0, true},
      {R"({"a":{"_id":"x"}} x)", 0, true},
  };
  for (const Case& c : cases) {
    // Starts non-empty to show that the decoder clears the vector rather than appending, on
    // success and on error alike.
    std::vector<DeploySummary> summaries(4);  // whatever was there goes
    util::Error err = DecodeSummaryList(c.body, summaries);
    EXPECT_EQ(err.has_value(), c.err) << c.body << ": " << err.value_or("");
    EXPECT_EQ(summaries.size(), c.count) << c.body;
  }
  std::vector<DeploySummary> repeated;
  ASSERT_FALSE(DecodeSummaryList(R"({"a":{"_id":"first","status":"PAUSED"},"a":{"label":"second"}})", repeated));
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].Id, "");
  EXPECT_EQ(repeated[0].Status, "");
  EXPECT_EQ(repeated[0].Label, "second");
}

}  // namespace
}  // namespace model
