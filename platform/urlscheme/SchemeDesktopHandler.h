#pragma once
// Stands in for the shell's lookup of a URL scheme's handler on Linux
// desktops: a desktop entry in the user's applications folder that takes
// the link as its one argument, made the default application of the
// scheme's "x-scheme-handler/<scheme>" type in the user's mimeapps.list.

#include <QString>

namespace platform {

class SchemeDesktopHandler {
public:
    // `name` is the entry's display name.
    SchemeDesktopHandler(const QString &scheme, const QString &name);

    // "<scheme>-handler.desktop".
    QString desktopId() const;
    // In the user's applications folder ($XDG_DATA_HOME/applications).
    QString desktopFilePath() const;
    // "x-scheme-handler/<scheme>".
    QString mimeType() const;
    // The Exec value that starts `program` with the link: the program (quoted
    // only when it must be), "--" (so that no link can be read as an option)
    // and "%u".
    static QString execLine(const QString &program);

    // True when the entry starts `program` and is the scheme's default.
    bool isInstalledFor(const QString &program) const;
    // Writes the entry and makes it the default; false when either fails.
    bool install(const QString &program) const;
    // Removes the entry and its associations; true when nothing is left.
    bool remove() const;

private:
    QString entryText(const QString &program) const;

    QString scheme;
    QString name;
};

} // namespace platform
