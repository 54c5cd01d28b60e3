#include "Foundation/PlainText.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

namespace lumivast {

std::optional<DecodedPoint> decodeUTF8(std::string_view text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    // How many continuation bytes the lead byte announces; -1 for a byte that leads nothing.
    const int extra = byte < 0x80             ? 0
                      : (byte & 0xe0) == 0xc0 ? 1
                      : (byte & 0xf0) == 0xe0 ? 2
                      : (byte & 0xf8) == 0xf0 ? 3
                                              : -1;
    if (extra < 0 || text.size() - at <= std::size_t(extra))
        return std::nullopt;
    std::uint32_t point = extra == 0 ? byte : byte & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[at + std::size_t(k)]);
        if ((next & 0xc0) != 0x80)
            return std::nullopt;
        point = (point << 6) | (next & 0x3f);
    }
    constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (point < kLeast[extra] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
        return std::nullopt;
    return DecodedPoint{char32_t(point), std::size_t(extra) + 1};
}

bool wellFormedUTF8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<DecodedPoint> decoded = decodeUTF8(text, i);
        if (!decoded)
            return false;
        i += decoded->length;
    }
    return true;
}

std::string withReplacements(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<DecodedPoint> decoded = decodeUTF8(text, i);
        out += decoded ? text.substr(i, decoded->length) : std::string_view("\xef\xbf\xbd");
        i += decoded ? decoded->length : 1;
    }
    return out;
}

bool mustEscape(char32_t point)
{
    // Unicode's control (Cc), format (Cf), surrogate (Cs), line (Zl) and paragraph (Zp) separator
    // characters, as Qt's tables name them; a test holds this list to Qt's.
    static constexpr struct {
        char32_t first, last;
    } kRanges[] = {
        {0x0000, 0x001f}, {0x007f, 0x009f}, {0x00ad, 0x00ad}, {0x0600, 0x0605}, {0x061c, 0x061c},
        {0x06dd, 0x06dd}, {0x070f, 0x070f}, {0x0890, 0x0891}, {0x08e2, 0x08e2}, {0x180e, 0x180e},
        {0x200b, 0x200f}, {0x2028, 0x202e}, {0x2060, 0x2064}, {0x2066, 0x206f}, {0xd800, 0xdfff},
        {0xfeff, 0xfeff}, {0xfff9, 0xfffb}, {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x13438},
        {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
    };
    for (const auto& range : kRanges) {
        if (point < range.first)
            return false;
        if (point <= range.last)
            return true;
    }
    return false;
}

std::string escapeOf(char32_t point)
{
    switch (point) {
    case U'\t':
        return "\\t";
    case U'\n':
        return "\\n";
    case U'\r':
        return "\\r";
    default:
        break;
    }
    char escaped[16];
    if (point < 0x100)
        std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(point));
    else if (point < 0x10000)
        std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(point));
    else
        std::snprintf(escaped, sizeof escaped, "\\U%08x", unsigned(point));
    return escaped;
}

std::string printableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<DecodedPoint> decoded = decodeUTF8(text, i);
        if (!decoded) {
            out += escapeOf(static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (mustEscape(decoded->point))
            out += escapeOf(decoded->point);
        else
            out += text.substr(i, decoded->length);
        i += decoded->length;
    }
    return out;
}

} // namespace lumivast
