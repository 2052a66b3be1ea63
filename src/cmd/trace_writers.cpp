// The three writers through which the whole plug-in writes its trace.
#include "cmd/multi_cmd.h"
#include "host/trace.h"

namespace quillmar {

void MultiCmd::debug(std::string_view data, const util::Error& err) {
  // A whole answer body may pass through here: no copy when it would only be dropped.
  if (trace::Discarding()) return;
  std::string entry = err ? *err : std::string(data);
  entry += "\n\n";
  // Body entries carry answers and error texts of others; only the headings are the plug-in's alone.
  trace::Printf(entry, trace::Origin::Outside);
}

void MultiCmd::debugBytes(std::string_view data, const util::Error& err) { debug(data, err); }

void MultiCmd::traceLoggerPrintf(std::string_view message) { trace::Printf(message); }

}  // namespace quillmar
