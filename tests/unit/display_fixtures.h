#pragma once
// Test helpers for the display texts: a pinned clock and switched colours.
#include <chrono>

#include "host/terminal.h"
#include "util/clock.h"

namespace display_fixtures {

// Unix nanoseconds of a UTC calendar time.
inline util::UnixNanos UtcNanos(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  using namespace std::chrono;
  sys_days date = year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  auto t = date + hours{hour} + minutes{minute} + seconds{second};
  return duration_cast<nanoseconds>(t.time_since_epoch()).count();
}

// Pins util::Now() to a chosen instant for the life of the object.
class FixedClock {
 public:
  explicit FixedClock(util::UnixNanos now) { Set(now); }
  ~FixedClock() { util::SetNowForTesting(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

  void Set(util::UnixNanos now) {
    util::SetNowForTesting([now] { return now; });
  }
};

// Switches the terminal colours for the life of the object; off afterwards.
struct ColorsOn {
  explicit ColorsOn(bool on) { terminal::SetColorsEnabledForTesting(on); }
  ~ColorsOn() { terminal::SetColorsEnabledForTesting(false); }
  ColorsOn(const ColorsOn&) = delete;
  ColorsOn& operator=(const ColorsOn&) = delete;
};

}  // namespace display_fixtures
