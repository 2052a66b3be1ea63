#pragma once
// A command's flag set, with the conventional single-dash flag syntax:
// "-name" or "--name"; "-name=value" or "-name value" for text and duration flags;
// booleans take a value only after "=". A long name and its shorthand are two flags
// bound to one variable. Parse errors are written to standard error (or the output
// chosen) with a "Usage of <name>:" line and the listing, and returned.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/duration.h"
#include "util/result.h"

namespace flags {

enum class Kind { Bool, Text, Duration };

// The twelve boolean words: 1 t T TRUE true True, 0 f F FALSE false False; empty otherwise.
std::optional<bool> ParseBool(std::string_view text);

// What is known of one defined flag, its value as text after parsing.
struct FlagInfo {
  std::string name;
  std::string usage;
  std::string defaultText;  // text form of the default, fixed when defined (or by SetDefaultText)
  std::string valueText;    // text form of the current value
  Kind kind = Kind::Text;
};

class FlagSet {
 public:
  explicit FlagSet(std::string name);
  ~FlagSet();
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  const std::string& Name() const;

  // Binds a flag to `target` and sets it to `value`; the default text is fixed now.
  // Defining a name twice is a programming error that ends the process.
  void BoolVar(bool* target, const std::string& name, bool value, const std::string& usage);
  void StringVar(std::string* target, const std::string& name, const std::string& value, const std::string& usage);
  void DurationVar(util::Duration* target, const std::string& name, util::Duration value, const std::string& usage);
  // Replaces the default text of a defined flag, for a default that must not be shown
  // as it is; the value stays. A name not defined is left alone.
  void SetDefaultText(const std::string& name, const std::string& text);

  // Parses `arguments` (the words after the positional arguments). The error text is
  // e.g. "flag provided but not defined: -x" or "flag: help requested"; a word or value
  // it names is shown quoted or in its visible form. Parsing stops at "--" (consumed),
  // "-", an empty word or a word without a leading "-".
  util::Error Parse(const std::vector<std::string>& arguments);
  // Words left after parsing stopped.
  const std::vector<std::string>& Args() const;

  // Where messages and the listing go: standard error (default) or standard output.
  void SetOutputToStdout(bool toStdout);
  // "  -name=default: usage\n" per flag in byte order of names; text defaults quoted.
  void PrintDefaults() const;
  std::string DefaultsListing() const;

  // Every defined flag in byte order of names.
  void VisitAll(const std::function<void(const FlagInfo&)>& visit) const;
  std::optional<FlagInfo> Lookup(const std::string& name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace flags
