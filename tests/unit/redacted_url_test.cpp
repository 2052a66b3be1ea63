#include <gtest/gtest.h>

#include <string>

#include "util/redacted_url.h"

namespace util {
namespace {

struct Case {
  const char* what;
  std::string url;
  std::string shown;
};

TEST(RedactedUrl, HidesOnlyThePassword) {
  const Case cases[] = {
      {"user and password", "http://alice:pw@host/v1/x/", "http://alice:***@host/v1/x/"},
      {"https with a port", "https://alice:s3cret@host:8443", "https://alice:***@host:8443"},
      {"no user information", "http://host:80/v1/?a=b#c", "http://host:80/v1/?a=b#c"},
      {"a user without password", "http://alice@host/", "http://alice@host/"},
      {"an empty password", "http://alice:@host/", "http://alice:***@host/"},
      {"an empty user", "http://:pw@host/", "http://:***@host/"},
      {"\"@\" in the password: the last \"@\" ends it", "http://alice:p@ss@host/x", "http://alice:***@host/x"},
      {"\":\" in the password: the first \":\" starts it", "http://alice:a:b@host", "http://alice:***@host"},
      {"escapes in the password", "http://alice:p%40w@host/", "http://alice:***@host/"},
      {"scheme-relative", "//u:p@h/path", "//u:***@h/path"},
      {"IPv6 host", "http://u:p@[::1]:8080/v1", "http://u:***@[::1]:8080/v1"},
      {"IPv6 host without user information", "http://[::1]:8080/v1", "http://[::1]:8080/v1"},
      {"the query ends the authority", "http://host?u:p@x", "http://host?u:p@x"},
      {"the fragment ends the authority", "http://host#u:p@x", "http://host#u:p@x"},
      {"an \"@\" in the path is no user information", "http://host/u:p@x", "http://host/u:p@x"},
      {"a \"//\" within the path opens no authority", "/a//u:p@h", "/a//u:p@h"},
      {"unparseable: a control character", "http://alice:pw@ho\nst/a\x1b", "http://alice:***@ho\nst/a\x1b"},
      {"unparseable: a bad escape in the host", "http://alice:pw@h%zz/", "http://alice:***@h%zz/"},
      {"unparseable: no scheme", "://alice:pw@host/", "://alice:***@host/"},
      {"unparseable: a port that is no number", "http://alice:pw@host:x/", "http://alice:***@host:x/"},
      {"not a URL at all", "no address here", "no address here"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, RedactedUrl(c.url)) << c.what;
}

}  // namespace
}  // namespace util
