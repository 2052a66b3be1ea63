// The command banner and the time-stamped trace headings. Both are fixed English
// templates filled without a catalogue lookup.
#include <ctime>

#include "cmd/render.h"
#include "i18n/translate.h"
#include "util/clock.h"
#include "util/visible_text.h"

namespace quillmar {
namespace {

std::string twoDigits(long value) {
  std::string text = std::to_string(value);
  return value < 10 ? "0" + text : text;
}

// The local time in the layout "2006-01-02T15:04:05Z07:00": whole seconds, and "Z"
// instead of an offset when the local zone is UTC at that moment.
std::string localTimeText(util::UnixNanos now) {
  std::time_t seconds = static_cast<std::time_t>(now / util::Second);
  if (now % util::Second < 0) --seconds;  // round towards the past before 1970
  std::tm local{};
  ::localtime_r(&seconds, &local);
  std::string year = std::to_string(local.tm_year + 1900);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  std::string text = year + "-" + twoDigits(local.tm_mon + 1) + "-" + twoDigits(local.tm_mday) + "T" +
                     twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min) + ":" + twoDigits(local.tm_sec);
  long offset = local.tm_gmtoff;
  if (offset == 0) return text + "Z";
  text += offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  return text + twoDigits(offset / 3600) + ":" + twoDigits(offset % 3600 / 60);
}

}  // namespace

// The names are the platform's, written by other people, so they are shown in their
// visible form like the service's texts.
util::Error RenderCommandIndicator(MultiCmd& c, std::string_view commandMsg) {
  const std::string spaceName = c.spaceName != nullptr ? *c.spaceName : std::string();
  c.ui->Say(myT("{{.CommandMessage}} in org {{.OrgName}} / space {{.SpaceName}} as {{.UserName}}...",
                {{"CommandMessage", std::string(commandMsg)},
                 {"OrgName", c.EntityNameColor(util::VisibleOneLine(c.orgName))},
                 {"SpaceName", c.EntityNameColor(util::VisibleOneLine(spaceName))},
                 {"UserName", c.EntityNameColor(util::VisibleOneLine(c.userName))}}));
  return std::nullopt;
}

util::Error RenderMessageWithTime(MultiCmd& c, std::string_view commandMsg) {
  c.traceLoggerPrintf(myT("{{.CommandMessage}}: [{{.Time}}]",
                          {{"CommandMessage", c.HeaderColor(commandMsg)}, {"Time", localTimeText(util::Now())}}));
  return std::nullopt;
}

}  // namespace quillmar
