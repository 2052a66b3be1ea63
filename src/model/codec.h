#pragma once
// The records' JSON forms: requests are written compactly with every field in
// declaration order; answers are read by the field-table decoder.
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "util/result.h"

namespace model {

std::string EncodeJson(const CmdBegin& record);
std::string EncodeJson(const CmdStep& record);
std::string EncodeJson(const CmdAbort& record);

// Decodes `body` into `record` (which keeps what it held for members that are absent).
// Returns the JSON reader's error text, if any. A malformed body leaves `record` as it was.
// Texts are stored as decoded, nothing taken out of them: the access token is hidden
// where a text is shown (util/visible_text).
util::Error DecodeJson(std::string_view body, Deployment& record);
util::Error DecodeJson(std::string_view body, UpdateServerInfo& record);
util::Error DecodeJson(std::string_view body, UpdateServerError& record);

// The list answer: a JSON object whose member values are summaries (member names
// unused). A body of "null" gives no summaries; a body that is not an object is an
// error. Each member decodes into a fresh summary; its decoding errors are ignored,
// and a member that is not an object gives an empty summary. Texts as in DecodeJson.
util::Error DecodeSummaryList(std::string_view body, std::vector<DeploySummary>& summaries);

}  // namespace model
