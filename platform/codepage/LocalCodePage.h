#pragma once
// Stands in for the Windows ANSI code page ("local 8-bit"): the Korean code
// page CP949, chosen explicitly and never taken from the locale.

#include <QByteArray>
#include <QString>

class QTextCodec;

namespace codepage {

// The CP949 codec; never null (falls back to EUC-KR, which CP949 extends).
QTextCodec *localEightBitCodec();

// Bytes in the local 8-bit code page to text.
QString fromLocal8Bit(const QByteArray &bytes);

// Text to bytes in the local 8-bit code page; characters the code page
// cannot hold become "?".
QByteArray toLocal8Bit(const QString &text);

} // namespace codepage
