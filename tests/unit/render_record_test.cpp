#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/render.h"
#include "display_fixtures.h"
#include "i18n/translate.h"

namespace quillmar {
namespace {

using display_fixtures::ColorsOn;
using Lines = std::vector<std::string>;

class RecordingUI : public terminal::UI {
 public:
  Lines lines;

 protected:
  void writeLine(std::string_view line) override { lines.emplace_back(line); }
};

// Marks every translated text, so a test sees exactly what passed through T.
std::string bracketed(std::string_view id, const TemplateData*) { return "[" + std::string(id) + "]"; }

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() : clock_(display_fixtures::UtcNanos(2026, 1, 15, 12, 2, 6)) {
    c.ui = &ui;
    c.serviceEndpoint = &endpoint;
  }
  ~RenderTest() override { SetTranslateFunc(i18n::TranslateFuncFor("en_US")); }

  // A manual deployment in its test phase, 126 s into 900; rampup ran 302 s.
  static model::Deployment fullRecord() {
    model::Deployment d;
    d.Id = "dep-1";
    d.OrgId = "org-guid";
    d.Org = "my-org";
    d.SpaceId = "space-guid";
    d.Space = "dev";
    d.Backends = {"cirrowen-1", "APP", "aws"};
    d.CloudBackend = "aws";
    d.Label = "shop-v2";
    d.Description = "New checkout";
    d.AutoTransition = false;
    d.Status = "IN_PROGRESS";
    d.CurrentPhase = 2;
    d.Routes = {"shop.example.com", "www.shop.example.com"};
    d.GroupA = {"guid-a", "uri-a", "shop", 5, 4, true};
    d.GroupB = {"guid-b", "uri-b", "shop-v2", 0, 2, false};
    d.Phases = {
        {0, "2026-01-15T11:50:00Z", "2026-01-15T11:55:00Z", 0},
        {1, "2026-01-15T11:55:00Z", "2026-01-15T12:00:02Z", 300},
        {2, "2026-01-15T12:00:00Z", "", 900},
        {3, "", "", 300},
        {4, "", "", 0},
    };
    d.Algorithm = "";
    d.StatusMessages = {"Scaled shop-v2 to 50%s", "Routes mapped"};
    return d;
  }

  display_fixtures::FixedClock clock_;
  RecordingUI ui;
  std::string endpoint = "https://quillmar.example.com";
  MultiCmd c;
};

TEST_F(RenderTest, PrintsEveryLineOfAFullRecordInOrder) {
  ColorsOn off(false);
  DumpDeployment2(c, fullRecord());
  EXPECT_EQ(ui.lines, (Lines{
                          "label: shop-v2",
                          "description: New checkout",
                          "space: dev",
                          "routes: shop.example.com,www.shop.example.com",
                          "phase: test",
                          "start group: shop app (4)",
                          "successor group: shop-v2 app (2)",
                          "algorithm: rb",
                          "deployment id: dep-1",
                          "transition type: manual",
                          "rampup duration: completed in 5m",
                          "test duration: 14% of 15m",
                          "rampdown duration: 5m",
                          "status: in_progress",
                          "status messages:",
                          "Scaled shop-v2 to 50%s",
                          "Routes mapped",
                      }));
}

TEST_F(RenderTest, LeavesOutOptionalLinesAndKeepsEmptyValues) {
  ColorsOn off(false);
  model::Deployment d;
  d.Label = "";
  d.Description = "";
  d.AutoTransition = true;
  d.Status = "ABORTED";
  d.Algorithm = "rorb";
  d.Backends.Type = "";
  d.GroupA.Label = "100%";
  d.Phases = {{0, "2026-01-15T12:00:00Z", "", 0}, {1, "", "", 600}};
  DumpDeployment2(c, d);
  EXPECT_EQ(ui.lines, (Lines{
                          "label: ",
                          "space: ",
                          "routes: ",
                          "phase: initial",
                          "start group: 100%  (0)",
                          "successor group:   (0)",
                          "algorithm: rorb",
                          "deployment id: ",
                          "rampup duration: 10m",
                          "test duration: No phase Test",
                          "rampdown duration: No phase Rampdown",
                          "status: rolled back",
                          "status messages: <none>",
                      }));
}

TEST_F(RenderTest, PrintsServiceTextsAsTheyStand) {
  ColorsOn off(false);
  model::Deployment d = fullRecord();
  d.Label = "50%s %d %v";
  d.Description = "   ";
  d.Routes = {"a%%b.example.com"};
  d.StatusMessages = {"%s"};
  DumpDeployment2(c, d);
  ASSERT_EQ(ui.lines.size(), 16u);
  EXPECT_EQ(ui.lines[0], "label: 50%s %d %v");
  EXPECT_EQ(ui.lines[1], "description:    ");
  EXPECT_EQ(ui.lines[3], "routes: a%%b.example.com");
  EXPECT_EQ(ui.lines[14], "status messages:");
  EXPECT_EQ(ui.lines[15], "%s");
}

// What the terminal would act on is shown as escapes; a line break survives only in
// the description and the messages, and the plug-in's own colours go around the result.
TEST_F(RenderTest, MakesServiceTextsVisibleBeforeColouringThem) {
  ColorsOn on(true);
  model::Deployment d = fullRecord();
  d.Label = "shop\x1b]0;title\a\n";
  d.Description = "line one\r\nline\ttwo\r\x1b[2J";
  d.Space = "dev\xC2\x9B";
  d.Routes = {"a.example.com\t", "\xE2\x80\xAE" "b.example.com"};
  d.GroupA.Label = "shop\x1b[31m";
  d.Algorithm = "rb\x7f";
  d.Id = "dep\n1";
  d.Status = "WEIRD\x1b]52;c;aGk=\a";
  d.StatusMessages = {"first\nsecond\x1b[H", "\xE2\x81\xA6isolated"};
  DumpDeployment2(c, d);
  const std::string h = "\x1b[1;38m";
  const std::string reset = "\x1b[0m";
  ASSERT_EQ(ui.lines.size(), 17u);
  EXPECT_EQ(ui.lines[0], h + "label:" + reset + " shop\\x1b]0;title\\a\\n");
  EXPECT_EQ(ui.lines[1], h + "description:" + reset + " line one\r\nline\ttwo\\r\\x1b[2J");
  EXPECT_EQ(ui.lines[2], h + "space:" + reset + " dev\\u009b");
  EXPECT_EQ(ui.lines[3], h + "routes:" + reset + " a.example.com\\t,\\u202eb.example.com");
  EXPECT_EQ(ui.lines[5], h + "start group:" + reset + " \x1b[1;36mshop\\x1b[31m" + reset + " app (4)");
  EXPECT_EQ(ui.lines[7], h + "algorithm:" + reset + " rb\\x7f");
  EXPECT_EQ(ui.lines[8], h + "deployment id:" + reset + " dep\\n1");
  EXPECT_EQ(ui.lines[13], h + "status:" + reset + " weird\\x1b]52;c;agk=\\a");
  EXPECT_EQ(ui.lines[15], "first\nsecond\\x1b[H");
  EXPECT_EQ(ui.lines[16], "\\u2066isolated");
}

TEST_F(RenderTest, ColoursLabelsAsHeadersAndNeverTranslatesThem) {
  ColorsOn on(true);
  SetTranslateFunc(bracketed);
  model::Deployment d = fullRecord();
  d.Status = "FAILED";
  d.StatusMessages.clear();
  DumpDeployment2(c, d);
  const std::string h = "\x1b[1;38m";
  const std::string reset = "\x1b[0m";
  ASSERT_EQ(ui.lines.size(), 15u);
  EXPECT_EQ(ui.lines[0], h + "label:" + reset + " shop-v2");
  EXPECT_EQ(ui.lines[5], h + "start group:" + reset + " \x1b[1;36mshop" + reset + " app (4)");
  EXPECT_EQ(ui.lines[9], h + "transition type:" + reset + " manual");
  EXPECT_EQ(ui.lines[10], h + "rampup duration:" + reset + " completed in 5m");
  EXPECT_EQ(ui.lines[13], h + "status:" + reset + " \x1b[1;31mfailed" + reset);
  EXPECT_EQ(ui.lines[14], h + "status messages:" + reset + " <none>");
}

TEST_F(RenderTest, PrintsServiceInformationWithTheEndpointInUse) {
  ColorsOn off(false);
  struct Case {
    const char* what;
    model::UpdateServerInfo info;
    Lines want;
  };
  const Case cases[] = {
      {"full",
       {{"aws", "gcp"}, "1.4.2", "https://ui.example.com"},
       {"service endpoint: https://quillmar.example.com", "server version: 1.4.2", "UI endpoint: https://ui.example.com",
        "backends:", "   aws", "   gcp"}},
      {"no UI endpoint",
       {{"100%s"}, "2.0", ""},
       {"service endpoint: https://quillmar.example.com", "server version: 2.0", "backends:", "   100%s"}},
      {"nothing known", {}, {"service endpoint: https://quillmar.example.com", "server version: ", "backends:"}},
      {"texts that would steer the terminal",
       {{"aws\n\x1b[2J"}, "1.0\t\xC2\x85", "https://ui\x1b]8;;x\a"},
       {"service endpoint: https://quillmar.example.com", "server version: 1.0\\t\\u0085",
        "UI endpoint: https://ui\\x1b]8;;x\\a", "backends:", "   aws\\n\\x1b[2J"}},
  };
  for (const Case& tc : cases) {
    ui.lines.clear();
    RenderServiceInfo(c, tc.info);
    EXPECT_EQ(ui.lines, tc.want) << tc.what;
  }
}

TEST_F(RenderTest, TranslatesAndColoursOnlyTheServiceInformationLabels) {
  ColorsOn on(true);
  SetTranslateFunc(bracketed);
  endpoint = "http://localhost:8080";
  RenderServiceInfo(c, {{"aws"}, "1.0", "https://ui"});
  const std::string h = "\x1b[1;38m";
  const std::string reset = "\x1b[0m";
  EXPECT_EQ(ui.lines, (Lines{
                          h + "[service endpoint:]" + reset + " http://localhost:8080",
                          h + "[server version:]" + reset + " 1.0",
                          h + "[UI endpoint:]" + reset + " https://ui",
                          h + "[backends:]" + reset,
                          "   aws",
                      }));
}

}  // namespace
}  // namespace quillmar
