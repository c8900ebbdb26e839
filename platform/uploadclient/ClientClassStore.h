#pragma once
// Stands in for the class registrations of out-of-process upload clients:
// a small INI file in the user's config folder maps a class id (compared
// ignoring letter case) to the client program and its fixed arguments.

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

private:
    QString path;
};
