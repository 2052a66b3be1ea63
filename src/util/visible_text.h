#pragma once
// Text that others wrote (a service's records and messages, the platform's names, the
// user's own words), made safe to print: the
// characters a terminal would act on instead of showing are written as visible
// escapes, in the forms of the flag listing's quoting (\x1b, \a, \u009b, \u202e), so
// that a label can neither move the cursor, retitle the window, write the clipboard
// nor turn the text around it backwards. Those are the C0 controls, DEL, the C1
// controls U+0080..U+009F, the bidirectional embeddings, overrides and isolates
// U+202A..U+202E and U+2066..U+2069, and every byte that is not UTF-8 (\xNN: a stray
// 0x9b is a CSI to some terminals). Everything else, the backslash included, is left
// as it is; a text with nothing to escape (and no token to hide) comes back unchanged.
//
// These are the last step before an outside text is printed (colours may still go
// around it): in the form they give, the process's access token is hidden
// (util/token_hiding), so the token is looked for in the text exactly as it is shown.
#include <string>
#include <string_view>

namespace util {

// A value printed on one line (a table cell, an id, a name): newline and tab are
// escaped too, so one record stays one row.
std::string VisibleOneLine(std::string_view text);

// A text that may span lines (a description, a message): newline and tab are kept,
// and so is a CR right before a newline; a lone CR is escaped.
std::string VisibleFreeText(std::string_view text);

}  // namespace util
