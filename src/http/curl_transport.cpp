// The only file that speaks curl. libcurl is not linked: the system's libcurl.so.4 is
// opened on the first service call, since linking it would load some 35 libraries
// into every start of the program, including the many that never call the service.
#include "http/curl_transport.h"

// The header supplies types and constants only; every function is reached through the
// table filled from the opened library.
#define CURL_DISABLE_TYPECHECK 1
#define CURL_NO_OLDIES 1
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/answer_body.h"
#include "http/framing_limits.h"
#include "http/trusted_roots.h"
#include "http/wire_headers.h"

namespace http {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";
constexpr unsigned kMinimumVersion = 0x074d00;  // 7.77.0: the first that takes CA blobs
constexpr long kConnectTimeoutSeconds = 60;     // name lookup, TCP connection and TLS handshake
constexpr long kKeepAliveSeconds = 30;

struct CurlApi {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_version_info) versionInfo = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_perform) easyPerform = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
  // Without libcurl's thread-safe feature, its use must be kept to one thread at a time.
  bool threadSafe = false;
};

struct LoadedApi {
  CurlApi api;
  util::Error err;
};

std::mutex gSerialUse;

template <typename Fn>
bool bindSymbol(void* library, const char* name, Fn& fn) {
  void* symbol = dlsym(library, name);
  static_assert(sizeof(fn) == sizeof(symbol));
  std::memcpy(&fn, &symbol, sizeof fn);
  return symbol != nullptr;
}

util::Error openLibrary(CurlApi& api) {
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    return std::string("cannot load ") + kLibraryName + " (the system's libcurl 4 is needed): " +
           (why != nullptr ? why : "not found");
  }
  const bool bound = bindSymbol(library, "curl_global_init", api.globalInit) &&
                     bindSymbol(library, "curl_version_info", api.versionInfo) &&
                     bindSymbol(library, "curl_easy_init", api.easyInit) &&
                     bindSymbol(library, "curl_easy_setopt", api.easySetopt) &&
                     bindSymbol(library, "curl_easy_perform", api.easyPerform) &&
                     bindSymbol(library, "curl_easy_cleanup", api.easyCleanup) &&
                     bindSymbol(library, "curl_easy_strerror", api.easyStrerror) &&
                     bindSymbol(library, "curl_slist_append", api.slistAppend) &&
                     bindSymbol(library, "curl_slist_free_all", api.slistFreeAll);
  if (!bound) return std::string(kLibraryName) + " lacks a libcurl function";
  const curl_version_info_data* info = api.versionInfo(CURLVERSION_NOW);
  if (info == nullptr || info->version_num < kMinimumVersion) {
    return std::string(kLibraryName) + " is libcurl " + (info != nullptr ? info->version : "?") +
           "; 7.77.0 or later is needed";
  }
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

// libcurl hands over the body as sent (it is asked to undo the chunks, not the gzip)
// and never shows the framing; but it takes chunk extensions of any length, holding none
// of their bytes. A longer run of received bytes with no body byte handed over than a
// chunk line, the end of the chunk before it and the end of the trailer section could
// take is an overlong line.
constexpr std::uint64_t kMaxUndeliveredRun = kMaxFramingLineBytes + 4;

// What one exchange collects from libcurl's callbacks.
struct Exchange {
  Response response;
  bool headersDone = false;         // the final answer's header block has ended
  std::optional<AnswerBody> body;   // made when the final head has ended
  std::uint64_t headerBytes = 0;    // of every head and of the trailer section
  std::uint64_t undeliveredRun = 0;  // body bytes received since the last handed over, trailer lines aside
  util::Error refused;              // why a callback stopped the transfer
};

AnswerBody& bodyOf(Exchange& ex) {
  if (!ex.body) ex.body.emplace(ex.response.headers);
  return *ex.body;
}

void takeHeaderLine(Exchange& ex, std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  Response& r = ex.response;
  if (line.rfind("HTTP/", 0) == 0) {  // a status line: a new answer (after 1xx) begins
    r = Response{};
    ex.headersDone = false;
    const auto sp1 = line.find(' ');
    r.proto = std::string(line.substr(0, sp1));
    if (sp1 != std::string_view::npos) {
      const auto rest = line.substr(sp1 + 1);
      const auto sp2 = rest.find(' ');
      r.statusCode = std::atoi(std::string(rest.substr(0, sp2)).c_str());
      if (sp2 != std::string_view::npos) r.reasonPhrase = std::string(rest.substr(sp2 + 1));
    }
    return;
  }
  // After the final head libcurl hands over the trailer's fields: they are not headers.
  if (ex.headersDone) return;
  if (line.empty()) {
    if (r.statusCode >= 200) {
      ex.headersDone = true;
      bodyOf(ex);
    }
    return;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !r.headers.empty()) {
    r.headers.back().second += " " + std::string(TrimBlanks(line));
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  r.headers.emplace_back(CanonicalHeaderKey(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1))));
}

// A count less than was handed over ends the transfer with a write error.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  Exchange& ex = *static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  ex.headerBytes += bytes;
  // libcurl keeps every line it hands over, the trailer's too, for its header API.
  if (ex.headerBytes > kMaxHeaderBytes) {
    ex.refused = HeaderLimitText();
    return 0;
  }
  if (ex.headersDone) ex.undeliveredRun -= std::min<std::uint64_t>(ex.undeliveredRun, bytes);
  takeHeaderLine(ex, std::string_view(data, bytes));
  return bytes;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  Exchange& ex = *static_cast<Exchange*>(user);
  if (ex.refused) return 0;
  ex.undeliveredRun = 0;
  ex.refused = bodyOf(ex).put(std::string_view(data, size * count));
  return ex.refused ? 0 : size * count;
}

// Sees the body's bytes as they arrive, framing included (libcurl calls this only in
// its verbose mode, and prints nothing itself when it does).
int onDebug(CURL*, curl_infotype type, char*, size_t size, void* user) {
  Exchange& ex = *static_cast<Exchange*>(user);
  if (type != CURLINFO_DATA_IN || ex.refused) return 0;
  ex.undeliveredRun += size;
  ex.refused = bodyOf(ex).received(size);
  return 0;
}

void checkFramingRun(Exchange& ex) {
  if (!ex.refused && ex.undeliveredRun >= kMaxUndeliveredRun) ex.refused = FramingLineTooLongText();
}

// Called as the transfer goes on, whether or not anything is handed over: non-zero ends it.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Exchange& ex = *static_cast<Exchange*>(user);
  checkFramingRun(ex);
  return ex.refused ? 1 : 0;
}

class CurlTransport final : public Transport {
 public:
  explicit CurlTransport(const CurlApi& api) : api_(api) {}

  // libcurl's order: Host, User-Agent, then the list it is given (the gzip offer first,
  // the caller's), Content-Length.
  Headers wireHeaders(const Url& url, const Request& request) const override {
    return WireHeaderBlock(url, request);
  }

  util::Result<Response> roundTrip(const Url& url, const Request& request) override {
    std::unique_lock<std::mutex> serial(gSerialUse, std::defer_lock);
    if (!api_.threadSafe) serial.lock();

    std::unique_ptr<CURL, void (*)(CURL*)> handle(api_.easyInit(), api_.easyCleanup);
    if (!handle) return util::Result<Response>::failure("libcurl could not make a handle");
    curl_slist* rawList = nullptr;
    auto freeList = [this](curl_slist* l) { api_.slistFreeAll(l); };
    std::unique_ptr<curl_slist, decltype(freeList)> headerList(nullptr, freeList);
    for (const auto& line : headerLines(request)) {
      rawList = api_.slistAppend(headerList.get(), line.c_str());
      if (rawList == nullptr) return util::Result<Response>::failure("out of memory for headers");
      headerList.release();
      headerList.reset(rawList);
    }

    CURL* h = handle.get();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    Exchange exchange;
    const std::string target = url.String();
    const std::string agent = UserAgent();
    bool ok = set(h, CURLOPT_URL, target.c_str()) && set(h, CURLOPT_ERRORBUFFER, errorBuffer) &&
              set(h, CURLOPT_NOSIGNAL, 1L) && set(h, CURLOPT_FOLLOWLOCATION, 0L) &&
              set(h, CURLOPT_PATH_AS_IS, 1L) && set(h, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1}) &&
              set(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) && set(h, CURLOPT_TIMEOUT, 0L) &&
              set(h, CURLOPT_TCP_KEEPALIVE, 1L) && set(h, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds) &&
              set(h, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds) &&
              // Straight to the service: an empty proxy also stops libcurl reading *_proxy.
              set(h, CURLOPT_PROXY, "") && set(h, CURLOPT_NOPROXY, "*") &&
              set(h, CURLOPT_SSL_VERIFYPEER, 1L) && set(h, CURLOPT_SSL_VERIFYHOST, 2L) &&
              // The body comes as sent: both transports undo gzip alike (answer_body.h).
              set(h, CURLOPT_HTTP_CONTENT_DECODING, 0L) && set(h, CURLOPT_USERAGENT, agent.c_str()) &&
              set(h, CURLOPT_HTTPHEADER, headerList.get()) &&
              set(h, CURLOPT_CUSTOMREQUEST, request.method.c_str()) &&
              set(h, CURLOPT_HEADERFUNCTION, &onHeader) && set(h, CURLOPT_HEADERDATA, &exchange) &&
              set(h, CURLOPT_WRITEFUNCTION, &onBody) && set(h, CURLOPT_WRITEDATA, &exchange) &&
              set(h, CURLOPT_DEBUGFUNCTION, &onDebug) && set(h, CURLOPT_DEBUGDATA, &exchange) &&
              set(h, CURLOPT_VERBOSE, 1L) && set(h, CURLOPT_XFERINFOFUNCTION, &onProgress) &&
              set(h, CURLOPT_XFERINFODATA, &exchange) && set(h, CURLOPT_NOPROGRESS, 0L);
    // Older libraries lack this option; the scheme was checked before in any case.
    api_.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    if (ok && SendsBody(request)) {
      const std::string& body = request.body ? *request.body : kEmpty;
      ok = set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) &&
           set(h, CURLOPT_POSTFIELDS, body.c_str());
    } else if (ok) {
      ok = set(h, CURLOPT_HTTPGET, 1L);
    }
    if (ok && url.scheme == "https") {
      const util::Result<std::string> roots = ProcessTrustedRoots();
      if (roots.err) return util::Result<Response>::failure(*roots.err);
      ok = setTrustedRoots(h, roots.value);
    }
    if (!ok) return util::Result<Response>::failure("libcurl refused a setting");

    const CURLcode rc = api_.easyPerform(h);
    // libcurl may have stopped by itself on an overlong line before it was seen as one
    // (a chunk size of too many digits): the same reason as over plain http then.
    checkFramingRun(exchange);
    // libcurl's words for the error a callback caused would not say why it stopped.
    util::Error reason = exchange.refused;
    if (!reason && rc != CURLE_OK) {
      reason = errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(api_.easyStrerror(rc));
    }
    if (reason && !exchange.headersDone) return util::Result<Response>::failure(*reason);
    AnswerBody& body = bodyOf(exchange);
    exchange.response.bodyError = reason ? reason : body.finish();
    exchange.response.body = body.take();
    exchange.response.headers = DeliveredHeaders(exchange.response.headers, body.inflates());
    return {std::move(exchange.response), std::nullopt};
  }

 private:
  static inline const std::string kEmpty;

  template <typename V>
  bool set(CURL* h, CURLoption option, V value) const {
    return api_.easySetopt(h, option, value) == CURLE_OK;
  }

  // The caller's headers as libcurl takes them, plus the removal of those libcurl
  // would add by itself and the caller did not ask for.
  static std::vector<std::string> headerLines(const Request& request) {
    std::vector<std::string> lines{"Accept-Encoding: " + std::string(kOfferedEncoding)};
    for (const auto& [name, value] : request.headers) {
      lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    lines.emplace_back("Expect:");
    if (FindHeader(request.headers, "Accept") == nullptr) lines.emplace_back("Accept:");
    if (SendsBody(request) && FindHeader(request.headers, "Content-Type") == nullptr) {
      lines.emplace_back("Content-Type:");
    }
    return lines;
  }

  // Trusts exactly the roots the platform's tools would, never libcurl's built-in path.
  bool setTrustedRoots(CURL* h, const std::string& roots) const {
    if (!set(h, CURLOPT_CAINFO, static_cast<const char*>(nullptr)) ||
        !set(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr))) {
      return false;
    }
    if (roots.empty()) return true;  // nothing is trusted: verification will fail
    curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
    return set(h, CURLOPT_CAINFO_BLOB, &blob);
  }

  const CurlApi& api_;
};

}  // namespace

util::Result<std::unique_ptr<Transport>> NewCurlTransport() {
  const LoadedApi& loaded = loadedApi();
  if (loaded.err) return util::Result<std::unique_ptr<Transport>>::failure(*loaded.err);
  return {std::make_unique<CurlTransport>(loaded.api), std::nullopt};
}

}  // namespace http
