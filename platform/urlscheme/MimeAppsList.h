#pragma once
// Stands in for a URL scheme's registration as the user's default handler:
// the user's mimeapps.list (freedesktop.org MIME Applications Associations),
// edited line by line so that every other line, comment and section stays
// exactly as it was.

#include <QString>
#include <QStringList>

namespace platform {

class MimeAppsList {
public:
    // The user's list: GenericConfigLocation + "/mimeapps.list".
    MimeAppsList();
    explicit MimeAppsList(const QString &filePath);

    static QString defaultFilePath();
    QString filePath() const { return path; }

    // The first desktop id of the type's line in [Default Applications];
    // empty when there is none (or the file cannot be read).
    QString defaultApplication(const QString &mimeType) const;

    // Makes `desktopId` the type's default: the type's default line names it
    // alone, [Added Associations] lists it first and [Removed Associations]
    // no longer lists it. False when the file cannot be written.
    bool setDefaultApplication(const QString &mimeType, const QString &desktopId);

    // Takes `desktopId` out of the type's lines in [Default Applications]
    // and [Added Associations]; a line left without ids goes. True when
    // nothing was listed.
    bool removeApplication(const QString &mimeType, const QString &desktopId);

private:
    bool read(QStringList &lines, bool &exists) const;
    bool write(const QStringList &lines) const;

    QString path;
};

} // namespace platform
