#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "cmd/render.h"
#include "host/terminal.h"
#include "host/trace.h"
#include "scoped_env.h"
#include "util/clock.h"
#include "util/output.h"

namespace quillmar {
namespace {

TEST(RenderCommandIndicator, FillsTheBannerWithColouredNames) {
  std::string out;
  std::string err;
  util::CaptureStandardStreamsForTesting(&out, &err);
  terminal::UI ui;
  MultiCmd c;
  c.ui = &ui;
  c.orgName = "my-org";
  c.userName = "me@example.com";
  const std::string space = "dev";
  c.spaceName = &space;

  EXPECT_FALSE(RenderCommandIndicator(c, "Performing quillmar-show command"));
  const std::string empty;
  c.spaceName = &empty;
  c.orgName.clear();
  terminal::SetColorsEnabledForTesting(true);
  EXPECT_FALSE(RenderCommandIndicator(c, "{{.Odd}} %s"));
  terminal::SetColorsEnabledForTesting(false);

  util::CaptureStandardStreamsForTesting(nullptr, nullptr);
  EXPECT_EQ(out,
            "Performing quillmar-show command in org my-org / space dev as me@example.com...\n"
            "{{.Odd}} %s in org \x1b[1;36m\x1b[0m / space \x1b[1;36m\x1b[0m as \x1b[1;36mme@example.com\x1b[0m...\n");
  EXPECT_EQ(err, "");
}

// Fixes the clock and the local zone for one test.
class TraceHeadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    util::CaptureStandardStreamsForTesting(&out_, &err_);
    trace::NewLogger("true");
    // 2026-03-04T05:06:07.9Z
    util::SetNowForTesting([] { return util::UnixNanos{1772600767} * util::Second + 900 * util::Millisecond; });
  }
  void TearDown() override {
    util::SetNowForTesting({});
    trace::ResetForTesting();
    util::CaptureStandardStreamsForTesting(nullptr, nullptr);
    terminal::SetColorsEnabledForTesting(false);
    tz_.reset();  // restores the original zone
    ::tzset();
  }
  void zone(const char* tz) {
    tz_->set("TZ", tz);
    ::tzset();
  }

  std::string out_;
  std::string err_;
  std::optional<testing_support::ScopedEnv> tz_{std::in_place};
};

TEST_F(TraceHeadingTest, WritesTheWordAndTheLocalTimeOnOneLine) {
  struct Case {
    const char* tz;
    const char* want;
  };
  const Case cases[] = {
      {"UTC0", "REQUEST: [2026-03-04T05:06:07Z]\n"},
      {"EET-2", "REQUEST: [2026-03-04T07:06:07+02:00]\n"},
      {"NST+3:30", "REQUEST: [2026-03-04T01:36:07-03:30]\n"},
      {"LHT-10:30", "REQUEST: [2026-03-04T15:36:07+10:30]\n"},
  };
  MultiCmd c;
  for (const Case& test : cases) {
    out_.clear();
    zone(test.tz);
    EXPECT_FALSE(RenderMessageWithTime(c, "REQUEST"));
    EXPECT_EQ(out_, test.want) << test.tz;
  }
}

TEST_F(TraceHeadingTest, CarriesTheHeaderColourAndIsDiscardedWithoutATrace) {
  zone("UTC0");
  terminal::SetColorsEnabledForTesting(true);
  MultiCmd c;
  RenderMessageWithTime(c, "RESPONSE");
  EXPECT_EQ(out_, "\x1b[1;38mRESPONSE\x1b[0m: [2026-03-04T05:06:07Z]\n");
  out_.clear();
  trace::NewLogger("false");
  RenderMessageWithTime(c, "RESPONSE");
  EXPECT_EQ(out_, "");
}

TEST_F(TraceHeadingTest, TimesBefore1970RoundTowardsThePast) {
  zone("UTC0");
  util::SetNowForTesting([] { return util::UnixNanos{-1}; });
  MultiCmd c;
  RenderMessageWithTime(c, "REQUEST");
  EXPECT_EQ(out_, "REQUEST: [1969-12-31T23:59:59Z]\n");
}

}  // namespace
}  // namespace quillmar
