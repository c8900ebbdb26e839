#pragma once
// Stands in for the user's class registrations (HKEY_CURRENT_USER\Software\
// Classes): a small INI file in the user's config folder. It maps the class id
// of an out-of-process upload client (compared ignoring letter case) to the
// client program and its fixed arguments, and it holds the plain class keys
// that other registrations write, such as a URL scheme's keys.

#include <QList>
#include <QString>
#include <QStringList>

struct ClientRegistration {
    QString classId;        // as registered
    QString program;        // absolute path of the client program
    QStringList arguments;  // passed to the program on every start
};

class ClientClassStore {
public:
    // The store at defaultFilePath().
    ClientClassStore();
    // A store kept in another file (tests, tools).
    explicit ClientClassStore(const QString &filePath);

    // GenericConfigLocation + "/Tarvex/upload-clients.ini".
    static QString defaultFilePath();
    QString filePath() const;

    // Registers (or replaces) the client for a class id. The program must be
    // an absolute path. False when the id or program is unusable or the file
    // cannot be written.
    bool registerClient(const QString &classId, const QString &program,
                        const QStringList &arguments = QStringList());
    // Removes the class id's registration; true also when there was none.
    bool unregisterClient(const QString &classId);
    // The registration of a class id, compared ignoring letter case.
    bool find(const QString &classId, ClientRegistration *registration) const;
    bool isRegistered(const QString &classId) const;

    // Class keys, named by their path below the classes root with "\" or "/"
    // between the parts ("tarvexupload\shell\open\command"); a key's
    // default value is the value name "Default". Key paths and value names
    // keep their letter case.
    struct KeyValue {
        QString keyPath;
        QString name;
        QString data;
    };
    // Writes all values in one go; false when any of them cannot be stored.
    bool setKeyValues(const QList<KeyValue> &values);
    // The value's data, or a null string when the key or value is missing.
    QString keyValue(const QString &keyPath, const QString &name) const;
    // Removes the key with all of its sub-keys and values; true also when
    // there was none.
    bool removeKey(const QString &keyPath);

private:
    QString path;
};
