#pragma once
// Registers the upload handler for its URL scheme, tells whether the scheme
// already points at a program, and removes the registration again.
//
// The scheme's class keys go to the user's classes store; on this platform
// the desktop finds URL handlers through desktop entries, so registering also
// installs the scheme's desktop entry as its default handler, and removing
// takes both away.

#include <QString>

class SchemeRegistrar {
public:
    SchemeRegistrar(QString scheme, QString description);

    // `"<program>" "%1"`, the program path in native form.
    QString openCommandFor(const QString &exePath) const;
    // True when the scheme's open command is that of the program (ignoring
    // letter case) and its desktop entry starts the program as the default.
    bool isRegistered(const QString &exePath) const;
    // Writes every key and the desktop entry; false when any of them failed.
    bool registerHandler(const QString &exePath) const;
    // Removes the keys and the desktop entry; true when none is left.
    bool unregisterHandler() const;

    QString scheme;
    QString description;
};
