// Command lines: the words after the positional arguments, parsed by a flag set shaped
// like one command's (its own flags and the common ones). Input: a first byte choosing
// the command, then the words separated by newlines.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flags/flag_set.h"
#include "fuzz_support.h"
#include "util/duration.h"

namespace {

// Holds the targets of every flag of every command; the initial values here are overwritten by
// each flag's default when the flag is defined. Several flags share one field: quiet (create,
// list, check-phase), timeout ("timeout" and "to"), and each long name with its shorthand.
struct Values {
  bool verbose = false, printDefaults = false, manual = false, quiet = false, all = true;
  std::string endpoint, rampup, test, rampdown, label, description, algorithm, phase, wait;
  util::Duration timeout = 55 * util::Second;
};

// Defines the long name and the shorthand on the same target string with the same default, so
// whichever of the two appears later on the command line leaves its value in the target.
void defineText(flags::FlagSet& set, std::string* target, const char* name, const char* shorthand, const char* value) {
  set.StringVar(target, name, value, std::string("help of ") + name);
  set.StringVar(target, shorthand, value, std::string("help of ") + name + " (shorthand)");
}

void defineBool(flags::FlagSet& set, bool* target, const char* name, const char* shorthand, bool value) {
  set.BoolVar(target, name, value, std::string("help of ") + name);
  set.BoolVar(target, shorthand, value, std::string("help of ") + name + " (shorthand)");
}

// The command comes from choice % 4, which picks both the flag set's name and its own flags:
// choice 6 gives 2, "check-phase" with phase, wait and quiet; choice 3 gives "service-info" with
// only the common flags.
std::unique_ptr<flags::FlagSet> makeFlagSet(std::uint8_t choice, Values& v) {
  static const char* const kNames[] = {"create", "list", "check-phase", "service-info"};
  auto set = std::make_unique<flags::FlagSet>(kNames[choice % 4]);
  switch (choice % 4) {
    case 0:
      defineText(*set, &v.rampup, "rampup", "u", "300s");
      defineText(*set, &v.test, "test", "t", "900s");
      defineText(*set, &v.rampdown, "rampdown", "w", "300s");
      defineText(*set, &v.label, "label", "l", "");
      defineText(*set, &v.description, "description", "d", "");
      defineBool(*set, &v.manual, "manual", "m", false);
      defineBool(*set, &v.quiet, "quiet", "q", false);
      defineText(*set, &v.algorithm, "algorithm", "a", "rb");
      break;
    case 1:
      defineBool(*set, &v.quiet, "quiet", "q", false);
      defineBool(*set, &v.all, "all", "a", true);
      break;
    case 2:
      defineText(*set, &v.phase, "phase", "p", "rampup");
      defineText(*set, &v.wait, "wait", "w", "1m");
      defineBool(*set, &v.quiet, "quiet", "q", false);
      break;
    default:
      break;
  }
  // The common flags every command gets.
  defineBool(*set, &v.verbose, "verbose", "v", false);
  set->StringVar(&v.endpoint, "service-endpoint", "https://quillmar.example.com", "endpoint help");
  // "timeout" and "to" both write v.timeout, so the later of the two on the command line decides
  // it.
  set->DurationVar(&v.timeout, "timeout", 55 * util::Second, "timeout help");
  set->DurationVar(&v.timeout, "to", 55 * util::Second, "timeout help (shorthand)");
  defineBool(*set, &v.printDefaults, "print-defaults", "pd", false);
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no command to choose.
  if (size == 0) return 0;
  // Constructed before Parse so that the usage listing a failed parse writes is kept for the check
  // below.
  fuzz_support::CapturedStreams streams;
  Values values;
  std::unique_ptr<flags::FlagSet> set = makeFlagSet(data[0], values);
  // Split always gives at least one word, so a lone command byte parses a single empty word.
  const std::vector<std::string> words = fuzz_support::Split(fuzz_support::AsText(data + 1, size - 1), '\n');

  const util::Error err = set->Parse(words);
  const std::vector<std::string>& left = set->Args();
  // Args must be a suffix of the words given, compared from the end: words {"-q", "a", "b"} may
  // leave {"a", "b"} but never {"b", "a"}.
  if (left.size() > words.size()) fuzz_support::Fail("the words left are at most the words given", "");
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (left[left.size() - 1 - i] != words[words.size() - 1 - i]) {
      fuzz_support::Fail("the words left are the end of the words given", left[left.size() - 1 - i]);
    }
  }
  if (err && streams.Err().find("Usage of " + set->Name() + ":") == std::string::npos) {
    fuzz_support::Fail("a parse error comes with the usage listing", *err);
  }
  // What the common flag handling reads back after parsing.
  set->VisitAll([](const flags::FlagInfo& flag) { (void)flag.valueText.size(); });
  // "wait" exists only for check-phase; its text is whatever the words set, so reading it as a
  // duration must cope with any text.
  if (std::optional<flags::FlagInfo> wait = set->Lookup("wait")) util::ParseDuration(wait->valueText);
  set->DefaultsListing();
  return 0;
}
