/*
 * Builds the parts of a multipart/form-data body. Both part functions get their header value from
 * formDataDisposition, which passes field and file names through quoted, and then attach either
 * bytes or a device as the body.
 */
#include "FormDataParts.h"

#include <QNetworkRequest>

namespace {

// Works on UTF-8 bytes rather than characters: the four bytes handled specially are ASCII and
// never occur inside a multi-byte character. The name a"b comes out as "a\"b", outer quotes
// included.
QByteArray quoted(const QString &text)
{
    QByteArray out = "\"";
    for (const char byte : text.toUtf8()) {
        switch (byte) {
        case '\\':
        case '"':
            out += '\\';
            out += byte;
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        default:
            out += byte;
        }
    }
    return out + '"';
}

} // namespace

QByteArray formDataDisposition(const QString &name)
{
    return "form-data; name=" + quoted(name);
}

QByteArray formDataDisposition(const QString &name, const QString &fileName)
{
    return formDataDisposition(name) + "; filename=" + quoted(fileName);
}

QHttpPart formDataTextPart(const QString &name, const QByteArray &body)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", formDataDisposition(name));
    part.setBody(body);
    return part;
}

QHttpPart formDataFilePart(const QString &name, const QString &fileName,
                           const QByteArray &contentType, QIODevice *body)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    part.setRawHeader("Content-Disposition", formDataDisposition(name, fileName));
    part.setBodyDevice(body);
    return part;
}
