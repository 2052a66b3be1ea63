#include <gtest/gtest.h>

#include "json/writer.h"
#include "model/codec.h"

namespace {

TEST(JsonWriter, EscapesExactlyTheServiceSet) {
  struct Case {
    std::string text;
    const char* want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain text 123", R"("plain text 123")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"line\nfeed\rreturn", R"("line\nfeed\rreturn")"},
      {"tab\there", R"("tab\u0009here")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"<b>&amp;</b>", R"("\u003cb\u003e\u0026amp;\u003c/b\u003e")"},
      {"/ and ' stay", R"("/ and ' stay")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
      // Each byte outside valid UTF-8 is one replacement: a stray continuation byte, a
      // cut-off sequence, an overlong form, an encoded surrogate, past U+10FFFF.
      {"a\x80z", R"("a\ufffdz")"},
      {"\xE2\x82", R"("\ufffd\ufffd")"},
      {"\xC0\xAF", R"("\ufffd\ufffd")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"\xFF\xC3\xA9", "\"\\ufffd\xC3\xA9\""},
  };
  for (const Case& c : cases) {
    std::string out;
    // AppendString appends the quoted form to out, so out starts empty for each case.
    json::AppendString(out, c.text);
    EXPECT_EQ(out, c.want) << c.text;
  }
}

TEST(EncodeJson, CreateBodyWithDefaults) {
  model::CmdBegin begin;
  begin.Phases = {{{300, 1}, {900, 2}, {300, 3}}};
  begin.GroupA = "app-v1";
  begin.GroupB = "app-v2";
  begin.Algorithm = "rb";
  begin.AutoTransition = true;
  EXPECT_EQ(model::EncodeJson(begin),
            R"({"phases":[{"desired_duration":300,"id":1},{"desired_duration":900,"id":2},)"
            R"({"desired_duration":300,"id":3}],"description":"","label":"","group_A":"app-v1",)"
            R"("group_B":"app-v2","algorithm":"rb","autotransition":true})");

  // Even a default CmdBegin writes three phases of zeros and every empty string.
  model::CmdBegin empty;
  EXPECT_EQ(model::EncodeJson(empty),
            R"({"phases":[{"desired_duration":0,"id":0},{"desired_duration":0,"id":0},)"
            R"({"desired_duration":0,"id":0}],"description":"","label":"","group_A":"","group_B":"",)"
            R"("algorithm":"","autotransition":false})");
}

// The description is escaped exactly as AppendString does it, while the label's valid UTF-8 passes
// through. Negative and extreme int32 durations are written in full.
TEST(EncodeJson, CreateBodyEscapesTheDescription) {
  model::CmdBegin begin;
  begin.Phases = {{{-5, 1}, {2147483647, 2}, {-2147483647 - 1, 3}}};
  begin.Description = "a\tb\nc<d>e&f\xE2\x80\xA8g\xFFh\"i\\";
  begin.Label = "l\xC3\xA9";
  begin.GroupA = "x";
  begin.GroupB = "y";
  begin.Algorithm = "rorb";
  begin.AutoTransition = false;
  EXPECT_EQ(model::EncodeJson(begin),
            R"({"phases":[{"desired_duration":-5,"id":1},{"desired_duration":2147483647,"id":2},)"
            R"({"desired_duration":-2147483648,"id":3}],)"
            R"("description":"a\u0009b\nc\u003cd\u003ee\u0026f\u2028g\ufffdh\"i\\",)"
            "\"label\":\"l\xC3\xA9\",\"group_A\":\"x\",\"group_B\":\"y\",\"algorithm\":\"rorb\","
            R"("autotransition":false})");
}

// Step bodies are written as from_phase, to_phase, step_type. An abort body has only from_phase,
// and negative phases are written as given.
TEST(EncodeJson, StepAndAbortBodies) {
  EXPECT_EQ(model::EncodeJson(model::CmdStep{1, 2, "normal"}), R"({"from_phase":1,"to_phase":2,"step_type":"normal"})");
  EXPECT_EQ(model::EncodeJson(model::CmdStep{3, 4, "fast-forward"}),
            R"({"from_phase":3,"to_phase":4,"step_type":"fast-forward"})");
  EXPECT_EQ(model::EncodeJson(model::CmdStep{}), R"({"from_phase":0,"to_phase":0,"step_type":""})");
  EXPECT_EQ(model::EncodeJson(model::CmdAbort{2}), R"({"from_phase":2})");
  EXPECT_EQ(model::EncodeJson(model::CmdAbort{-7}), R"({"from_phase":-7})");
}

}  // namespace
