/*
 * Filters an inline style in one pass: filterStyle has declarationsOf cut the text into
 * declarations, then looks up each property in allowedProperties and passes each value to
 * isHarmlessValue. A declaration stays only when both checks agree, so anything unknown is
 * dropped. The splitter and the value check depend on each other, because the splitter marks text
 * with an open quote in a way that the value check refuses.
 */
#include "HtmlStyleFilter.h"

#include <QSet>
#include <QStringList>

namespace htmlsanitizer {
namespace {

// Colours, fonts, text layout and the box: nothing that positions an
// element over the page or names a resource.
const QSet<QString> &allowedProperties()
{
    // Filled on the first call and shared afterwards. Lookup is exact and the names are lower
    // case, so callers must lower-case a property before asking.
    static const QSet<QString> properties = [] {
        QSet<QString> names;
        const char *const list[] = {
            "color", "background-color", "font", "font-family", "font-size", "font-style",
            "font-weight", "font-variant", "text-align", "text-decoration", "text-decoration-line",
            "text-decoration-color", "text-decoration-style", "text-indent", "text-transform",
            "letter-spacing", "word-spacing", "line-height", "white-space", "word-break",
            "vertical-align", "width", "height", "max-width", "min-width", "max-height", "min-height",
            "margin", "margin-top", "margin-right", "margin-bottom", "margin-left",
            "padding", "padding-top", "padding-right", "padding-bottom", "padding-left",
            "border", "border-top", "border-right", "border-bottom", "border-left",
            "border-width", "border-style", "border-color", "border-collapse", "border-spacing",
            "border-radius", "border-top-width", "border-right-width", "border-bottom-width",
            "border-left-width", "border-top-style", "border-right-style", "border-bottom-style",
            "border-left-style", "border-top-color", "border-right-color", "border-bottom-color",
            "border-left-color", "list-style-type", "float", "clear",
        };
        for (const char *name : list)
            names.insert(QLatin1String(name));
        return names;
    }();
    return properties;
}

// Colour notations are the only functions a value may call; url(),
// image(), expression(), var() and the like are refused. So are escapes,
// comments, at-rules and markup characters, behind which a name could hide.
bool isHarmlessValue(const QString &value)
{
    if (value.isEmpty())
        return false;
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\') || c == QLatin1Char('@')
            || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    }
    if (value.contains(QLatin1String("/*")))
        return false;
    const QString lower = value.toLower();
    // Every opening parenthesis is checked, nested ones too. The name is read backwards over
    // letters and hyphens: "1px solid rgb(0,0,0)" gives "rgb" and passes, while "rgb (" or a bare
    // "(" gives an empty name and is refused.
    for (int open = lower.indexOf(QLatin1Char('(')); open >= 0; open = lower.indexOf(QLatin1Char('('), open + 1)) {
        int start = open;
        while (start > 0 && (lower.at(start - 1).isLetter() || lower.at(start - 1) == QLatin1Char('-')))
            --start;
        const QStringRef function = lower.midRef(start, open - start);
        if (function != QLatin1String("rgb") && function != QLatin1String("rgba")
            && function != QLatin1String("hsl") && function != QLatin1String("hsla"))
            return false;
    }
    return true;
}

// Splits at the semicolons that end declarations: not inside quotes or
// parentheses. An unterminated quote swallows the rest, which then fails
// the value check.
QStringList declarationsOf(const QString &style)
{
    QStringList declarations;
    QChar quote;
    int depth = 0;
    int start = 0;
    for (int i = 0; i < style.size(); ++i) {
        const QChar c = style.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // Held at zero so that a stray ")" cannot make the depth negative, which would stop
            // later semicolons from splitting: "color:red);width:1px" still gives two
            // declarations.
            depth = qMax(0, depth - 1);
        } else if (c == QLatin1Char(';') && depth == 0) {
            declarations.append(style.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last declaration needs no semicolon; after a trailing one this adds an empty string,
    // which filterStyle skips.
    declarations.append(style.mid(start));
    if (!quote.isNull())
        declarations.last().append(QChar()); // fails isHarmlessValue
    return declarations;
}

} // namespace

QString filterStyle(const QString &style)
{
    QStringList kept;
    bool droppedAny = false;
    for (const QString &declaration : declarationsOf(style)) {
        const QString trimmed = declaration.trimmed();
        if (trimmed.isEmpty())
            continue;
        const int colon = trimmed.indexOf(QLatin1Char(':'));
        // With no colon, or with nothing before it, the property stays empty; that is not on the
        // list, so the declaration is dropped. Only the first colon separates.
        const QString property = colon > 0 ? trimmed.left(colon).trimmed().toLower() : QString();
        const QString value = colon > 0 ? trimmed.mid(colon + 1).trimmed() : QString();
        if (allowedProperties().contains(property) && isHarmlessValue(value))
            kept.append(trimmed);
        else
            droppedAny = true;
    }
    if (kept.isEmpty())
        return QString();
    // The input is returned as it was, spacing and empty declarations included, when nothing was
    // dropped. Otherwise "color:red;position:fixed;width:1px" becomes "color:red; width:1px".
    return droppedAny ? kept.join(QLatin1String("; ")) : style;
}

} // namespace htmlsanitizer
