// Until the embedded catalogues land, T returns every id filled (English).
#include "cmd/startup_hooks.h"

namespace quillmar {
void LoadStartupCatalogue() {}
}  // namespace quillmar
