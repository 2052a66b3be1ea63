// Values computed once at start-up, after T holds the English translate function,
// so the help texts among them stay English whatever locale a command chooses later.
#include <cstdlib>

#include "cmd/multi_cmd.h"
#include "cmd/startup_hooks.h"
#include "i18n/translate.h"
#include "util/strings.h"

namespace quillmar {

const StartupValues& Startup() {
  static const StartupValues values = [] {
    LoadStartupCatalogue();
    StartupValues v;
    v.debugFlagDefault_cf = GetDefaultDebugValue("CF_TRACE");
    v.phaseValuesAllowed = AllowedPhaseWords();
    v.statusValuesAllowed = AllowedStatusWords();
    v.phaseHelp = T("The expected phase.  Can be one of: ({{.ValuesAllowed}})",
                    {{"ValuesAllowed", util::Join(v.phaseValuesAllowed, ", ")}});
    v.serviceEndpointHelp = T("override ${{.EndPoint}} with scheme://hostname:port of the {{.Root}} service",
                              {{"EndPoint", getCfEnvVarName("ENDPOINT")}, {"Root", "quillmar"}});
    return v;
  }();
  return values;
}

}  // namespace quillmar
