// The only file that speaks curl. libcurl is not linked: the system's libcurl.so.4 is
// opened on the first https call, since linking it would load some 35 libraries into
// every start of the program, including the many that never call the service. It must
// do TLS with OpenSSL, whose verification then finds the trusted roots through a lookup
// of ours (root_lookup.h).
#include "http/curl_connection.h"

// The header supplies types and constants only; every function is reached through the
// table filled from the opened library.
#define CURL_DISABLE_TYPECHECK 1
#define CURL_NO_OLDIES 1
#include <curl/curl.h>
#include <dlfcn.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "http/connect_settings.h"
#include "http/library_symbols.h"
#include "http/root_lookup.h"
#include "http/trusted_roots.h"
#include "util/hidden_prefix.h"
#include "util/system_error.h"

namespace http {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";
constexpr unsigned kMinimumVersion = 0x074d00;  // 7.77.0

struct CurlApi {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_version_info) versionInfo = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_perform) easyPerform = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_send) easySend = nullptr;
  decltype(&curl_easy_recv) easyRecv = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  // Without libcurl's thread-safe feature, its use must be kept to one thread at a time.
  bool threadSafe = false;
};

struct LoadedApi {
  CurlApi api;
  util::Error err;
};

std::mutex gSerialUse;

util::Error openLibrary(CurlApi& api) {
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    return std::string("cannot load ") + kLibraryName + " (the system's libcurl 4 is needed): " +
           (why != nullptr ? why : "not found");
  }
  const bool bound = BindSymbol(library, "curl_global_init", api.globalInit) &&
                     BindSymbol(library, "curl_version_info", api.versionInfo) &&
                     BindSymbol(library, "curl_easy_init", api.easyInit) &&
                     BindSymbol(library, "curl_easy_setopt", api.easySetopt) &&
                     BindSymbol(library, "curl_easy_perform", api.easyPerform) &&
                     BindSymbol(library, "curl_easy_getinfo", api.easyGetinfo) &&
                     BindSymbol(library, "curl_easy_send", api.easySend) &&
                     BindSymbol(library, "curl_easy_recv", api.easyRecv) &&
                     BindSymbol(library, "curl_easy_cleanup", api.easyCleanup) &&
                     BindSymbol(library, "curl_easy_strerror", api.easyStrerror);
  if (!bound) return std::string(kLibraryName) + " lacks a libcurl function";
  const curl_version_info_data* info = api.versionInfo(CURLVERSION_NOW);
  if (info == nullptr || info->version_num < kMinimumVersion) {
    return std::string(kLibraryName) + " is libcurl " + (info != nullptr ? info->version : "?") +
           "; 7.77.0 or later is needed";
  }
  const std::string_view tls = info->ssl_version != nullptr ? info->ssl_version : "no TLS library";
  if (tls.rfind("OpenSSL/", 0) != 0) {
    return std::string(kLibraryName) + " does TLS with " + std::string(tls) + "; one built with OpenSSL is needed";
  }
  if (util::Error err = BindRootLookup(library)) return err;
  api.threadSafe = (info->features & CURL_VERSION_THREADSAFE) != 0;
  std::unique_lock<std::mutex> serial(gSerialUse, std::defer_lock);
  if (!api.threadSafe) serial.lock();
  if (api.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::string("libcurl could not be initialised");
  return std::nullopt;
}

// The library, opened and initialised exactly once per process.
const LoadedApi& loadedApi() {
  static LoadedApi loaded;
  static std::once_flag once;
  std::call_once(once, [] { loaded.err = openLibrary(loaded.api); });
  return loaded;
}

class CurlConnection final : public Connection {
 public:
  explicit CurlConnection(const CurlApi& api) : api_(api), serial_(gSerialUse, std::defer_lock) {
    if (!api_.threadSafe) serial_.lock();
  }

  // Connects, trusting `roots`; the handle keeps the connection until this is destroyed.
  util::Error open(const Url& url, util::Result<std::shared_ptr<const TrustedRoots>> roots) {
    handle_.reset(api_.easyInit());
    if (!handle_) return std::string("libcurl could not make a handle");
    target_ = url.String();
    // Only the connection is made: no request is sent, so no HTTP setting applies but the
    // version, which decides what the TLS handshake offers (ALPN "http/1.1" alone).
    bool ok = set(CURLOPT_URL, target_.c_str()) && set(CURLOPT_ERRORBUFFER, errorBuffer_) &&
              set(CURLOPT_NOSIGNAL, 1L) && set(CURLOPT_CONNECT_ONLY, 1L) &&
              set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1}) &&
              set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectTimeout.count())) &&
              // Straight to the service: an empty proxy also stops libcurl reading *_proxy.
              set(CURLOPT_PROXY, "") && set(CURLOPT_NOPROXY, "*") && set(CURLOPT_SSL_VERIFYPEER, 1L) &&
              set(CURLOPT_SSL_VERIFYHOST, 2L);
    // Older libraries lack this option; the scheme was checked before in any case.
    api_.easySetopt(handle_.get(), CURLOPT_PROTOCOLS_STR, "https");
    if (roots.err) return roots.err;
    roots_ = std::move(roots.value);
    if (!ok || !trustRootsOnly()) return std::string("libcurl refused a setting");

    const CURLcode rc = api_.easyPerform(handle_.get());
    if (rc != CURLE_OK) return errorText(rc);
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (api_.easyGetinfo(handle_.get(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD) {
      return std::string("libcurl kept no connection");
    }
    socket_ = socket;
    KeepAlive(socket_);
    return std::nullopt;
  }

  // The TLS library may hold bytes already decrypted: the socket is waited on only once
  // libcurl says that nothing is left to take.
  util::Result<std::size_t> Read(char* data, std::size_t size) override {
    for (;;) {
      std::size_t got = 0;
      errorBuffer_[0] = '\0';
      const CURLcode rc = api_.easyRecv(handle_.get(), data, size, &got);
      if (rc == CURLE_OK) return {got, std::nullopt};
      if (rc != CURLE_AGAIN) return util::Result<std::size_t>::failure(*errorText(rc));
      if (util::Error err = waitFor(POLLIN)) return util::Result<std::size_t>::failure(*err);
    }
  }

  util::Error WriteAll(std::string_view bytes) override {
    while (!bytes.empty()) {
      std::size_t sent = 0;
      errorBuffer_[0] = '\0';
      const CURLcode rc = api_.easySend(handle_.get(), bytes.data(), bytes.size(), &sent);
      if (rc != CURLE_OK && rc != CURLE_AGAIN) return errorText(rc);
      bytes.remove_prefix(sent);
      if (sent == 0) {
        if (util::Error err = waitFor(POLLOUT)) return err;
      }
    }
    return std::nullopt;
  }

 private:
  template <typename V>
  bool set(CURLoption option, V value) {
    return api_.easySetopt(handle_.get(), option, value) == CURLE_OK;
  }

  // Trusts exactly the roots the platform's tools would, never libcurl's built-in path:
  // the store starts empty, and the verification finds each root by name as it needs it.
  bool trustRootsOnly() {
    return set(CURLOPT_CAINFO, static_cast<const char*>(nullptr)) &&
           set(CURLOPT_CAPATH, static_cast<const char*>(nullptr)) &&
           set(CURLOPT_SSL_CTX_FUNCTION, &lookUpRoots) && set(CURLOPT_SSL_CTX_DATA, roots_.get());
  }

  static CURLcode lookUpRoots(CURL*, void* sslContext, void* roots) {
    return InstallRootLookup(sslContext, *static_cast<const TrustedRoots*>(roots)) ? CURLE_OK : CURLE_OUT_OF_MEMORY;
  }

  // libcurl's own words for what failed, else its text for the code.
  util::Error errorText(CURLcode rc) const {
    const std::string_view message(errorBuffer_);
    // A message that fills the buffer was cut there by libcurl, within whatever it quotes
    // (a host name the user gave may hold the access token).
    if (message.size() == sizeof errorBuffer_ - 1) return util::HiddenCutText(message);
    if (!message.empty()) return std::string(message);
    return std::string(api_.easyStrerror(rc));
  }

  util::Error waitFor(short events) const {
    for (;;) {
      pollfd waiting{socket_, events, 0};
      if (::poll(&waiting, 1, -1) >= 0) return std::nullopt;
      if (errno != EINTR) return "poll: " + util::SystemMessage(errno);
    }
  }

  const CurlApi& api_;
  std::unique_lock<std::mutex> serial_;  // released after the handle's cleanup
  // What libcurl is handed by pointer comes before the handle, so that it outlives
  // curl_easy_cleanup.
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::string target_;
  std::shared_ptr<const TrustedRoots> roots_;
  std::unique_ptr<CURL, void (*)(CURL*)> handle_{nullptr, api_.easyCleanup};
  curl_socket_t socket_ = CURL_SOCKET_BAD;
};

// The trusted roots, read on a thread of their own while the first call loads libcurl on
// this one: the handshake needs both, each takes milliseconds, and most of reading a
// store is waiting for the system. Later calls find both done; so does a call that
// cannot start the thread, at the cost of the wait.
std::future<util::Result<std::shared_ptr<const TrustedRoots>>> rootsWhileLoading() {
  static std::atomic<bool> loading{false};
  if (!loading.exchange(true)) {
    try {
      return std::async(std::launch::async, ProcessTrustedRoots);
    } catch (const std::system_error&) {
      // No thread to be had (a limit on them): read here.
    }
  }
  return std::async(std::launch::deferred, ProcessTrustedRoots);
}

}  // namespace

util::Result<std::unique_ptr<Connection>> ConnectWithCurl(const Url& url) {
  using Outcome = util::Result<std::unique_ptr<Connection>>;
  std::future<util::Result<std::shared_ptr<const TrustedRoots>>> roots = rootsWhileLoading();
  const LoadedApi& loaded = loadedApi();
  if (loaded.err) return Outcome::failure(*loaded.err);
  auto connection = std::make_unique<CurlConnection>(loaded.api);
  if (util::Error err = connection->open(url, roots.get())) return Outcome::failure(*err);
  return {std::move(connection), std::nullopt};
}

}  // namespace http
