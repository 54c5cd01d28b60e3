#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Text rules in plain C++: the executable's front uses them before it loads
// Qt, and Printable shares their one list of characters that must not act.
namespace lumivast {

// The code point that starts at `at` in UTF-8 `text`, and how many bytes it
// takes; nothing for an ill-formed sequence (overlong, a surrogate, past
// U+10FFFF, cut short).
struct DecodedPoint {
    char32_t point;
    std::size_t length;
};
std::optional<DecodedPoint> decodeUTF8(std::string_view text, std::size_t at);

bool wellFormedUTF8(std::string_view text);

// `text` with every ill-formed byte read as U+FFFD, as Qt reads such text.
std::string withReplacements(std::string_view text);

// Control and format characters, line and paragraph separators and
// surrogates: what could act on a terminal or hide text around it.
bool mustEscape(char32_t point);
// A C-style escape for it: \t, \n, \r, \xNN, \uNNNN or \UNNNNNNNN.
std::string escapeOf(char32_t point);

// UTF-8 text fit to print whole (see Printable): what mustEscape names and
// every ill-formed byte (as \xNN) escaped, the rest kept.
std::string printableText(std::string_view text);

} // namespace lumivast
