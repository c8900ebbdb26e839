/*
 * Converts between Unicode text and Korean 8-bit bytes, both ways through one shared codec.
 */
#include "LocalCodePage.h"

#include <QTextCodec>

namespace codepage {

QTextCodec *localEightBitCodec()
{
    // The lookup runs once, at first use; UTF-8 is the last resort when neither Korean codec is
    // available.
    static QTextCodec *const codec = [] {
        QTextCodec *found = QTextCodec::codecForName("CP949");
        if (!found)
            found = QTextCodec::codecForName("EUC-KR");
        return found ? found : QTextCodec::codecForName("UTF-8");
    }();
    return codec;
}

QString fromLocal8Bit(const QByteArray &bytes)
{
    return localEightBitCodec()->toUnicode(bytes);
}

QByteArray toLocal8Bit(const QString &text)
{
    return localEightBitCodec()->fromUnicode(text);
}

} // namespace codepage
