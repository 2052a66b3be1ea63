/*
 * Pins how the service endpoint is derived: from the named environment variable when it holds
 * text, otherwise from the API endpoint, with each failure giving its error text and an empty
 * value. Every case runs through one MultiCmd under its own ScopedEnv. One test swaps the
 * process-wide translate function and then restores the en_US one, so the tests after it see
 * normal messages.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "build_info.h"
#include "cmd/multi_cmd.h"
#include "i18n/translate.h"
#include "scoped_env.h"

namespace quillmar {
namespace {

using testing_support::ScopedEnv;

// A name is the fixed prefix plus the suffix in upper case, so "trace" gives the same name as
// "TRACE".
TEST(ServiceEndpoint, VariableNames) {
  EXPECT_EQ(getCfEnvVarName("ENDPOINT"), "CF_QUILLMAR_ENDPOINT");
  EXPECT_EQ(getCfEnvVarName("trace"), "CF_QUILLMAR_TRACE");
  EXPECT_EQ(MultiCmd::ServiceEndpointEnvVarName(), "CF_QUILLMAR_ENDPOINT");
}

TEST(ServiceEndpoint, DefaultFromTheVariableOrTheApiEndpoint) {
  const std::string label = buildinfo::kServiceHostLabel;
  struct Case {
    std::optional<std::string> variable;
    std::string apiEndpoint;
    std::string want;  // the endpoint, or the error text
    bool fails;
  };
  // A non-empty variable wins and is kept as typed when its scheme is http or https in any case;
  // other schemes and texts without a scheme give Invalid URL. Bad escapes give a parse error that
  // quotes the URL without its fragment. With the variable empty or unset, the API endpoint's
  // first host label is replaced by the label under https, with port and path kept:
  // api.sys.example.com becomes label.sys.example.com. With neither, the login message is
  // returned.
  const Case cases[] = {
      {"https://svc.example.com:8443/base", "https://api.x.com", "https://svc.example.com:8443/base", false},
      {"https://svc.example.com:8443/base/", "", "https://svc.example.com:8443/base/", false},
      {"HTTP://Svc.Example.com", "", "HTTP://Svc.Example.com", false},
      {"hTTpS://svc", "", "hTTpS://svc", false},
      {"ftp://svc.example.com", "https://api.x.com", "Invalid URL: ftp://svc.example.com", true},
      {"svc.example.com:8443", "", "Invalid URL: svc.example.com:8443", true},
      {"svc.example.com", "", "Invalid URL: svc.example.com", true},
      {"://svc", "", "parse ://svc: missing protocol scheme", true},
      {"https://svc%2e.example.com", "", "parse https://svc%2e.example.com: hexadecimal escape in host", true},
      {"https://svc/%zz#x", "", "parse https://svc/%zz: invalid URL escape \"%zz\"", true},
      {std::nullopt, "", "You must log in to Cirrowen.", true},
      {"", "", "You must log in to Cirrowen.", true},
      {std::nullopt, "https://api.sys.example.com:443/some/path",
       "https://" + label + ".sys.example.com:443/some/path", false},
      {"", "http://api.sys.example.com", "https://" + label + ".sys.example.com", false},
      {std::nullopt, "https://10.0.0.1:8443", "https://" + label + ".0.0.1:8443", false},
      {std::nullopt, "http://localhost:9000", "https://" + label + ".http://localhost:9000", false},
      {std::nullopt, "x.", "https://" + label + ".", false},
  };
  MultiCmd c;
  for (const Case& test : cases) {
    // nullopt leaves the variable unset, and the rows show that this acts like an empty value.
    ScopedEnv env("CF_QUILLMAR_ENDPOINT", test.variable);
    util::Result<std::string> got = c.getCalculatedServiceEndpoint("CF_QUILLMAR_ENDPOINT", test.apiEndpoint);
    const std::string shown = test.variable.value_or("<unset>") + " / " + test.apiEndpoint;
    if (test.fails) {
      ASSERT_TRUE(got.err) << shown;
      EXPECT_EQ(*got.err, test.want) << shown;
      EXPECT_EQ(got.value, "") << shown;
    } else {
      EXPECT_FALSE(got.err) << shown << ": " << got.err.value_or("");
      EXPECT_EQ(got.value, test.want) << shown;
    }
  }
}

// Only the Invalid URL message goes through the translate function, with its data; parse errors
// and the login message come back without the angle brackets.
TEST(ServiceEndpoint, OnlyTheSchemeErrorIsTranslated) {
  SetTranslateFunc([](std::string_view id, const TemplateData* data) {
    return "<" + (data != nullptr ? myT(id, *data) : std::string(id)) + ">";
  });
  MultiCmd c;
  {
    ScopedEnv env("CF_QUILLMAR_ENDPOINT", "ftp://x");
    EXPECT_EQ(c.getCalculatedServiceEndpoint("CF_QUILLMAR_ENDPOINT", "").err, "<Invalid URL: ftp://x>");
  }
  {
    ScopedEnv env("CF_QUILLMAR_ENDPOINT", ":x");
    EXPECT_EQ(c.getCalculatedServiceEndpoint("CF_QUILLMAR_ENDPOINT", "").err, "parse :x: missing protocol scheme");
  }
  ScopedEnv env("CF_QUILLMAR_ENDPOINT", std::nullopt);
  EXPECT_EQ(c.getCalculatedServiceEndpoint("CF_QUILLMAR_ENDPOINT", "").err, "You must log in to Cirrowen.");
  // EXPECT failures do not stop the test, so this restore still runs.
  SetTranslateFunc(i18n::TranslateFuncFor("en_US"));
}

// A dot in the label would add host labels when it replaces the first one.
TEST(ServiceEndpoint, TheLabelIsOneHostLabel) {
  const std::string label = buildinfo::kServiceHostLabel;
  EXPECT_FALSE(label.empty());
  EXPECT_EQ(label.find('.'), std::string::npos);
}

}  // namespace
}  // namespace quillmar
