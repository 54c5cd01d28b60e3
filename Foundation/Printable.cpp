#include "Foundation/Printable.h"

#include "Foundation/PlainText.h"

#include <QChar>

namespace lumivast {

QString printable(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        // A lone surrogate stays a code point of its own, and is escaped.
        const bool pair = unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(unit, text[i + 1]) : char32_t(unit.unicode());
        if (mustEscape(c))
            out += QString::fromLatin1(escapeOf(c));
        else
            out += text.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
    }
    return out;
}

} // namespace lumivast
