#pragma once
// Text as cmhost writes it: to a terminal without control characters, and as JSON strings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bytes for a terminal. Valid UTF-8 passes through, except control characters (U+0000 to
// U+001F, U+007F and U+0080 to U+009F), whose bytes are written as "\xNN" each in hexadecimal;
// the characters that reorder or break a line (bidirectional marks, embeddings, overrides and
// isolates, U+2028 and U+2029) are written as "\uNNNN"; a byte that is not part of valid UTF-8
// is written as "\xNN" with its value; a backslash is written "\\". Reading the escapes back
// gives the exact bytes.
std::string TerminalText(std::string const& bytes);
void AppendTerminalText(std::string_view bytes, std::string& out);
// The most bytes the terminal form of n bytes takes, and that form written at out, which has
// that room; returns the end of what was written.
constexpr size_t TerminalTextRoom(size_t n) { return 4 * n; }
char* WriteTerminalText(std::string_view bytes, char* out);

// A JSON string literal with its quotes. Quote and backslash are escaped, control characters
// written as \u00XX (U+007F and U+0080 to U+009F too), and bytes that are not valid UTF-8
// replaced by U+FFFD, so that the output is always valid UTF-8 JSON.
std::string JSONString(std::string const& bytes);
void AppendJSONString(std::string_view bytes, std::string& out);
// The same with its room, as for the terminal form.
constexpr size_t JSONStringRoom(size_t n) { return 6 * n + 2; }
char* WriteJSONString(std::string_view bytes, char* out);

// A number in decimal as std::to_string writes it, at out, which has room for
// kDecimalRoom bytes; returns the end of what was written.
constexpr size_t kDecimalRoom = 11;
char* WriteDecimal(int32_t value, char* out);
