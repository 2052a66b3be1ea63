#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/pem_certificates.h"

namespace http {
namespace {

TEST(DecodePemBase64, ReadsBase64AcrossLinesAndRefusesWhatIsNone) {
  struct Case {
    const char* body;
    bool ok;
    std::string der;
  };
  const Case cases[] = {
      {"", true, ""},
      {"QUJD", true, "ABC"},
      {"\nQUJD\r\nREVG\n", true, "ABCDEF"},
      {"QU JD\tRE\nVG", true, "ABCDEF"},  // blanks inside a group
      {"QUJDRA==", true, "ABCD"},
      {"QUJDREU=", true, "ABCDE"},
      {"QUJDRA=\n=\n", true, "ABCD"},
      {"QUJDRA", false, ""},       // a partial group
      {"QUJDR===", false, ""},     // one character of a group
      {"QUJDRA==QUJD", false, ""},  // padding that does not end it
      {"QUJD!REVG", false, ""},
      {"Proc-Type: 4,ENCRYPTED\nQUJD", false, ""},
      {"QUJDRA=", false, ""},
      {"/+/+", true, "\xff\xef\xfe"},
  };
  for (const Case& c : cases) {
    std::string der = "left over";
    EXPECT_EQ(DecodePemBase64(c.body, der), c.ok) << c.body;
    EXPECT_EQ(der, c.der) << c.body;
  }
}

TEST(ForEachPemCertificate, HandsOverTheTextOfEachCertificateBlock) {
  const std::string text =
      "Bag Attributes\n-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----\n"
      "-----BEGIN PRIVATE KEY-----\nS0VZ\n-----END PRIVATE KEY-----\n"
      "-----BEGIN TRUSTED CERTIFICATE-----\nVFJV\n-----END TRUSTED CERTIFICATE-----\n"
      "-----BEGIN CERTIFICATE-----REVG-----END CERTIFICATE-----"
      "-----BEGIN CERTIFICATE-----\nR0hJ\n";  // never ended
  std::vector<std::string> bodies;
  ForEachPemCertificate(text, [&bodies](std::string_view body) { bodies.emplace_back(body); });
  EXPECT_EQ(bodies, (std::vector<std::string>{"\nQUJD\n", "REVG"}));
}

}  // namespace
}  // namespace http
