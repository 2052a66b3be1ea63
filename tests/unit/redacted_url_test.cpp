#include <gtest/gtest.h>

#include <string>

#include "util/redacted_url.h"
#include "util/token_hiding.h"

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
      // Text that does not parse with an authority: the password may hold what ended the
      // authority, and runs from the user name's ":" to the last "@".
      {"unparseable: a \"/\" in the password", "http://alice:pw/hunter2@127.0.0.1:8080",
       "http://alice:***@127.0.0.1:8080"},
      {"unparseable: a \"?\" in the password", "http://alice:pw?hunter2@127.0.0.1:8080/v1/s/",
       "http://alice:***@127.0.0.1:8080/v1/s/"},
      {"unparseable: a \"#\" in the password", "http://alice:pw#hunter2@h/v1", "http://alice:***@h/v1"},
      {"unparseable: \"/\" and \"@\" in the password", "https://alice:a/b@c@h", "https://alice:***@h"},
      {"unparseable: no scheme", "alice:pw-hunter2@127.0.0.1:8080/v1/s/", "alice:***@127.0.0.1:8080/v1/s/"},
      {"unparseable: no scheme, \"/\" in the password", "alice:p/w@h", "alice:***@h"},
      {"unparseable: an escape in what is read as the host", "http://alice:p%4/x@h", "http://alice:***@h"},
      {"unparseable: an \"@\" in the path is taken for the password's end", "http://alice:pw@h%zz/a@b",
       "http://alice:***@b"},
      {"unparseable: a port may be a password's start", "http://h:80/%zz@x", "http://h:***@x"},
      {"unparseable: a user without password", "http://alice/pw@h%zz/", "http://alice/pw@h%zz/"},
      {"unparseable: the \":\" after the last \"@\"", "alice@host:x", "alice@host:x"},
      {"unparseable: a \"/\" before the \":\" is no user name", "/v1/a:b@c", "/v1/a:b@c"},
      {"unparseable: a \"?\" before the \":\" is no user name", "?a:b@c", "?a:b@c"},
      // A text that parses with an authority is read as it is, even where a password
      // looks like a port.
      {"parses: a password of digits before a \"/\" is a port", "http://alice:12/x@h", "http://alice:12/x@h"},
      {"parses: \":\" and \"@\" in the path and query", "http://h:80/a:b@c?d:e@f", "http://h:80/a:b@c?d:e@f"},
      {"parses: user information and an \"@\" in the path", "http://u:p@h/a:b@c", "http://u:***@h/a:b@c"},
      {"not a URL at all", "no address here", "no address here"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, RedactedUrl(c.url)) << c.what;
}

TEST(UrlParseError, HidesThePasswordAndWhatTheReasonQuotesOfIt) {
  struct ErrorCase {
    const char* what;
    std::string text;
    std::string reason;
    std::string piece;  // found in `text` after `pieceAfter`; empty for none
    std::size_t pieceAfter;
    bool withFragment;
    std::string error;
  };
  const ErrorCase cases[] = {
      {"a piece within the password", "http://u:pw/x@h", "invalid port \":pw\" after host", ":pw", 0, true,
       "parse http://u:***@h: invalid port \"***\" after host"},
      {"a piece that ends past the password", "http://u:p/a%4@h", "invalid URL escape \"%4@\"", "%4@", 0, true,
       "parse http://u:***@h: invalid URL escape \"***\""},
      {"a piece that begins before it", "http://u%:p@h", "invalid URL escape \"%:p\"", "%:p", 0, true,
       "parse http://u%:***@h: invalid URL escape \"***\""},
      {"a piece after the password", "http://u:p@h/%zz", "invalid URL escape \"%zz\"", "%zz", 0, true,
       "parse http://u:***@h/%zz: invalid URL escape \"%zz\""},
      {"the same piece after the password", "http://u:%zz@h/%zz", "invalid URL escape \"%zz\"", "%zz", 14, true,
       "parse http://u:***@h/%zz: invalid URL escape \"%zz\""},
      {"no password", "http://h:x/", "invalid port \":x\" after host", ":x", 0, true,
       "parse http://h:x/: invalid port \":x\" after host"},
      {"a reason that quotes nothing", "http://u:pw@h%/", "hexadecimal escape in host", "", 0, true,
       "parse http://u:***@h%/: hexadecimal escape in host"},
      {"the fragment left out", "http://u:p#q@h/%zz#frag", "invalid URL escape \"%zz\"", "%zz", 0, false,
       "parse http://u:***@h/%zz: invalid URL escape \"%zz\""},
      {"the fragment kept", "http://h/p#frag%zz", "invalid URL escape \"%zz\"", "%zz", 0, true,
       "parse http://h/p#frag%zz: invalid URL escape \"%zz\""},
      {"shown visibly", "http://h:\xe2\x80\xae\x1b/", "invalid port \":\xe2\x80\xae\x1b\" after host",
       ":\xe2\x80\xae\x1b", 0, true, "parse http://h:\\u202e\\x1b/: invalid port \":\\u202e\\x1b\" after host"},
  };
  for (const ErrorCase& c : cases) {
    const std::string_view text = c.text;
    const std::string_view piece =
        c.piece.empty() ? std::string_view() : text.substr(text.find(c.piece, c.pieceAfter), c.piece.size());
    EXPECT_EQ(c.error, UrlParseError(text, UrlFault{c.reason, piece}, c.withFragment)) << c.what;
  }
}

// The fragment is cut off after the access token is hidden in the whole address: a
// token across the "#" is left out whole, not shown up to it.
TEST(UrlParseError, HidesTheAccessTokenBeforeItLeavesOutTheFragment) {
  SetAccessTokenToHide("bearer SECRET#tok-8f3a9c");
  const UrlFault fault{"invalid URL escape \"%zz\"", {}};
  EXPECT_EQ("parse http://h/a: invalid URL escape \"%zz\"",
            UrlParseError("http://h/aSECRET#tok-8f3a9c/%zz", fault, false));
  EXPECT_EQ("parse http://h/a: invalid URL escape \"%zz\"",
            UrlParseError("http://h/asecret#TOK-8f3a9c/%zz#frag", fault, false));
  EXPECT_EQ("parse http://h/[PRIVATE DATA HIDDEN]: invalid URL escape \"%zz\"",
            UrlParseError("http://h/SECRET#tok-8f3a9c", fault, true));
  SetAccessTokenToHide("bearer SECRET-tok-8f3a9c");
  EXPECT_EQ("parse http://h/[PRIVATE DATA HIDDEN]/%zz: invalid URL escape \"%zz\"",
            UrlParseError("http://h/secret-TOK-8f3a9c/%zz#SECRET-tok-8f3a9c", fault, false));
  SetAccessTokenToHide("");
}

}  // namespace
}  // namespace util
