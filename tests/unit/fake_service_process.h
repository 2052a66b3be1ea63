#pragma once
// Runs tests/e2e/fake_service.py (the simulated deployment service) for a unit test:
// loopback, plain or TLS with a throw-away CA, with forced answers given up front and
// the request log read back from its file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "scoped_env.h"

extern char** environ;

namespace testsupport {

inline std::string sourceDir() { return QUILLMAR_SOURCE_DIR; }

// The system's interpreter when there is one: a version-manager shim found first on
// PATH can take seconds to start.
inline std::string python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// Runs argv to completion; returns its exit status (-1 when it could not start).
inline int runCommand(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FakeServiceProcess {
 public:
  struct Options {
    bool tls = false;
    std::string host = "127.0.0.1";  // the certificate names 127.0.0.1, localhost and ::1
    std::string rulesJson = "[]";  // forced answers, see fake_service.Rule
  };

  // The folder is made in the temporary folder the environment names, and goes with the
  // process, also when it cannot be started: it holds the test CA's private keys.
  explicit FakeServiceProcess(const Options& options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmar-unit-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    try {
      const std::string e2e = sourceDir() + "/tests/e2e";
      std::ofstream(dir_ + "/rules.json") << options.rulesJson;
      std::vector<std::string> argv = {python(), "-S", e2e + "/fake_service.py", "--rules", dir_ + "/rules.json",
                                       "--log-file", dir_ + "/log.jsonl", "--host", options.host};
      if (options.tls) {
        if (runCommand({python(), e2e + "/service.py", "make-ca", dir_ + "/ca"}) != 0) {
          throw std::runtime_error("could not make the test CA");
        }
        argv.insert(argv.end(), {"--cert", dir_ + "/ca/server.pem", "--key", dir_ + "/ca/server.key"});
      }
      start(argv);
    } catch (...) {
      stop();
      throw;
    }
    scheme_ = options.tls ? "https" : "http";
    host_ = options.host;
  }

  ~FakeServiceProcess() { stop(); }

  FakeServiceProcess(const FakeServiceProcess&) = delete;
  FakeServiceProcess& operator=(const FakeServiceProcess&) = delete;

  std::string url() const { return scheme_ + "://" + host_ + ":" + std::to_string(port_); }
  std::string caFile() const { return dir_ + "/ca/ca.pem"; }
  std::string caDir() const { return dir_ + "/ca"; }
  const std::string& dir() const { return dir_; }

  // The requests received so far, each a JSON object (method, raw_path, headers, body...).
  std::vector<rapidjson::Document> requests() const {
    std::vector<rapidjson::Document> out;
    std::ifstream in(dir_ + "/log.jsonl");
    std::string line;
    while (std::getline(in, line)) {
      rapidjson::Document doc;
      doc.Parse(line.data(), line.size());
      out.push_back(std::move(doc));
    }
    return out;
  }

 private:
  void start(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      throw std::runtime_error("could not start fake_service.py");
    }
    // A busy machine can take long to start the interpreter; waiting long costs nothing
    // when it starts fast.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 || read(fds[0], &c, 1) != 1) break;
      line += c;
    }
    close(fds[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) throw std::runtime_error("fake_service.py did not report its port");
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string dir_;
  std::string scheme_;
  std::string host_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// The variables that would make a TLS or proxy test pass for the wrong reason.
inline void clearNetworkEnvironment(testing_support::ScopedEnv& env) {
  for (const char* name : {"SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE", "http_proxy", "https_proxy",
                           "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "NO_PROXY", "no_proxy"}) {
    env.set(name, std::nullopt);
  }
}

}  // namespace testsupport
