// The phase and status words the checking commands accept, taken from the model's tables.
#include <cctype>

#include "cmd/startup_hooks.h"
#include "model/phases.h"

namespace quillmar {

std::vector<std::string> AllowedPhaseWords() {
  std::vector<std::string> words;
  // Initial is where every deployment starts; only the phases after it can be waited for.
  for (std::size_t phase = 1; phase < model::phases.size(); ++phase) {
    std::string word = model::phases[phase];
    for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    words.push_back(word);
  }
  return words;
}

std::vector<std::string> AllowedStatusWords() { return model::Statuses; }

}  // namespace quillmar
