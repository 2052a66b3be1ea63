#include "util/duration.h"

#include <array>
#include <cstdint>
#include <limits>

#include "util/ascii.h"
#include "util/visible_text.h"

namespace util {
namespace {

constexpr std::int64_t kMaxInt64 = std::numeric_limits<std::int64_t>::max();

struct Unit {
  std::string_view name;
  std::int64_t nanos;
};

constexpr std::array<Unit, 8> kUnits{{
    {"ns", Nanosecond},
    {"us", Microsecond},
    {"\xC2\xB5s", Microsecond},  // U+00B5 micro sign
    {"\xCE\xBCs", Microsecond},  // U+03BC Greek small letter mu
    {"ms", Millisecond},
    {"s", Second},
    {"m", Minute},
    {"h", Hour},
}};


// Consumes leading digits; false on overflow of the signed 64-bit range.
bool leadingInt(std::string_view& s, std::int64_t& x) {
  x = 0;
  std::size_t i = 0;
  for (; i < s.size() && IsAsciiDigit(s[i]); ++i) {
    const int digit = s[i] - '0';
    if (x > (kMaxInt64 - digit) / 10) return false;
    x = x * 10 + digit;
  }
  s.remove_prefix(i);
  return true;
}

// Consumes leading fraction digits; past the int64 range it only stops gaining precision.
void leadingFraction(std::string_view& s, std::int64_t& x, double& scale) {
  x = 0;
  scale = 1;
  bool overflow = false;
  std::size_t i = 0;
  for (; i < s.size() && IsAsciiDigit(s[i]); ++i) {
    if (overflow) continue;
    const int digit = s[i] - '0';
    if (x > (kMaxInt64 - digit) / 10) {
      overflow = true;
      continue;
    }
    x = x * 10 + digit;
    scale *= 10;
  }
  s.remove_prefix(i);
}

// Writes v's low `prec` decimal digits as a fraction without trailing zeros, in front of out.
std::uint64_t prependFraction(std::string& out, std::uint64_t v, int prec) {
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    char digit = static_cast<char>('0' + v % 10);
    print = print || digit != '0';
    if (print) out.insert(out.begin(), digit);
    v /= 10;
  }
  if (print) out.insert(out.begin(), '.');
  return v;
}

void prependInt(std::string& out, std::uint64_t v) { out.insert(0, std::to_string(v)); }

}  // namespace

Duration DurationUnit(std::string_view unit) {
  for (const Unit& candidate : kUnits) {
    if (candidate.name == unit) return candidate.nanos;
  }
  return 0;
}

Result<Duration> ParseDuration(std::string_view text) {
  // The text is the user's: shown in its visible form, so it cannot drive the terminal.
  auto shown = [text] { return VisibleOneLine(text); };
  auto invalid = [&] { return Result<Duration>::failure("time: invalid duration " + shown()); };
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return {0, std::nullopt};
  if (s.empty()) return invalid();
  std::int64_t d = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || IsAsciiDigit(s[0]))) return invalid();
    std::size_t before = s.size();
    std::int64_t v = 0;
    if (!leadingInt(s, v)) return invalid();
    bool pre = before != s.size();
    bool post = false;
    std::int64_t f = 0;
    double scale = 1;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      std::size_t fracBefore = s.size();
      leadingFraction(s, f, scale);
      post = fracBefore != s.size();
    }
    if (!pre && !post) return invalid();
    std::size_t i = 0;
    while (i < s.size() && !(s[i] == '.' || IsAsciiDigit(s[i]))) ++i;
    if (i == 0) return Result<Duration>::failure("time: missing unit in duration " + shown());
    std::string_view u = s.substr(0, i);
    s.remove_prefix(i);
    const std::int64_t unit = DurationUnit(u);
    if (unit == 0) {
      return Result<Duration>::failure("time: unknown unit " + VisibleOneLine(u) + " in duration " + shown());
    }
    if (v > kMaxInt64 / unit) return invalid();
    v *= unit;
    if (f > 0) {
      // At most one unit (3.6e12 ns for hours), so the product fits; the sum may not.
      const auto fraction = static_cast<std::int64_t>(static_cast<double>(f) * (static_cast<double>(unit) / scale));
      if (v > kMaxInt64 - fraction) return invalid();
      v += fraction;
    }
    if (d > kMaxInt64 - v) return invalid();
    d += v;
  }
  return {neg ? -d : d, std::nullopt};
}

std::string FormatDuration(Duration d) {
  if (d == 0) return "0";
  std::string out;
  bool neg = d < 0;
  std::uint64_t u = neg ? (~static_cast<std::uint64_t>(d) + 1) : static_cast<std::uint64_t>(d);
  if (u < static_cast<std::uint64_t>(Second)) {
    // Below a second: the largest of ns, µs, ms that gives an integer part of at least 1.
    int prec = 0;
    std::string unit;
    if (u < static_cast<std::uint64_t>(Microsecond)) {
      unit = "ns";
    } else if (u < static_cast<std::uint64_t>(Millisecond)) {
      prec = 3;
      unit = "\xC2\xB5s";
    } else {
      prec = 6;
      unit = "ms";
    }
    out = unit;
    u = prependFraction(out, u, prec);
    prependInt(out, u);
  } else {
    out = "s";
    u = prependFraction(out, u, 9);
    prependInt(out, u % 60);
    u /= 60;
    if (u > 0) {
      out.insert(out.begin(), 'm');
      prependInt(out, u % 60);
      u /= 60;
      if (u > 0) {
        out.insert(out.begin(), 'h');
        prependInt(out, u);
      }
    }
  }
  if (neg) out.insert(out.begin(), '-');
  return out;
}

}  // namespace util
