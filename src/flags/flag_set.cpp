#include "flags/flag_set.h"

#include <cstddef>
#include <map>
#include <span>
#include <variant>

#include "util/output.h"
#include "util/process.h"
#include "util/quote.h"
#include "util/visible_text.h"

namespace flags {

std::optional<bool> ParseBool(std::string_view text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True") return true;
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" || text == "False") return false;
  return std::nullopt;
}

namespace {

using Target = std::variant<bool*, std::string*, util::Duration*>;

struct Flag {
  std::string name;
  std::string usage;
  std::string defaultText;
  Kind kind = Kind::Text;
  Target target;
};

std::string valueTextOf(const Target& target) {
  if (auto* b = std::get_if<bool*>(&target)) return **b ? "true" : "false";
  if (auto* s = std::get_if<std::string*>(&target)) return **s;
  return util::FormatDuration(*std::get<util::Duration*>(target));
}

// Stores `value` in the flag's variable; the error is the reason the value was refused.
util::Error setValue(const Flag& flag, const std::string& value) {
  if (auto* b = std::get_if<bool*>(&flag.target)) {
    std::optional<bool> parsed = ParseBool(value);
    // The reason names the reader and quotes the value, as users of such tools know it.
    if (!parsed) return "strconv.ParseBool: parsing " + util::QuoteText(value) + ": invalid syntax";
    **b = *parsed;
    return std::nullopt;
  }
  if (auto* s = std::get_if<std::string*>(&flag.target)) {
    **s = value;
    return std::nullopt;
  }
  util::Result<util::Duration> parsed = util::ParseDuration(value);
  if (parsed.err) return parsed.err;
  *std::get<util::Duration*>(flag.target) = parsed.value;
  return std::nullopt;
}

FlagInfo infoOf(const Flag& flag) {
  return FlagInfo{flag.name, flag.usage, flag.defaultText, valueTextOf(flag.target), flag.kind};
}

}  // namespace

struct FlagSet::Impl {
  std::string name;
  std::map<std::string, Flag> flags;  // std::string orders by unsigned bytes
  std::vector<std::string> args;  // the words left once parsing stopped
  bool toStdout = false;

  void write(const std::string& text) const {
    if (toStdout) {
      util::WriteStdout(text);
    } else {
      util::WriteStderr(text);
    }
  }

  std::string usageText(const std::string& listing) const {
    return (name.empty() ? std::string("Usage:\n") : "Usage of " + name + ":\n") + listing;
  }

  // Reports a parse error the way the parser's users expect: the message, then usage.
  util::Error fail(const std::string& message, const std::string& listing) const {
    write(message + "\n" + usageText(listing));
    return message;
  }

  void define(const std::string& flagName, const std::string& usage, Kind kind, Target target) {
    if (flags.count(flagName) != 0) {
      const std::string message = name + " flag redefined: " + flagName;
      write(message + "\n");
      util::ExitProcess(2);
    }
    flags[flagName] = Flag{flagName, usage, valueTextOf(target), kind, target};
  }

  // Parses the flag that starts at `words[next]` and moves `next` past the words it
  // takes. Returns whether a flag was taken; when not, `err` tells whether parsing
  // stopped normally or failed. The words are read in place by position, so that a
  // command line of many flags is read in time linear in its length.
  bool parseOne(std::span<const std::string> words, std::size_t& next, util::Error& err,
                const std::string& listing) const;
};

bool FlagSet::Impl::parseOne(std::span<const std::string> words, std::size_t& next, util::Error& err,
                             const std::string& listing) const {
  if (next == words.size()) return false;
  const std::string& word = words[next];
  if (word.size() < 2 || word[0] != '-') return false;
  std::size_t dashes = 1;
  if (word[1] == '-') {
    dashes = 2;
    if (word.size() == 2) {
      ++next;
      return false;
    }
  }
  std::string flagName = word.substr(dashes);
  if (flagName.empty() || flagName[0] == '-' || flagName[0] == '=') {
    err = fail("bad flag syntax: " + util::VisibleOneLine(word), listing);
    return false;
  }
  ++next;

  bool hasValue = false;
  std::string value;
  if (std::size_t eq = flagName.find('=', 1); eq != std::string::npos) {
    value = flagName.substr(eq + 1);
    hasValue = true;
    flagName.resize(eq);
  }

  auto found = flags.find(flagName);
  if (found == flags.end()) {
    if (flagName == "help" || flagName == "h") {
      write(usageText(listing));
      err = "flag: help requested";
      return false;
    }
    err = fail("flag provided but not defined: -" + util::VisibleOneLine(flagName), listing);
    return false;
  }
  const Flag& flag = found->second;

  if (flag.kind == Kind::Bool) {
    // A boolean takes a value only after "="; a following word is never its value.
    if (!hasValue) value = "true";
    if (util::Error reason = setValue(flag, value)) {
      err = fail("invalid boolean value " + util::QuoteText(value) + " for -" + flagName + ": " + *reason, listing);
      return false;
    }
    return true;
  }
  if (!hasValue && next < words.size()) {
    // The next word is the value whatever it looks like, even "-x" or "".
    value = words[next];
    ++next;
    hasValue = true;
  }
  if (!hasValue) {
    err = fail("flag needs an argument: -" + flagName, listing);
    return false;
  }
  if (util::Error reason = setValue(flag, value)) {
    err = fail("invalid value " + util::QuoteText(value) + " for flag -" + flagName + ": " + *reason, listing);
    return false;
  }
  return true;
}

FlagSet::FlagSet(std::string name) : impl_(std::make_unique<Impl>()) { impl_->name = std::move(name); }
FlagSet::~FlagSet() = default;

const std::string& FlagSet::Name() const { return impl_->name; }

void FlagSet::BoolVar(bool* target, const std::string& name, bool value, const std::string& usage) {
  *target = value;
  impl_->define(name, usage, Kind::Bool, target);
}

void FlagSet::StringVar(std::string* target, const std::string& name, const std::string& value,
                        const std::string& usage) {
  *target = value;
  impl_->define(name, usage, Kind::Text, target);
}

void FlagSet::DurationVar(util::Duration* target, const std::string& name, util::Duration value,
                          const std::string& usage) {
  *target = value;
  impl_->define(name, usage, Kind::Duration, target);
}

void FlagSet::SetDefaultText(const std::string& name, const std::string& text) {
  auto found = impl_->flags.find(name);
  if (found != impl_->flags.end()) found->second.defaultText = text;
}

util::Error FlagSet::Parse(const std::vector<std::string>& arguments) {
  // Parsing never changes the listing, so one copy serves every message.
  const std::string listing = DefaultsListing();
  std::size_t next = 0;
  util::Error err;
  while (impl_->parseOne(arguments, next, err, listing)) continue;
  // The words the parser did not take, kept once it has stopped.
  impl_->args.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
  return err;
}

const std::vector<std::string>& FlagSet::Args() const { return impl_->args; }

void FlagSet::SetOutputToStdout(bool toStdout) { impl_->toStdout = toStdout; }

void FlagSet::PrintDefaults() const { impl_->write(DefaultsListing()); }

std::string FlagSet::DefaultsListing() const {
  std::string listing;
  for (const auto& [name, flag] : impl_->flags) {
    const std::string shownDefault = flag.kind == Kind::Text ? util::QuoteText(flag.defaultText) : flag.defaultText;
    listing += "  -" + name + "=" + shownDefault + ": " + flag.usage + "\n";
  }
  return listing;
}

void FlagSet::VisitAll(const std::function<void(const FlagInfo&)>& visit) const {
  for (const auto& entry : impl_->flags) visit(infoOf(entry.second));
}

std::optional<FlagInfo> FlagSet::Lookup(const std::string& name) const {
  auto found = impl_->flags.find(name);
  if (found == impl_->flags.end()) return std::nullopt;
  return infoOf(found->second);
}

}  // namespace flags
