// The phase and status words the checking commands accept, taken from the model's tables.
#include "cmd/startup_hooks.h"
#include "model/phases.h"
#include "util/ascii.h"

namespace quillmar {

std::vector<std::string> AllowedPhaseWords() {
  std::vector<std::string> words;
  // Initial is where every deployment starts; only the phases after it can be waited for.
  for (std::size_t phase = 1; phase < model::phases.size(); ++phase) {
    words.push_back(util::AsciiLowerText(model::phases[phase]));
  }
  return words;
}

std::vector<std::string> AllowedStatusWords() { return model::Statuses; }

}  // namespace quillmar
