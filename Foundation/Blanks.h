#pragma once

#include <QString>

#include <algorithm>

namespace lumivast {

// Spaces and tabs off both ends, nothing else: line breaks and other white space stay, so that what a header or a
// typed URL carries inside is never silently changed.
inline QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Text that stays one whole line wherever it is handed on: labels and menus, the bus's list of names one a
// line, the window manager's list of names ended by NULs. Line breaks and tabs become a space each (CR LF
// one), every other control character (NUL, escape, DEL and the C1 range) goes; the rest is kept as it is.
inline QString oneLineText(const QString& text)
{
    const auto isBreak = [](char16_t c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
    };
    const auto isControl = [](char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); };
    const bool clean = std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return isBreak(c.unicode()) || isControl(c.unicode()); });
    if (clean)
        return text;
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue;
        if (isBreak(c))
            line += QLatin1Char(' ');
        else if (!isControl(c))
            line += text[i];
    }
    return line;
}

} // namespace lumivast
