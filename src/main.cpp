// Entry point: set the process's policies, make the plug-in object and hand it to the
// host framework.
#include "cmd/multi_cmd.h"
#include "util/process.h"

int main(int argc, char** argv) {
  util::IgnoreBrokenPipeSignal();
  util::EndRunOnAllocationFailure();
  quillmar::Startup();
  quillmar::MultiCmd multiCmd;
  plugin::Start(multiCmd, argc, argv);
  util::ExitProcess(0);
}
