#pragma once
// Parts of a multipart/form-data body whose names reach the site whole.
// Names go into Content-Disposition as quoted strings: "\" and '"' are
// escaped with "\" (a form server reads them back as themselves) and line
// breaks become %0D and %0A, as browsers send them, so that no name can end
// its quoted text early or start a header of its own.

#include <QByteArray>
#include <QHttpPart>
#include <QString>

class QIODevice;

// `form-data; name="…"`, and `; filename="…"` when a file name is given
// (an empty file name is still sent as one).
QByteArray formDataDisposition(const QString &name);
QByteArray formDataDisposition(const QString &name, const QString &fileName);

// A text field with the given body bytes.
QHttpPart formDataTextPart(const QString &name, const QByteArray &body);

// A file field: its Content-Type, then its Content-Disposition, and the
// device as body (the caller keeps the device alive with the body).
QHttpPart formDataFilePart(const QString &name, const QString &fileName,
                           const QByteArray &contentType, QIODevice *body);
