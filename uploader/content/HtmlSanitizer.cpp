#include "HtmlSanitizer.h"

#include "HtmlStyleFilter.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <gumbo.h>

#include <vector>

namespace htmlsanitizer {
namespace {

// What happens to an element of the parsed fragment.
enum class Treatment {
    Keep,   // written out with its allowed attributes
    Unwrap, // its tag goes, its content stays
    Drop,   // goes with everything inside it
};

// Attributes every kept element may carry.
const char GlobalAttributes[] = "title style align dir lang";

// The elements that are written out, each with the attributes it may carry
// besides the global ones. Everything else is unwrapped, or dropped with its
// content when it is in DroppedTags or not an HTML element at all.
struct KeptElement {
    GumboTag tag;
    const char *attributes;
};
const KeptElement KeptElements[] = {
    {GUMBO_TAG_P, ""},          {GUMBO_TAG_BR, ""},         {GUMBO_TAG_DIV, ""},
    {GUMBO_TAG_SPAN, ""},       {GUMBO_TAG_B, ""},          {GUMBO_TAG_STRONG, ""},
    {GUMBO_TAG_I, ""},          {GUMBO_TAG_EM, ""},         {GUMBO_TAG_U, ""},
    {GUMBO_TAG_S, ""},          {GUMBO_TAG_STRIKE, ""},     {GUMBO_TAG_DEL, ""},
    {GUMBO_TAG_INS, ""},        {GUMBO_TAG_SUB, ""},        {GUMBO_TAG_SUP, ""},
    {GUMBO_TAG_SMALL, ""},      {GUMBO_TAG_BIG, ""},        {GUMBO_TAG_MARK, ""},
    {GUMBO_TAG_CENTER, ""},     {GUMBO_TAG_BLOCKQUOTE, ""}, {GUMBO_TAG_Q, ""},
    {GUMBO_TAG_CITE, ""},       {GUMBO_TAG_ABBR, ""},       {GUMBO_TAG_ADDRESS, ""},
    {GUMBO_TAG_PRE, ""},        {GUMBO_TAG_CODE, ""},       {GUMBO_TAG_TT, ""},
    {GUMBO_TAG_H1, ""},         {GUMBO_TAG_H2, ""},         {GUMBO_TAG_H3, ""},
    {GUMBO_TAG_H4, ""},         {GUMBO_TAG_H5, ""},         {GUMBO_TAG_H6, ""},
    {GUMBO_TAG_WBR, ""},        {GUMBO_TAG_NOBR, ""},
    {GUMBO_TAG_FONT, "color face size"},
    {GUMBO_TAG_HR, "size width noshade color"},
    {GUMBO_TAG_UL, "type"},     {GUMBO_TAG_OL, "start type reversed"},
    {GUMBO_TAG_LI, "value type"},
    {GUMBO_TAG_DL, ""},         {GUMBO_TAG_DT, ""},         {GUMBO_TAG_DD, ""},
    {GUMBO_TAG_TABLE, "border cellpadding cellspacing width height bgcolor summary"},
    {GUMBO_TAG_CAPTION, ""},
    {GUMBO_TAG_COLGROUP, "span width valign"},
    {GUMBO_TAG_COL, "span width valign"},
    {GUMBO_TAG_THEAD, "valign bgcolor"},
    {GUMBO_TAG_TBODY, "valign bgcolor"},
    {GUMBO_TAG_TFOOT, "valign bgcolor"},
    {GUMBO_TAG_TR, "valign bgcolor height"},
    {GUMBO_TAG_TD, "colspan rowspan width height bgcolor valign nowrap"},
    {GUMBO_TAG_TH, "colspan rowspan width height bgcolor valign nowrap scope"},
    {GUMBO_TAG_A, "href target rel"},
    {GUMBO_TAG_IMG, "src alt width height border hspace vspace"},
};

// Elements whose content is no description text: script and style bodies,
// embedded documents and plug-ins, form controls, the head's elements.
const GumboTag DroppedTags[] = {
    GUMBO_TAG_SCRIPT,   GUMBO_TAG_STYLE,    GUMBO_TAG_NOSCRIPT, GUMBO_TAG_NOEMBED,
    GUMBO_TAG_NOFRAMES, GUMBO_TAG_TEMPLATE, GUMBO_TAG_IFRAME,   GUMBO_TAG_FRAME,
    GUMBO_TAG_FRAMESET, GUMBO_TAG_OBJECT,   GUMBO_TAG_EMBED,    GUMBO_TAG_APPLET,
    GUMBO_TAG_PARAM,    GUMBO_TAG_XMP,      GUMBO_TAG_PLAINTEXT, GUMBO_TAG_TITLE,
    GUMBO_TAG_TEXTAREA, GUMBO_TAG_SELECT,   GUMBO_TAG_OPTION,   GUMBO_TAG_OPTGROUP,
    GUMBO_TAG_DATALIST, GUMBO_TAG_BUTTON,   GUMBO_TAG_INPUT,    GUMBO_TAG_KEYGEN,
    GUMBO_TAG_META,     GUMBO_TAG_BASE,     GUMBO_TAG_LINK,     GUMBO_TAG_HEAD,
    GUMBO_TAG_AUDIO,    GUMBO_TAG_VIDEO,    GUMBO_TAG_SOURCE,   GUMBO_TAG_TRACK,
    GUMBO_TAG_CANVAS,   GUMBO_TAG_MAP,      GUMBO_TAG_AREA,     GUMBO_TAG_SVG,
    GUMBO_TAG_MATH,     GUMBO_TAG_MENUITEM, GUMBO_TAG_IMAGE,    GUMBO_TAG_ISINDEX,
};

struct AllowList {
    QHash<int, QSet<QByteArray>> attributesByTag;
    QSet<int> droppedTags;

    AllowList()
    {
        const QList<QByteArray> global = QByteArray(GlobalAttributes).split(' ');
        for (const KeptElement &element : KeptElements) {
            QSet<QByteArray> &allowed = attributesByTag[element.tag];
            allowed = QSet<QByteArray>(global.begin(), global.end());
            for (const QByteArray &name : QByteArray(element.attributes).split(' ')) {
                if (!name.isEmpty())
                    allowed.insert(name);
            }
        }
        for (GumboTag tag : DroppedTags)
            droppedTags.insert(tag);
    }
};

const AllowList &allowList()
{
    static const AllowList list;
    return list;
}

Treatment treatmentOf(const GumboElement &element)
{
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML || allowList().droppedTags.contains(element.tag))
        return Treatment::Drop;
    return allowList().attributesByTag.contains(element.tag) ? Treatment::Keep : Treatment::Unwrap;
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isVoid(GumboTag tag)
{
    return tag == GUMBO_TAG_BR || tag == GUMBO_TAG_HR || tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_WBR
           || tag == GUMBO_TAG_COL;
}

// An address may be http, https or relative. It is judged as a browser
// reads it: entities are already decoded by the parser, and white space and
// control characters are taken out first (a browser skips them, so that
// "java\tscript:" is a script address).
bool isAllowedAddress(const QString &address)
{
    QString probe;
    probe.reserve(address.size());
    for (const QChar c : address) {
        if (c.unicode() > 0x20 && c.unicode() != 0x7f)
            probe.append(c);
    }
    for (const QChar c : probe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return true; // no scheme before the path, query or fragment
        if (c == QLatin1Char(':')) {
            const QString scheme = probe.left(probe.indexOf(QLatin1Char(':'))).toLower();
            return scheme == QLatin1String("http") || scheme == QLatin1String("https");
        }
    }
    return true;
}

// The value an allowed attribute is written with, or a null string when the
// attribute goes.
QString allowedValue(const QByteArray &name, const QString &value)
{
    if (name == "href" || name == "src")
        return isAllowedAddress(value) ? value : QString();
    if (name == "style")
        return filterStyle(value);
    if (name == "target") // only a new window, never another frame by name
        return value.trimmed().compare(QLatin1String("_blank"), Qt::CaseInsensitive) == 0 ? value : QString();
    return value.isNull() ? QStringLiteral("") : value;
}

// Escaped as QString::toHtmlEscaped does (so the site controls' own
// fragments come out as they went in), but with quotes left alone in text,
// as a browser writes them; a no-break space becomes an entity so that it
// survives the local 8-bit code page.
QString escaped(const QString &text, bool inAttribute)
{
    QString result;
    if (inAttribute) {
        result = text.toHtmlEscaped();
    } else {
        result = text;
        result.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    }
    return result.replace(QChar(0x00a0), QLatin1String("&nbsp;"));
}

void writeStartTag(const GumboElement &element, QString &out)
{
    const char *name = gumbo_normalized_tagname(element.tag);
    const QSet<QByteArray> &allowed = allowList().attributesByTag[element.tag];
    out += QLatin1Char('<') + QLatin1String(name);
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
        // Only plain HTML attributes: the parser gives their names lower-cased.
        if (attribute->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE)
            continue;
        const auto found = allowed.constFind(QByteArray(attribute->name));
        if (found == allowed.constEnd())
            continue;
        const QString value = allowedValue(*found, QString::fromUtf8(attribute->value));
        if (value.isNull())
            continue;
        out += QLatin1Char(' ') + QLatin1String(*found) + QLatin1String("=\"") + escaped(value, true)
               + QLatin1Char('"');
    }
    out += QLatin1Char('>');
}

// Writes out the cleaned children of `container`. The walk keeps its own
// stack, so a deeply nested text cannot exhaust the thread's.
QString serializeChildren(const GumboNode *container)
{
    struct Level {
        const GumboElement *element;
        unsigned next;
        bool written; // its start tag was written, so its end tag is due
    };
    QString out;
    std::vector<Level> stack{{&container->v.element, 0, false}};
    while (!stack.empty()) {
        Level &level = stack.back();
        if (level.next == level.element->children.length) {
            if (level.written)
                out += QLatin1String("</") + QLatin1String(gumbo_normalized_tagname(level.element->tag))
                       + QLatin1Char('>');
            stack.pop_back();
            continue;
        }
        const auto *child = static_cast<const GumboNode *>(level.element->children.data[level.next++]);
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
            out += escaped(QString::fromUtf8(child->v.text.text), false);
            break;
        case GUMBO_NODE_ELEMENT: {
            const GumboElement &element = child->v.element;
            switch (treatmentOf(element)) {
            case Treatment::Drop:
                break;
            case Treatment::Unwrap:
                stack.push_back({&element, 0, false});
                break;
            case Treatment::Keep:
                writeStartTag(element, out);
                if (!isVoid(element.tag))
                    stack.push_back({&element, 0, true});
                break;
            }
            break;
        }
        default: // comments, CDATA (foreign content only), templates
            break;
        }
    }
    return out;
}

// True when an HTML tokenizer reading `text` never leaves its data state:
// every "<" is followed by a character that cannot open a tag, a comment or
// a declaration, and the text does not end in one (another text appended
// later could complete it). Such a text holds no markup at all.
bool isPlainText(const QString &text)
{
    for (int i = text.indexOf(QLatin1Char('<')); i >= 0; i = text.indexOf(QLatin1Char('<'), i + 1)) {
        if (i + 1 == text.size())
            return false;
        const QChar next = text.at(i + 1);
        if (isAsciiLetter(next) || next == QLatin1Char('/') || next == QLatin1Char('!') || next == QLatin1Char('?'))
            return false;
    }
    return true;
}

// "<" followed by a letter: the most start tags the parser can see.
int possibleStartTags(const QString &text)
{
    int count = 0;
    for (int i = text.indexOf(QLatin1Char('<')); i >= 0 && i + 1 < text.size();
         i = text.indexOf(QLatin1Char('<'), i + 1)) {
        if (isAsciiLetter(text.at(i + 1)))
            ++count;
    }
    return count;
}

} // namespace

QString clean(const QString &html)
{
    if (isPlainText(html))
        return html;
    if (possibleStartTags(html) > MaxTags)
        return escaped(html, false);

    const QByteArray utf8 = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    options.max_errors = 0;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    if (!output)
        return escaped(html, false);
    // A fragment's nodes are the children of the <html> element that holds it.
    const QString cleaned = serializeChildren(output->root);
    gumbo_destroy_output(&options, output);
    return cleaned;
}

} // namespace htmlsanitizer
