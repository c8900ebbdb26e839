#pragma once
// Form bodies and hand-built EUC-KR form values.

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

// Adds a value that holds text as the user typed it (a password, a title, a
// path): every "%" in it is a literal percent sign, so the site's form
// decoder gets the text back unchanged. Values that a control percent-encodes
// on purpose are added with QUrlQuery::addQueryItem as they are.
void addRawFormValue(QUrlQuery &form, const QString &name, const QString &value);

// The form's body bytes as httpPostForm sends them.
QByteArray encodeFormBody(const QUrlQuery &form);

// Percent-encodes every byte except 0-9, A-Z, a-z and "@./\-_:" as "%xx"
// (lower-case hex). Returns a malloc'ed, zero-terminated string that the
// caller releases with free(); null for a null input or when memory runs out.
char *percentEncode(const char *bytes);

// The text in EUC-KR, percent-encoded by percentEncode.
QString toEucKrForm(QString text);
