// The names are made and compared by OpenSSL itself, so that the key is checked against
// the comparison it must agree with.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

#include "http/certificate_names.h"

namespace http {
namespace {

// Deleter, so a Name frees its X509_NAME through OpenSSL when it goes out of scope.
struct NameFree {
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};
using Name = std::unique_ptr<X509_NAME, NameFree>;

// One attribute of a name: its type, its value's ASN.1 string type and bytes, and
// whether it joins the relative name before it (a multi-valued one).
struct Attribute {
  const char* type;
  int stringType;
  std::string bytes;
  // When true, the attribute is added to the relative name of the one before it instead of
  // starting a new one.
  bool sameSet = false;
};

// Appends each attribute at the end (position -1); set argument 0 starts a new relative name, -1
// joins the last one. EXPECT rather than ASSERT, so a failed entry is reported and the name is
// still returned.
Name makeName(const std::vector<Attribute>& attributes) {
  Name name(X509_NAME_new());
  for (const Attribute& a : attributes) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(a.bytes.data());
    EXPECT_EQ(X509_NAME_add_entry_by_txt(name.get(), a.type, a.stringType, bytes, static_cast<int>(a.bytes.size()), -1,
                                         a.sameSet ? -1 : 0),
              1)
        << a.type;
  }
  return name;
}

std::string derOf(const X509_NAME* name) {
  unsigned char* out = nullptr;
  // With out null, i2d allocates the buffer itself, and it must be given back with OPENSSL_free.
  const int size = i2d_X509_NAME(name, &out);
  std::string der(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
  OPENSSL_free(out);
  return der;
}

// A BMPString holds two big-endian bytes per character, so for ASCII each byte gets a zero byte
// before it: "Ab" becomes "\0A\0b".
std::string bmp(const std::string& ascii) {
  std::string wide;
  for (const char c : ascii) wide += std::string(1, '\0') + c;
  return wide;
}

constexpr int kUtf8 = V_ASN1_UTF8STRING;
constexpr int kPrintable = V_ASN1_PRINTABLESTRING;

// Names that OpenSSL takes for equal share their key; the others here, all of them
// close to each other, do not.
TEST(NameMatchKey, AgreesWithOpenSslOnWhichNamesAreEqual) {
  struct Case {
    const char* what;
    std::vector<Attribute> a, b;
    bool equal;
  };
  // Within one relative name the order of attributes does not matter; across relative names it
  // does, and so does the count of them.
  const Case cases[] = {
      {"the same bytes", {{"CN", kUtf8, "Example Root"}}, {{"CN", kUtf8, "Example Root"}}, true},
      {"UTF8String and PrintableString", {{"CN", kUtf8, "Example Root"}}, {{"CN", kPrintable, "Example Root"}}, true},
      {"letters in another case", {{"O", kUtf8, "Example Corp"}}, {{"O", kUtf8, "EXAMPLE corp"}}, true},
      {"blanks around and between", {{"CN", kPrintable, " Example   Root "}}, {{"CN", kUtf8, "example root"}}, true},
      {"a BMPString", {{"CN", V_ASN1_BMPSTRING, bmp("Example Root")}}, {{"CN", kUtf8, "example root"}}, true},
      {"a T61String", {{"CN", V_ASN1_T61STRING, "Example Root"}}, {{"CN", kUtf8, "Example Root"}}, true},
      {"letters beyond ASCII", {{"CN", kUtf8, "Wurzel \xc3\x84rger"}}, {{"CN", kUtf8, "WURZEL \xc3\x84RGER"}}, true},
      {"a relative name of two attributes in either order",
       {{"C", kPrintable, "DE"}, {"O", kUtf8, "Example"}, {"CN", kUtf8, "Root", true}},
       {{"C", kPrintable, "DE"}, {"CN", kUtf8, "Root"}, {"O", kUtf8, "Example", true}},
       true},
      {"another value", {{"CN", kUtf8, "Example Root 1"}}, {{"CN", kUtf8, "Example Root 2"}}, false},
      {"another attribute type", {{"CN", kUtf8, "Example"}}, {{"O", kUtf8, "Example"}}, false},
      {"relative names in another order",
       {{"C", kPrintable, "DE"}, {"CN", kUtf8, "Root"}},
       {{"CN", kUtf8, "Root"}, {"C", kPrintable, "DE"}},
       false},
      {"one relative name more", {{"CN", kUtf8, "Root"}}, {{"CN", kUtf8, "Root"}, {"CN", kUtf8, "Root"}}, false},
  };
  for (const Case& c : cases) {
    const Name a = makeName(c.a), b = makeName(c.b);
    // First checks that OpenSSL gives the verdict the case expects, so the key is never compared
    // against a wrong expectation.
    ASSERT_EQ(X509_NAME_cmp(a.get(), b.get()) == 0, c.equal) << c.what;
    const auto keyA = NameMatchKey(derOf(a.get())), keyB = NameMatchKey(derOf(b.get()));
    ASSERT_TRUE(keyA && keyB) << c.what;
    EXPECT_EQ(*keyA == *keyB, c.equal) << c.what;
  }
}

TEST(NameMatchKey, RefusesWhatIsNoName) {
  const Name name = makeName({{"CN", kUtf8, "Root"}});
  const std::string der = derOf(name.get());
  // Empty input, a name cut one byte short, one with a byte after it, and two short hand-made
  // encodings: no key for any of them.
  for (const std::string& bad : {std::string(), der.substr(0, der.size() - 1), der + "x", std::string("\x31\x00", 2),
                                 std::string("\x30\x03\x31\x01\x05", 5)}) {
    EXPECT_FALSE(NameMatchKey(bad));
  }
}

struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

// A self-signed certificate of `subject`, in DER; version 1 has no version field.
std::string certificateDer(const X509_NAME* subject, long version) {
  std::unique_ptr<X509, CertificateFree> certificate(X509_new());
  EVP_PKEY* key = EVP_EC_gen("P-256");
  EXPECT_NE(key, nullptr);
  // The field counts from zero: 0 makes a version 1 certificate, 2 a version 3 one.
  X509_set_version(certificate.get(), version);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 7);
  X509_set_subject_name(certificate.get(), subject);
  X509_set_issuer_name(certificate.get(), subject);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
  X509_set_pubkey(certificate.get(), key);
  EXPECT_GT(X509_sign(certificate.get(), key, EVP_sha256()), 0);
  EVP_PKEY_free(key);
  unsigned char* out = nullptr;
  const int size = i2d_X509(certificate.get(), &out);
  std::string der(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
  OPENSSL_free(out);
  return der;
}

TEST(CertificateSubject, FindsTheSubjectOfACertificateOfEitherVersion) {
  const Name subject = makeName({{"C", kPrintable, "DE"}, {"CN", kUtf8, "Quillmar Unit Root"}});
  // Both versions, since the subject has to be found whether or not the version field is present.
  for (const long version : {0L, 2L}) {
    const std::string der = certificateDer(subject.get(), version);
    EXPECT_EQ(CertificateSubject(der), derOf(subject.get())) << version;
    // A certificate cut after 40 bytes yields no subject.
    EXPECT_FALSE(CertificateSubject(der.substr(0, 40))) << version;
  }
  // Neither arbitrary bytes nor empty input yield a subject.
  EXPECT_FALSE(CertificateSubject("AAA"));
  EXPECT_FALSE(CertificateSubject(""));
}

}  // namespace
}  // namespace http
