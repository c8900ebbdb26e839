// Form bodies and hand-built EUC-KR form values.
#include "FormEncoding.h"

#include <QTextCodec>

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

QByteArray percentEncode(const QByteArray &bytes)
{
    static const char hex[] = "0123456789abcdef";
    static const QByteArray kept("@./\\-_:");
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z')
                           || (byte >= 'a' && byte <= 'z') || kept.contains(c);
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
        }
    }
    return out;
}

QString toEucKrForm(QString text)
{
    QTextCodec *codec = QTextCodec::codecForName("EUC-KR");
    const QByteArray bytes = codec ? codec->fromUnicode(text) : text.toLatin1();
    return QString::fromLatin1(percentEncode(bytes));
}
