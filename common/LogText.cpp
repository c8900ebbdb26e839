#include "LogText.h"

#include <algorithm>

namespace logtext {
namespace {

bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

QString hex(char16_t c, int digits)
{
    return QString::number(uint(c), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

QString escaped(const QString &text)
{
    const auto needs = [](QChar c) { return needsEscape(c.unicode()); };
    if (std::none_of(text.cbegin(), text.cend(), needs))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        if (!needsEscape(c))
            out += character;
        else if (c == '\r')
            out += QLatin1String("\\r");
        else if (c == '\n')
            out += QLatin1String("\\n");
        else if (c == '\t')
            out += QLatin1String("\\t");
        else if (c > 0xFF)
            out += QLatin1String("\\u{") + hex(c, 4) + QLatin1Char('}');
        else
            out += QLatin1String("\\x") + hex(c, 2);
    }
    return out;
}

} // namespace logtext
