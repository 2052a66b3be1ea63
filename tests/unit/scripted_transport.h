#pragma once
// A transport for unit tests: answers from a script and records what it was asked to send.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "http/client.h"

namespace testsupport {

using http::Headers;
using http::Request;
using http::Response;

class ScriptedTransport : public http::Transport {
 public:
  std::deque<util::Result<Response>> answers;
  std::vector<Request> sent;

  util::Result<Response> roundTrip(const http::Url&, const Request& request) override {
    sent.push_back(request);
    if (answers.empty()) return util::Result<Response>::failure("script exhausted");
    auto next = answers.front();
    answers.pop_front();
    return next;
  }
  void answer(int status, Headers headers = {}, std::string body = "") {
    Response r;
    r.statusCode = status;
    r.headers = std::move(headers);
    r.body = std::move(body);
    answers.push_back({r, std::nullopt});
  }
};

}  // namespace testsupport
