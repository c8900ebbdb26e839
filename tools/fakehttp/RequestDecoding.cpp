// Decoding of recorded requests: urlencoded forms as a PHP server reads
// them, cookies and multipart/form-data bodies.
#include "FakeHttpServer.h"

#include <QTextCodec>

namespace fakehttp {

namespace {

// A null codec selects UTF-8, so callers may pass null through unchecked.
QTextCodec *codecOrUtf8(QTextCodec *codec)
{
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

// Gives 0 to 15 for a hex digit of either case. The -1 for other characters is what lets
// phpUrlDecode tell a broken escape from a zero digit.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "+" is a blank; "%XX" is a byte; a "%" without two hex digits stays as it is.
QByteArray phpUrlDecode(const QByteArray &text)
{
    QByteArray out;
    // Decoding never lengthens the text, so one reservation is enough.
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '+') {
            out.append(' ');
        } else if (c == '%' && i + 2 < text.size()
                   && hexValue(text.at(i + 1)) >= 0 && hexValue(text.at(i + 2)) >= 0) {
            // "%4A" gives 4 * 16 + 10 = 74, the letter J. The result is a raw byte: a character
            // spread over several escapes is put together only when the caller runs the codec over
            // the whole text.
            out.append(char(hexValue(text.at(i + 1)) * 16 + hexValue(text.at(i + 2))));
            // Together with the loop's own step this passes the whole escape. Decoded bytes are
            // not scanned again, so "%2541" becomes "%41" and not "A".
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Names match without regard to case and the first match wins. Returning the iterator lets
// hasHeader tell an absent header from one with an empty value.
HeaderList::const_iterator findHeader(const HeaderList &headers, const QByteArray &name)
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0)
            return it;
    }
    return headers.cend();
}

QByteArray firstHeader(const HeaderList &headers, const QByteArray &name)
{
    const auto it = findHeader(headers, name);
    return it == headers.cend() ? QByteArray() : it->second;
}

// Parameters of a header value such as `form-data; name="a"; filename="b.txt"`.
// Quoted values may hold ";" and backslash escapes.
QList<QPair<QByteArray, QByteArray>> headerParameters(const QByteArray &value)
{
    QList<QPair<QByteArray, QByteArray>> params;
    // The text before the first ";" is the main value, such as "form-data", and is not a
    // parameter.
    int i = value.indexOf(';');
    if (i < 0)
        return params;
    ++i;
    const int n = value.size();
    while (i < n) {
        // The scans below stop on a ";" without consuming it, so skipping it here is what moves
        // the loop on. Empty parameters, as in "; ;", vanish as well.
        while (i < n && (value.at(i) == ' ' || value.at(i) == '\t' || value.at(i) == ';'))
            ++i;
        const int nameStart = i;
        while (i < n && value.at(i) != '=' && value.at(i) != ';')
            ++i;
        const QByteArray name = value.mid(nameStart, i - nameStart).trimmed().toLower();
        QByteArray paramValue;
        if (i < n && value.at(i) == '=') {
            ++i;
            while (i < n && (value.at(i) == ' ' || value.at(i) == '\t'))
                ++i;
            if (i < n && value.at(i) == '"') {
                ++i;
                while (i < n && value.at(i) != '"') {
                    // The backslash is dropped and the next byte taken literally, so a quote after
                    // it does not end the value. A backslash that is the very last byte is kept.
                    if (value.at(i) == '\\' && i + 1 < n)
                        ++i;
                    paramValue.append(value.at(i));
                    ++i;
                }
                // When the closing quote is missing this leaves i at n + 1; the tests are all i <
                // n, so the loops still end.
                ++i; // closing quote
                while (i < n && value.at(i) != ';')
                    ++i;
            } else {
                const int valueStart = i;
                while (i < n && value.at(i) != ';')
                    ++i;
                paramValue = value.mid(valueStart, i - valueStart).trimmed();
            }
        }
        // A parameter without "=" is kept with an empty value, while one without a name, such as
        // "=x", is dropped.
        if (!name.isEmpty())
            params.append(qMakePair(name, paramValue));
    }
    return params;
}

// The name must be given in lower case, because headerParameters lowers the names it returns. When
// nothing matches, out is left untouched; the result separates filename="" from no file name at
// all.
bool parameter(const QByteArray &headerValue, const QByteArray &name, QByteArray *out)
{
    for (const auto &p : headerParameters(headerValue)) {
        if (p.first == name) {
            *out = p.second;
            return true;
        }
    }
    return false;
}

// "Multipart/Form-Data; boundary=x" gives "multipart/form-data", so callers can compare with a
// lower-case literal.
QByteArray mediaType(const QByteArray &contentType)
{
    const int semi = contentType.indexOf(';');
    return (semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

HeaderList parsePartHeaders(const QByteArray &block)
{
    HeaderList headers;
    for (const QByteArray &line : block.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.left(line.size() - 1) : line;
        const int colon = trimmed.indexOf(':');
        // Skips blank lines, lines without a colon and lines with nothing before it. Folded
        // continuation lines are not joined to the header above.
        if (colon <= 0)
            continue;
        headers.append(qMakePair(trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed()));
    }
    return headers;
}

} // namespace

// Splitting comes before decoding, so an escaped "%26" or "%3D" stays part of its name or value.
// Order and duplicates are kept: "a=1&b&a=2" gives a, b with an empty value, and a again.
FieldList decodeUrlEncoded(const QByteArray &text, QTextCodec *codec)
{
    QTextCodec *c = codecOrUtf8(codec);
    FieldList fields;
    for (const QByteArray &piece : text.split('&')) {
        if (piece.isEmpty())
            continue;
        // Only the first "=" separates, so "a=b=c" is the field a with the value "b=c".
        const int eq = piece.indexOf('=');
        const QByteArray name = phpUrlDecode(eq < 0 ? piece : piece.left(eq));
        const QByteArray value = eq < 0 ? QByteArray() : phpUrlDecode(piece.mid(eq + 1));
        if (name.isEmpty()) // PHP drops fields without a name
            continue;
        fields.append(qMakePair(c->toUnicode(name), c->toUnicode(value)));
    }
    return fields;
}

QByteArray MultipartPart::header(const QByteArray &headerName) const
{
    return firstHeader(headers, headerName);
}

QByteArray Request::header(const QByteArray &name) const
{
    return firstHeader(headers, name);
}

bool Request::hasHeader(const QByteArray &name) const
{
    return findHeader(headers, name) != headers.cend();
}

// Collects the pairs of all Cookie headers in order, duplicates included. Names and values are
// trimmed but not percent-decoded.
QList<QPair<QByteArray, QByteArray>> Request::cookies() const
{
    QList<QPair<QByteArray, QByteArray>> result;
    for (const auto &h : headers) {
        if (h.first.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &piece : h.second.split(';')) {
            const QByteArray item = piece.trimmed();
            if (item.isEmpty())
                continue;
            const int eq = item.indexOf('=');
            if (eq < 0)
                result.append(qMakePair(item, QByteArray()));
            else
                result.append(qMakePair(item.left(eq).trimmed(), item.mid(eq + 1).trimmed()));
        }
    }
    return result;
}

FieldList Request::formFields(QTextCodec *codec) const
{
    // Like PHP's $_POST, a multipart body yields its parts without a file name.
    if (mediaType(header("Content-Type")) == "multipart/form-data") {
        QTextCodec *c = codecOrUtf8(codec);
        FieldList fields;
        for (const MultipartPart &part : multipartParts()) {
            // The test is for the parameter, not its content, so a file input sent with
            // filename="" is left out too.
            if (!part.hasFileName)
                fields.append(qMakePair(c->toUnicode(part.name), c->toUnicode(part.body)));
        }
        return fields;
    }
    // Any other content type, or none, is read as a urlencoded form.
    return decodeUrlEncoded(body, codec);
}

// Returns the first field of that name, whereas PHP would keep the last. A missing field and an
// empty one both give an empty string, and each call decodes the body anew.
QString Request::formValue(const QString &name, QTextCodec *codec) const
{
    for (const auto &field : formFields(codec)) {
        if (field.first == name)
            return field.second;
    }
    return QString();
}

FieldList Request::queryFields(QTextCodec *codec) const
{
    return decodeUrlEncoded(query, codec);
}

QString Request::queryValue(const QString &name, QTextCodec *codec) const
{
    for (const auto &field : queryFields(codec)) {
        if (field.first == name)
            return field.second;
    }
    return QString();
}

QList<MultipartPart> Request::multipartParts() const
{
    QList<MultipartPart> parts;
    const QByteArray contentType = header("Content-Type");
    if (mediaType(contentType) != "multipart/form-data")
        return parts;
    QByteArray boundary;
    if (!parameter(contentType, "boundary", &boundary) || boundary.isEmpty())
        return parts;

    const QByteArray delimiter = "--" + boundary;
    // Text before the first delimiter is skipped. At the top of each pass pos is the start of a
    // delimiter.
    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        // The rest of the delimiter line (transport padding) ends with CRLF.
        const int lineEnd = body.indexOf('\n', pos);
        if (lineEnd < 0)
            break;
        const int partStart = lineEnd + 1;
        // The CRLF before a delimiter belongs to the delimiter, so it is not counted in the part's
        // body, while line breaks the body itself ends with survive.
        const int next = body.indexOf("\r\n" + delimiter, partStart);
        // Parts completed before this one are still returned.
        if (next < 0)
            break; // unterminated part: not a complete multipart body
        const QByteArray raw = body.mid(partStart, next - partStart);

        MultipartPart part;
        int headerEnd = raw.indexOf("\r\n\r\n");
        int bodyStart = headerEnd + 4;
        // Tested before the search result is used: a part without headers may have a blank line
        // inside its body, which would otherwise be taken for the end of headers.
        if (raw.startsWith("\r\n")) { // a part without headers
            headerEnd = 0;
            bodyStart = 2;
        } else if (headerEnd < 0) {
            // Without a blank line the whole part counts as headers and the body is empty.
            headerEnd = raw.size();
            bodyStart = raw.size();
        }
        part.headers = parsePartHeaders(raw.left(headerEnd));
        part.body = raw.mid(bodyStart);
        const QByteArray disposition = part.header("Content-Disposition");
        parameter(disposition, "name", &part.name);
        part.hasFileName = parameter(disposition, "filename", &part.fileName);
        part.contentType = part.header("Content-Type");
        parts.append(part);
        // Steps over the CRLF, so the delimiter that ended this part opens the next.
        pos = next + 2;
    }
    return parts;
}

} // namespace fakehttp
