#pragma once
// Pieces of the start-up sequence that live with the modules they belong to.
#include <string>
#include <vector>

namespace quillmar {

// Registers the English catalogue and points T at it (ends the process on a damaged build).
void LoadStartupCatalogue();
// The verbose default: the environment variable read as a boolean, false when unreadable.
bool GetDefaultDebugValue(const std::string& traceEnvVarName);
// Phase names 1..4 lower-cased, and the status words of the status table.
std::vector<std::string> AllowedPhaseWords();
std::vector<std::string> AllowedStatusWords();

}  // namespace quillmar
