// The only file that speaks OpenSSL. It is not linked: its functions are those of the
// TLS library that libcurl loaded; only types and constants come from its headers.
#include "http/root_lookup.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <string>
#include <string_view>

#include "http/library_symbols.h"
#include "http/trusted_roots.h"

namespace http {
namespace {

struct OpenSslApi {
  decltype(&SSL_CTX_get_cert_store) contextStore = nullptr;
  decltype(&X509_LOOKUP_meth_new) newLookupMethod = nullptr;
  decltype(&X509_LOOKUP_meth_set_get_by_subject) setLookupBySubject = nullptr;
  decltype(&X509_STORE_add_lookup) addLookup = nullptr;
  decltype(&X509_LOOKUP_set_method_data) setLookupData = nullptr;
  decltype(&X509_LOOKUP_get_method_data) lookupData = nullptr;
  decltype(&X509_LOOKUP_get_store) lookupStore = nullptr;
  decltype(&i2d_X509_NAME) nameToDer = nullptr;
  decltype(&d2i_X509) certificateFromDer = nullptr;
  decltype(&X509_free) freeCertificate = nullptr;
  decltype(&X509_STORE_add_cert) addCertificate = nullptr;
  decltype(&X509_STORE_get0_objects) storeObjects = nullptr;
  decltype(&X509_OBJECT_retrieve_by_subject) findBySubject = nullptr;
  decltype(&X509_OBJECT_get0_X509) objectCertificate = nullptr;
  decltype(&X509_OBJECT_set1_X509) setObjectCertificate = nullptr;
  decltype(&ERR_set_mark) setErrorMark = nullptr;
  decltype(&ERR_pop_to_mark) popToErrorMark = nullptr;
  X509_LOOKUP_METHOD* method = nullptr;  // made once, used by every connection's store
};

// Written once by BindRootLookup, before any connection; read-only afterwards.
OpenSslApi gSsl;

std::string derOf(const X509_NAME* name) {
  const int size = gSsl.nameToDer(name, nullptr);
  if (size <= 0) return {};
  std::string der(static_cast<std::size_t>(size), '\0');
  unsigned char* out = reinterpret_cast<unsigned char*>(der.data());
  gSsl.nameToDer(name, &out);
  return der;
}

// OpenSSL asks for the certificates named `name`: those of the roots are added to the
// store, and one of them is handed back the way OpenSSL's own lookups hand it, borrowed
// from the store (the caller takes a reference of its own). OpenSSL then picks among all
// of that name in the store, so two roots that share a name are both tried.
int offerRoots(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret) {
  if (type != X509_LU_X509 || name == nullptr) return 0;
  const auto* roots = static_cast<const TrustedRoots*>(gSsl.lookupData(lookup));
  X509_STORE* store = gSsl.lookupStore(lookup);
  if (roots == nullptr || store == nullptr) return 0;
  // A root that does not parse is passed over; its errors must not stand in for the
  // handshake's own in what libcurl reports.
  gSsl.setErrorMark();
  for (const std::string_view der : roots->named(derOf(name))) {
    const auto* in = reinterpret_cast<const unsigned char*>(der.data());
    X509* root = gSsl.certificateFromDer(nullptr, &in, static_cast<long>(der.size()));
    if (root == nullptr) continue;
    gSsl.addCertificate(store, root);
    gSsl.freeCertificate(root);  // the store holds a reference of its own
  }
  gSsl.popToErrorMark();
  X509_OBJECT* held = gSsl.findBySubject(gSsl.storeObjects(store), X509_LU_X509, name);
  if (held == nullptr) return 0;
  X509* certificate = gSsl.objectCertificate(held);
  if (certificate == nullptr || gSsl.setObjectCertificate(ret, certificate) != 1) return 0;
  gSsl.freeCertificate(certificate);  // borrowed: the reference stays the store's
  return 1;
}

}  // namespace

util::Error BindRootLookup(void* library) {
  OpenSslApi& a = gSsl;
  const bool bound = BindSymbol(library, "SSL_CTX_get_cert_store", a.contextStore) &&
                     BindSymbol(library, "X509_LOOKUP_meth_new", a.newLookupMethod) &&
                     BindSymbol(library, "X509_LOOKUP_meth_set_get_by_subject", a.setLookupBySubject) &&
                     BindSymbol(library, "X509_STORE_add_lookup", a.addLookup) &&
                     BindSymbol(library, "X509_LOOKUP_set_method_data", a.setLookupData) &&
                     BindSymbol(library, "X509_LOOKUP_get_method_data", a.lookupData) &&
                     BindSymbol(library, "X509_LOOKUP_get_store", a.lookupStore) &&
                     BindSymbol(library, "i2d_X509_NAME", a.nameToDer) &&
                     BindSymbol(library, "d2i_X509", a.certificateFromDer) &&
                     BindSymbol(library, "X509_free", a.freeCertificate) &&
                     BindSymbol(library, "X509_STORE_add_cert", a.addCertificate) &&
                     BindSymbol(library, "X509_STORE_get0_objects", a.storeObjects) &&
                     BindSymbol(library, "X509_OBJECT_retrieve_by_subject", a.findBySubject) &&
                     BindSymbol(library, "X509_OBJECT_get0_X509", a.objectCertificate) &&
                     BindSymbol(library, "X509_OBJECT_set1_X509", a.setObjectCertificate) &&
                     BindSymbol(library, "ERR_set_mark", a.setErrorMark) &&
                     BindSymbol(library, "ERR_pop_to_mark", a.popToErrorMark);
  if (!bound) return std::string("libcurl's TLS library lacks an OpenSSL 1.1 or 3 function");
  a.method = a.newLookupMethod("quillmar trusted roots");
  if (a.method == nullptr || a.setLookupBySubject(a.method, offerRoots) != 1) {
    return std::string("OpenSSL could not make the lookup of trusted roots");
  }
  return std::nullopt;
}

bool InstallRootLookup(void* sslContext, const TrustedRoots& roots) {
  X509_STORE* store = gSsl.contextStore(static_cast<SSL_CTX*>(sslContext));
  if (store == nullptr) return false;
  X509_LOOKUP* lookup = gSsl.addLookup(store, gSsl.method);
  return lookup != nullptr && gSsl.setLookupData(lookup, const_cast<TrustedRoots*>(&roots)) == 1;
}

}  // namespace http
