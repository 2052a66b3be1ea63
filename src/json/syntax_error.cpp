/*
 * Turns RapidJSON's error code and offset into the conventional error text, quoting the byte at
 * the offset with a context phrase; an offset at or past the end of the body gives the
 * unexpected-end text instead. Escape errors are located again from the backslash, and
 * trailing-NUL and termination errors get fixed texts.
 */
#include "json/syntax_error.h"

#include "util/ascii.h"
#include "util/quote.h"

namespace json {
namespace {

constexpr std::string_view kUnexpectedEnd = "unexpected end of JSON input";

std::string invalidCharacter(std::string_view body, std::size_t offset, std::string_view context) {
  if (offset >= body.size()) return std::string(kUnexpectedEnd);
  return "invalid character " + QuoteByte(static_cast<unsigned char>(body[offset])) + " " + std::string(context);
}

// RapidJSON reports a bad escape at its backslash; the text names the character at fault.
std::string badEscape(std::string_view body, std::size_t offset) {
  if (offset < body.size() && body[offset] == '\\') {
    if (offset + 1 < body.size() && body[offset + 1] == 'u') {
      std::size_t i = offset + 2;
      while (i < offset + 6 && i < body.size() && util::HexDigitValue(body[i]) >= 0) ++i;
      return invalidCharacter(body, i, "in \\u hexadecimal character escape");
    }
    // Any other escape quotes the byte after the backslash, e.g. 'q' for \q.
    return invalidCharacter(body, offset + 1, "in string escape code");
  }
  return invalidCharacter(body, offset, "in string literal");
}

}  // namespace

// A single quote comes out as '\'' and a double one as '"'; any other byte goes through
// util::QuoteText, whose first and last characters are dropped before the single quotes are put
// around it.
std::string QuoteByte(unsigned char c) {
  // In single quotes, where a double quotation mark needs no escape and a single one does.
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  const char byte = static_cast<char>(c);
  const std::string quoted = util::QuoteText(std::string_view(&byte, 1));
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

std::string TrailingNulErrorText() { return "invalid character " + QuoteByte(0) + " after top-level value"; }

std::string SyntaxErrorText(rapidjson::ParseErrorCode code, std::size_t offset, std::string_view body) {
  using namespace rapidjson;
  switch (code) {
    // An empty body has offset 0 at its end, so it reads as the unexpected-end text.
    case kParseErrorDocumentEmpty:
    case kParseErrorValueInvalid:
      return invalidCharacter(body, offset, "looking for beginning of value");
    case kParseErrorDocumentRootNotSingular:
      return invalidCharacter(body, offset, "after top-level value");
    case kParseErrorObjectMissName:
      return invalidCharacter(body, offset, "looking for beginning of object key string");
    case kParseErrorObjectMissColon:
      return invalidCharacter(body, offset, "after object key");
    case kParseErrorObjectMissCommaOrCurlyBracket:
      return invalidCharacter(body, offset, "after object key:value pair");
    case kParseErrorArrayMissCommaOrSquareBracket:
      return invalidCharacter(body, offset, "after array element");
    case kParseErrorStringMissQuotationMark:
    case kParseErrorStringInvalidEncoding:
      return invalidCharacter(body, offset, "in string literal");
    case kParseErrorStringEscapeInvalid:
    case kParseErrorStringUnicodeEscapeInvalidHex:
    case kParseErrorStringUnicodeSurrogateInvalid:
      return badEscape(body, offset);
    case kParseErrorNumberMissFraction:
      return invalidCharacter(body, offset, "after decimal point in numeric literal");
    case kParseErrorNumberMissExponent:
      return invalidCharacter(body, offset, "in exponent of numeric literal");
    case kParseErrorNumberTooBig:
      return "number out of range at offset " + std::to_string(offset);
    // A parse stopped before its end is reported with the depth error text.
    case kParseErrorTermination:
      return std::string(kMaxDepthError);
    default:
      return invalidCharacter(body, offset, "in JSON input");
  }
}

}  // namespace json
