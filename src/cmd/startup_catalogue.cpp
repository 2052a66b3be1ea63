// The start-up catalogue: English, so that the texts computed at start-up (and the
// dispatcher's messages before a command chooses its locale) are English.
#include "cmd/startup_hooks.h"
#include "i18n/locale.h"

namespace quillmar {

void LoadStartupCatalogue() { SetTranslateFunc(initWithLocale("en_US")); }

}  // namespace quillmar
