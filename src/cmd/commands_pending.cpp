// Commands whose implementation has not landed yet: each fails plainly, never pretends.
#include "cmd/multi_cmd.h"

namespace quillmar {
namespace {
// The error text reads "command <key> is not available yet"; the dispatcher prints it and ends the
// process with status 1 unless the host connection is a test one.
util::Error notAvailable(const char* key) { return std::string("command ") + key + " is not available yet"; }
}  // namespace

// Each key is the command's user-facing name from the dispatch table, not the method's name: info
// is "service-info", begin is "create", step is "advance".
util::Error MultiCmd::info() { return notAvailable("service-info"); }
util::Error MultiCmd::begin() { return notAvailable("create"); }
util::Error MultiCmd::step() { return notAvailable("advance"); }
util::Error MultiCmd::rollback() { return notAvailable("rollback"); }
util::Error MultiCmd::list() { return notAvailable("list"); }
util::Error MultiCmd::show() { return notAvailable("show"); }
util::Error MultiCmd::pause() { return notAvailable("pause"); }
util::Error MultiCmd::resume() { return notAvailable("resume"); }
util::Error MultiCmd::delete_() { return notAvailable("delete"); }

}  // namespace quillmar
