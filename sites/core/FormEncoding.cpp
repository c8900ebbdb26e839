// Form bodies and hand-built EUC-KR form values.
#include "FormEncoding.h"

#include <QTextCodec>
#include <cstdlib>
#include <cstring>

QByteArray encodeFormBody(const QUrlQuery &form)
{
    // Qt leaves "+" as it is, and form servers read a bare "+" as a blank.
    // Every other byte of Qt's encoding is kept, so values that the caller
    // has already percent-encoded go out unchanged.
    QByteArray body = form.toString(QUrl::FullyEncoded).toUtf8();
    body.replace('+', "%2B");
    return body;
}

void addRawFormValue(QUrlQuery &form, const QString &name, const QString &value)
{
    // QUrlQuery keeps "%XX" in a value as an escape that is already made.
    QString literal = value;
    literal.replace(QLatin1Char('%'), QLatin1String("%25"));
    form.addQueryItem(name, literal);
}

char *percentEncode(const char *bytes)
{
    if (!bytes)
        return nullptr;
    const size_t length = std::strlen(bytes);
    char *out = static_cast<char *>(std::malloc(length * 3 + 1));
    if (!out)
        return nullptr;
    static const char hex[] = "0123456789abcdef";
    char *write = out;
    for (const char *read = bytes; *read; ++read) {
        const unsigned char byte = static_cast<unsigned char>(*read);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z')
                           || (byte >= 'a' && byte <= 'z') || std::strchr("@./\\-_:", byte);
        if (plain) {
            *write++ = static_cast<char>(byte);
        } else {
            *write++ = '%';
            *write++ = hex[byte >> 4];
            *write++ = hex[byte & 0x0f];
        }
    }
    *write = '\0';
    return out;
}

QString toEucKrForm(QString text)
{
    QTextCodec *codec = QTextCodec::codecForName("EUC-KR");
    const QByteArray bytes = codec ? codec->fromUnicode(text) : text.toLatin1();
    char *encoded = percentEncode(bytes.constData());
    if (!encoded)
        return QString();
    const QString result = QString::fromLatin1(encoded);
    std::free(encoded);
    return result;
}
